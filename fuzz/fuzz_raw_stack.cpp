// Raw image stacks: the 256-byte header with its optional blocks, and images from it.
#include <cstdint>
#include <vector>

#include "formats/raw_stack.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const std::string path = folder.Write("input.f4f", data, size);
    RawStackHeader header{};
    uint8_t block784[784], block172[172], block224[224];
    BITMAPINFOHEADER info{};
    int error = 0, imagesInFile = 0;
    // The three blocks are as long as their names say, and a refused header ends the run before
    // `info` is used.
    if (!ReadRawHeader(path.c_str(), &header, block784, block172, block224, &error, &info))
        return 0;
    const int64_t bytes = info.biBitCount / 8;
    // Twice the size of one image, because the first read below asks for two.
    if (!SmallPicture(info.biWidth, info.biHeight, bytes * 2)) return 0;
    std::vector<uint8_t> pixels(
        static_cast<size_t>(info.biWidth * int64_t{info.biHeight} * bytes * 2));
    ReadRawStack(path.c_str(), pixels.data(), 0, 2, nullptr, nullptr, &error, &header, nullptr,
                 &imagesInFile, 1, 1);
    // The second image, cropped by one pixel on each side and read without passing the header; 3
    // by 3 leaves 1 by 1.
    if (info.biWidth > 2 && info.biHeight > 2) {
        const POINT origin{1, 1};
        const SIZE crop{info.biWidth - 2, info.biHeight - 2};
        ReadRawStack(path.c_str(), pixels.data(), 1, 1, &origin, &crop, &error, nullptr, nullptr,
                     &imagesInFile, 0, 0);
    }
    return 0;
}
