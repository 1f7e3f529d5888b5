#include "formats/picture_codec.h"

#include <cstring>
#include <exception>

#include "formats/failure_reasons.h"
#include "platform/InputFile.h"
#include "platform/checked_size.h"

namespace {

// A declared size beyond what the file can expand to (DecodedPicture::mostExpansion) cannot be
// in the file, so it is refused before anything of its size is allocated; small pictures pass.
constexpr uint64_t kSmallPicture = uint64_t{1} << 20;

}  // namespace

int ReadPictureFile(const char* fileName, std::vector<uint8_t>& bytes) {
    InputFile file;
    if (const int cause = file.Open(fileName)) return cause;
    try {
        bytes.resize(file.Size());
    } catch (const std::exception&) {
        return kErrorMemory;
    }
    size_t got = 0;
    if (const int cause = file.ReadAt(0, bytes.data(), bytes.size(), got)) return cause;
    bytes.resize(got);
    return 0;
}

namespace {

// Bytes of the decoded rows, or 0 when the declared size is impossible for a file of `fileBytes`.
size_t PlausibleBytes(const DecodedPicture& picture, uint64_t fileBytes, size_t& stride) {
    size_t total = 0;
    if (picture.width <= 0 || picture.height <= 0 ||
        !CheckedMultiply(static_cast<size_t>(picture.width),
                         static_cast<size_t>(picture.bitsPerPixel / 8), stride) ||
        !CheckedMultiply(stride, static_cast<size_t>(picture.height), total) ||
        total > fileBytes * picture.mostExpansion + kSmallPicture)
        return 0;
    return total;
}

}  // namespace

int AllocatePicture(DecodedPicture& picture, uint64_t fileBytes) {
    size_t stride = 0;
    const size_t total = PlausibleBytes(picture, fileBytes, stride);
    if (total == 0) return kErrorCorruptFile;
    if (!picture.pixels.Allocate(total)) return kErrorMemory;
    picture.stride = stride;
    return 0;
}

int DecodePicture(const char* fileName, bool withPixels, DecodedPicture& picture) {
    if (fileName == nullptr) return kErrorBadArguments;
    uint8_t magic[8] = {};
    uint64_t fileBytes = 0;
    {
        InputFile file;
        if (const int cause = file.Open(fileName)) return cause;
        size_t got = 0;
        if (const int cause = file.ReadAt(0, magic, sizeof magic, got)) return cause;
        fileBytes = file.Size();
    }
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool jpeg = magic[0] == 0xFF && magic[1] == 0xD8;
    const bool png = std::memcmp(magic, kPng, 8) == 0;
    const bool tiff = (magic[0] == 'I' && magic[1] == 'I' && magic[2] == 42 && magic[3] == 0) ||
                      (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && magic[3] == 42);
    if (!jpeg && !png && !tiff) return kErrorFileType;
    int code = 0;
    if (tiff) {
        code = DecodeTiff(fileName, fileBytes, withPixels, picture);
    } else {
        std::vector<uint8_t> bytes;
        code = ReadPictureFile(fileName, bytes);
        if (code == 0)
            code = jpeg ? DecodeJpeg(bytes, withPixels, picture)
                        : DecodePng(bytes, withPixels, picture);
    }
    // A header alone is refused for a size its data cannot hold, as the pixels would be: callers
    // allocate from it.
    size_t stride = 0;
    if (code == 0 && !withPixels && PlausibleBytes(picture, fileBytes, stride) == 0)
        code = kErrorCorruptFile;
    return code;
}
