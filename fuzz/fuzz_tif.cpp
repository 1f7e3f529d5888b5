// TIFF header with the private tags and the stored shift, and the pixels with and without it.
#include <cstdint>
#include <vector>

#include "formats/tif_file.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const std::string path = folder.Write("input.tif", data, size);
    int width = 0, height = 0, error = 0, presence = 0, extraPresent = 0;
    float sizeX = 0, sizeY = 0;
    BITMAPINFOHEADER header{};
    PrivateImageBlock block{};
    TifShiftRecord shift{};
    TifExtraShift extra{};
    uint16_t shiftState = 0;
    uint8_t rangeIsFloat = 0;
    ReadWriteTifPrivateTags(path.c_str(), &shift, &error, 1, 0, &presence, &extraPresent, &extra);
    if (!ReadTifHeader(path.c_str(), 0, &width, &height, &sizeX, &sizeY, &header, &block, &shift,
                       &error, &shiftState, &rangeIsFloat, &extra))
        return 0;
    // Buffers of exactly the bytes the reads are asked for, so that one byte past them shows.
    const int bytes = header.biBitCount / 8;
    if (bytes == 0 || !SmallPicture(width, height, bytes)) return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * bytes);
    RGBQUAD palette[256];
    ReadTif(path.c_str(), pixels.data(), bytes, width, height, palette, nullptr, nullptr, nullptr,
            &error, 0, 0, nullptr, 0, nullptr);
    const float callerShift[2] = {1.5f, -2.25f};
    ReadTif(path.c_str(), pixels.data(), bytes, width, height, palette, nullptr, nullptr, &shift,
            &error, kTifMirror | kTifReverseRows, 0, callerShift, 1, &extra);
    // One byte a pixel with a grey mode: colour pictures come as grey, deeper ones are refused.
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    ReadTif(path.c_str(), grey.data(), 1, width, height, palette, nullptr, nullptr, nullptr, &error,
            0, 4, nullptr, 0, nullptr);
    if (width > 2 && height > 2) {
        const POINT origin{1, 1};
        const SIZE crop{width - 2, height - 2};
        std::vector<uint8_t> window(static_cast<size_t>(crop.cx) * crop.cy * bytes);
        ReadTif(path.c_str(), window.data(), bytes, width, height, palette, &origin, &crop, nullptr,
                &error, 0, 0, nullptr, 0, nullptr);
    }
    return 0;
}
