#pragma once
// How every file of a slice series is written, held by value, so that a slice can be written
// after the call that cut it has returned.
#include <array>
#include <string>

#include "formats/PrivateImageBlock.h"
#include "platform/win_types.h"

struct SliceFileFormat {
    int format = 0;  // FileTypeIndex: 0 bmp, 1 tif (16-bit), 2 jpg, 3 png
    int width = 0;   // pixels, rows of whole 4-byte words
    int height = 0;
    float pixelSize = 0;      // micrometres, both directions
    int samples = 1;          // 3: blue, green, red pixels (BMP only)
    bool hasPalette = false;  // else the grey ramp
    std::array<RGBQUAD, 256> palette{};
    bool hasBlock = false;
    PrivateImageBlock block{};
};

// Writes one slice of bottom-up packed rows under `name`; false when it could not be written.
bool WriteSliceFile(const SliceFileFormat& format, const std::string& name, const void* pixels);
