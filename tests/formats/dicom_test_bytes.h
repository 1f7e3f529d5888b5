#pragma once
// Builds DICOM files byte by byte for the reader's tests: the cases that show a fault are
// smaller and clearer written out than made by a tool.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace tq::test {

class DicomBytes {
public:
    // With a preamble the file starts with 128 zero bytes and "DICM"; big-endian swaps every
    // element outside group 0002.
    explicit DicomBytes(bool preamble = true, bool bigEndian = false) : bigEndian_(bigEndian) {
        if (preamble) bytes_ = std::string(128, '\0') + "DICM";
    }

    // An explicit-VR element; the long-length VRs get the reserved bytes and a 32-bit length.
    DicomBytes& Explicit(uint16_t group, uint16_t element, std::string_view vr,
                         std::string_view value) {
        return ExplicitWithLength(group, element, vr, static_cast<uint32_t>(value.size()))
            .Raw(value);
    }

    DicomBytes& ExplicitWithLength(uint16_t group, uint16_t element, std::string_view vr,
                                   uint32_t length) {
        const bool swap = bigEndian_ && group != 0x0002;
        Word(group, swap).Word(element, swap).Raw(vr);
        static constexpr std::string_view kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                                     "SV", "UC", "UN", "UR", "UT", "UV"};
        for (std::string_view l : kLong)
            if (vr == l) return Word(0, false).Long(length, swap);
        return Word(static_cast<uint16_t>(length), swap);
    }

    // An implicit-VR element, an item or a delimiter: tag and 32-bit length.
    DicomBytes& Implicit(uint16_t group, uint16_t element, std::string_view value) {
        return Header(group, element, static_cast<uint32_t>(value.size())).Raw(value);
    }

    DicomBytes& Header(uint16_t group, uint16_t element, uint32_t length) {
        const bool swap = bigEndian_ && group != 0x0002;
        return Word(group, swap).Word(element, swap).Long(length, swap);
    }

    DicomBytes& Raw(std::string_view bytes) {
        bytes_.append(bytes);
        return *this;
    }

    // The meta group with a transfer syntax.
    DicomBytes& Syntax(std::string_view uid) {
        std::string value(uid);
        if (value.size() % 2) value.push_back('\0');
        return Explicit(0x0002, 0x0010, "UI", value);
    }

    DicomBytes& US(uint16_t group, uint16_t element, uint16_t value) {
        return Explicit(group, element, "US", U16(value));
    }

    std::string U16(uint16_t value) const {
        DicomBytes word;
        word.bytes_.clear();
        word.Word(value, bigEndian_);
        return word.bytes_;
    }

    const std::string& str() const { return bytes_; }

    void Write(const std::string& path) const { std::ofstream(path, std::ios::binary) << bytes_; }

private:
    DicomBytes& Word(uint16_t v, bool swap) {
        if (swap) v = static_cast<uint16_t>(v << 8 | v >> 8);
        bytes_.push_back(static_cast<char>(v & 0xFF));
        bytes_.push_back(static_cast<char>(v >> 8));
        return *this;
    }

    DicomBytes& Long(uint32_t v, bool swap) {
        if (swap)
            return Word(static_cast<uint16_t>(v >> 16), true).Word(static_cast<uint16_t>(v), true);
        return Word(static_cast<uint16_t>(v), false).Word(static_cast<uint16_t>(v >> 16), false);
    }

    bool bigEndian_ = false;
    std::string bytes_;
};

inline std::string DicomFixture(const std::string& name) {
    return std::string(TARVEL_SOURCE_DIR) + "/tests/formats/dicom_fixtures/" + name;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tq::test
