/*
 * Builds a DICOM file in memory as explicit-VR little-endian elements and writes it in one go.
 * Elements appends encoded elements to a byte string; separate instances hold the file meta group,
 * its length element and the data set, because the length is known once the meta group is
 * complete. Elements must be added in ascending tag order, as the class does not sort them.
 */
#include "tools/dicom_fixture_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

class Elements {
public:
    void Add(uint16_t group, uint16_t element, std::string_view vr, std::string value) {
        // DICOM values have even length: the 19-character UID below gets a null byte, text gets a
        // space.
        if (value.size() % 2) value.push_back(vr == "UI" ? '\0' : ' ');
        Word(group);
        Word(element);
        bytes.append(vr);
        // These two VRs carry two reserved bytes and a 32-bit length, which large pixel data
        // needs. The other VRs used here have a 16-bit length, so their values must stay below
        // 65536 bytes.
        if (vr == "OB" || vr == "OW") {
            Word(0);
            Long(static_cast<uint32_t>(value.size()));
        } else {
            Word(static_cast<uint16_t>(value.size()));
        }
        bytes += value;
    }

    void US(uint16_t group, uint16_t element, uint16_t v) {
        Add(group, element, "US",
            std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)});
    }

    void Word(uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    }

    void Long(uint32_t v) {
        Word(static_cast<uint16_t>(v));
        Word(static_cast<uint16_t>(v >> 16));
    }

    std::string bytes;
};

std::string Decimal(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

}  // namespace

bool WriteDicomFixture(const std::string& path, const uint16_t* pixels, int width, int height,
                       int frames, float pixelSpacingMm, float sliceSpacingMm) {
    Elements meta;
    meta.Add(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
    Elements group;
    group.Add(0x0002, 0x0000, "UL", std::string(4, '\0'));
    const uint32_t metaLength = static_cast<uint32_t>(meta.bytes.size());
    // Overwrites the four placeholder bytes with the size of what follows this element, here 28:
    // an 8-byte header and the padded 20-byte UID.
    std::memcpy(group.bytes.data() + group.bytes.size() - 4, &metaLength, 4);

    Elements data;
    data.Add(0x0008, 0x0060, "CS", "CT");
    data.Add(0x0018, 0x0050, "DS", Decimal(sliceSpacingMm));
    data.Add(0x0018, 0x0088, "DS", Decimal(sliceSpacingMm));
    data.US(0x0028, 0x0002, 1);
    data.Add(0x0028, 0x0004, "CS", "MONOCHROME2");
    data.Add(0x0028, 0x0008, "IS", std::to_string(frames));
    data.US(0x0028, 0x0010, static_cast<uint16_t>(height));
    data.US(0x0028, 0x0011, static_cast<uint16_t>(width));
    data.Add(0x0028, 0x0030, "DS", Decimal(pixelSpacingMm) + "\\" + Decimal(pixelSpacingMm));
    data.US(0x0028, 0x0100, 16);
    data.US(0x0028, 0x0101, 16);
    data.US(0x0028, 0x0102, 15);
    data.US(0x0028, 0x0103, 0);
    // DICOM rows run top-down; the buffer is bottom-up.
    std::string frameBytes;
    frameBytes.reserve(static_cast<size_t>(width) * height * frames * 2);
    for (int f = 0; f < frames; ++f)
        for (int y = height - 1; y >= 0; --y) {
            // For 32 rows, frame 1 starts with buffer row 1 * 32 + 31 = 63.
            const uint16_t* row = pixels + (static_cast<size_t>(f) * height + y) * width;
            frameBytes.append(reinterpret_cast<const char*>(row), static_cast<size_t>(width) * 2);
        }
    data.Add(0x7FE0, 0x0010, "OW", std::move(frameBytes));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(128, '\0') << "DICM" << group.bytes << meta.bytes << data.bytes;
    // Flushing first lets a late write error, like a failed open, show in the result.
    return static_cast<bool>(out.flush());
}
