// Interfile headers, and images read through them from the data file beside the header: the
// input is the header text, then a zero byte, then the data file's bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/interfile_header.h"
#include "formats/raw_stack.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textSize = zero != nullptr ? static_cast<size_t>(zero - data) : size;
    const std::string path = folder.Write("input.hdr", data, textSize);
    if (zero != nullptr)
        folder.Write("input.img", zero + 1, size - textSize - 1);
    else
        folder.Remove("input.img");
    InterfileHeader header{};
    RawStackHeader raw{};
    BITMAPINFOHEADER info{};
    int error = 0, imagesInFile = 0;
    if (!ReadInterfileHeader(path.c_str(), &header, &raw, &info, &error)) return 0;
    const std::string dataPath = InterfileDataPath(path, header);
    const int64_t bytes = header.bytesPerPixel;
    if (!SmallPicture(header.width, header.height, bytes)) return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(header.width * int64_t{header.height} * bytes));
    ReadRawStack(dataPath.c_str(), pixels.data(), 0, 1, nullptr, nullptr, &error, nullptr, &header,
                 &imagesInFile, 1, 0);
    return 0;
}
