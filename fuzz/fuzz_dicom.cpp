// DICOM header and frames: first and last frame, as grey, and a crop.
#include <cstdint>
#include <vector>

#include "formats/dicom/dicom_reader.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const std::string path = folder.Write("input.dcm", data, size);
    BITMAPINFOHEADER header{};
    float ratio = 0, low = 0, high = 0;
    int bitsStored = 0, error = 0;
    const int frames = ReadDicomHeader(path.c_str(), &header, &ratio, &bitsStored, &error);
    if (frames < 1) return 0;
    const int64_t width = header.biWidth, height = header.biHeight;
    // Rows of the depth the header gives, padded to 4 bytes: the most the reader may write.
    const int64_t rowBytes = (width * header.biBitCount + 31) / 32 * 4;
    if (!SmallPicture(rowBytes, height, 1)) return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes * height));
    RGBQUAD palette[256];
    ReadDicom(path.c_str(), pixels.data(), &header, 0, palette, 1, 0, &error, &low, &high, nullptr);
    ReadDicom(path.c_str(), pixels.data(), &header, frames - 1, palette, 0, 4, &error, &low, &high,
              nullptr);
    if (width > 2 && height > 2) {
        BITMAPINFOHEADER crop = header;
        crop.biWidth -= 2;
        crop.biHeight -= 2;
        const POINT origin{1, 1};
        ReadDicom(path.c_str(), pixels.data(), &crop, 0, palette, 1, 0, &error, &low, &high,
                  &origin);
    }
    return 0;
}
