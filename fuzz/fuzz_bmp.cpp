// BMP header, palette, calibration block and pixels.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/bmp_file.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const std::string path = folder.Write("input.bmp", data, size);
    BITMAPINFOHEADER header{};
    PrivateImageBlock block{};
    RGBQUAD palette[256];
    int error = 0;
    uint32_t length = 0;
    // Called before the header check, so it also meets files that ReadBmpHeader refuses.
    LoadDib(path.c_str(), &length);
    if (!ReadBmpHeader(path.c_str(), &header, &block, palette, &error)) return 0;
    // A BMP height is negative when the rows are stored top first. llabs works on the widened
    // value, so -2147483648 becomes 2147483648 without overflow.
    const int64_t width = header.biWidth, height = std::llabs(header.biHeight);
    const int64_t bytes = header.biBitCount <= 8 ? 1 : header.biBitCount / 8;
    // Checked before the allocation, with 4 columns to spare for the row padding.
    if (!SmallPicture(width + 4, height, bytes)) return 0;
    // Rows padded to 4 bytes: the widest layout the reader may write.
    std::vector<uint8_t> pixels(static_cast<size_t>((width * bytes + 3) / 4 * 4 * height + 16));
    ReadBmp(path.c_str(), pixels.data(), palette, nullptr, nullptr, 1, &error, 0, 0);
    ReadBmp(path.c_str(), pixels.data(), palette, nullptr, nullptr, 0, &error,
            kBmpMirror | kBmpReverseRows, 4);
    // The crop drops one pixel on each side, so a 3 by 3 picture is the smallest that leaves
    // anything: 1 by 1.
    if (width > 2 && height > 2) {
        const POINT origin{1, 1};
        const SIZE crop{static_cast<int32_t>(width - 2), static_cast<int32_t>(height - 2)};
        ReadBmp(path.c_str(), pixels.data(), palette, &origin, &crop, 1, &error, 0, 0);
    }
    return 0;
}
