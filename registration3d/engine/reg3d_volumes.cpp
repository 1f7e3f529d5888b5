/*
 * Crops images within their own buffer and manages what a volume record owns and starts with.
 * FreeImg3D releases a record's blocks, and InitPreloadedRecord overwrites a record with starting
 * values.
 */
#include "registration3d/engine/reg3d_volumes.h"

#include <cstdio>
#include <cstring>

#include "platform/virtual_memory.h"

bool CropInPlace(uint8_t* buffer, int bytesPerPixel, int width, int height, int stride, int x0,
                 int y0, int cropWidth, int cropHeight) {
    // The sums are formed in 64 bits so that large arguments cannot overflow and slip past the
    // test.
    if (buffer == nullptr || x0 < 0 || y0 < 0 || cropWidth < 0 || cropHeight < 0 ||
        int64_t(x0) + cropWidth > width || int64_t(y0) + cropHeight > height)
        return false;
    const size_t rowBytes = size_t(cropWidth) * size_t(bytesPerPixel);
    // Rows go from first to last: each lands at or before its source, so no row still to be read
    // is overwritten.
    for (int k = 0; k < cropHeight; ++k) {
        const uint8_t* from = buffer + size_t(y0 + k) * size_t(stride) + size_t(x0) * bytesPerPixel;
        // The rows may overlap their destination: memmove, never memcpy.
        std::memmove(buffer + size_t(k) * rowBytes, from, rowBytes);
    }
    return true;
}

void FreeImg3D(std::unique_ptr<Img3DRecord>& slot, bool deleteRecord) {
    if (!slot) return;
    // The record's destructor is not relied on for these two blocks, so they are released before
    // the record is dropped or replaced.
    if (slot->memoryOutput != nullptr) VirtualFreeBlock(slot->memoryOutput);
    if (slot->diskOutput != nullptr) {
        slot->diskOutput->Close();
        delete slot->diskOutput;
    }
    if (deleteRecord)
        slot.reset();
    else
        slot = std::make_unique<Img3DRecord>();
}

uint32_t ChannelColour(const std::string& colourMark, uint32_t defaultColour) {
    int red = 0, green = 0, blue = 0;
    // "255 128 0" gives 0xFF8000 below the default's top byte. Larger numbers keep their low 8
    // bits.
    if (std::sscanf(colourMark.c_str(), "%d %d %d", &red, &green, &blue) != 3) return defaultColour;
    return uint32_t(blue & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(red & 0xFF) << 16 |
           (defaultColour & 0xFF000000u);
}

void InitPreloadedRecord(Img3DRecord& record, int bytesPerPixel, const std::string& label,
                         uint32_t colour) {
    // Replaces the output pointers without releasing them, so a record that still owns blocks must
    // go through FreeImg3D first.
    record = Img3DRecord{};
    record.windowLow = record.windowHigh = 0;
    record.outputKind = 0;
    record.displayLow = 0;
    record.displayHigh = FullScale(bytesPerPixel);
    record.dataLow = record.dataHigh = 0;
    record.scaleLower = 0;
    record.scaleUpper = 255;
    record.gamma = 50;
    record.scheme = 0;
    record.weight = 100;
    std::snprintf(record.label, sizeof record.label, "%s", label.c_str());
    record.colour = colour;
}
