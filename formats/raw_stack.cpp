/*
 * Loads raw image stacks into caller buffers: the length of a file, its header with optional
 * blocks, or a run of images that can be cropped, mirrored and flipped. The public functions that
 * touch a file check their arguments first and then work inside GuardFileFunction, where the
 * helpers report trouble by throwing FileFailure. Header words are floats, so they pass through
 * Trunc and its relatives before use as sizes or positions. ReadRawStack turns the header into a
 * Layout in bytes, and its file positions and output sizes follow from that.
 */
#include "formats/raw_stack.h"

#include "formats/failure_reasons.h"
#include "formats/file_function_guard.h"
#include "formats/interfile_header.h"
#include "platform/InputFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// In the order of header words 16, 17 and 18, so that one index picks both the size and the
// position word in ReadRawHeader.
constexpr size_t kBlockSizes[3] = {784, 172, 224};

// A whole number stored as a float, truncated; values no int holds (and NaN) give 0 or the
// nearest limit instead of undefined behaviour.
int64_t Trunc(float value) {
    // Must come first: NaN fails both comparisons below and would reach the cast.
    if (std::isnan(value)) return 0;
    // 9.2e18 lies just under 2^63 (about 9.223e18), so what passes both limits fits the cast.
    if (value >= 9.2e18f) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18f) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Goes through 64 bits so that the clamp sees the real value: 3e9 gives 2147483647.
int32_t TruncInt(float value) {
    return static_cast<int32_t>(std::clamp<int64_t>(Trunc(value), INT32_MIN, INT32_MAX));
}

// Adding a half before truncation rounds values from 0 upwards to the nearest integer: 2.5 becomes
// 3.0 and gives 3.
int32_t RoundInt(float value) { return TruncInt(value + 0.5f); }

// Reads exactly `bytes` at `offset`; a failed read throws its cause, a short one -4.
void ReadExactly(const InputFile& file, uint64_t offset, void* buffer, size_t bytes) {
    size_t got = 0;
    // The cause is looked at before the count, so a failed read keeps its own code and -4 is left
    // for reads that worked but met the end of the file.
    if (int cause = file.ReadAt(offset, buffer, bytes, got)) throw FileFailure{cause};
    if (got != bytes) throw FileFailure{kErrorCorruptFile};
}

// Turns a cause code into an exception, so the guarded lambdas can run straight on.
void Open(InputFile& file, const std::string& path) {
    if (int cause = file.Open(path.c_str())) throw FileFailure{cause};
}

// The geometry of one read, in bytes, checked against overflow.
struct Layout {
    int64_t pixelBytes = 0;  // B
    int64_t width = 0;       // W
    int64_t height = 0;      // H
    // Also the distance from one image to the next, as the images follow each other without gaps.
    int64_t imageBytes = 0;  // B x W x H
    int64_t dataOffset = 0;
};

// The builtin returns true on overflow. Sizes come from the header, so a product beyond 64 bits
// counts as a corrupted file.
int64_t Multiply(int64_t a, int64_t b) {
    int64_t product;
    if (__builtin_mul_overflow(a, b, &product)) throw FileFailure{kErrorCorruptFile};
    return product;
}

int64_t Add(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) throw FileFailure{kErrorCorruptFile};
    return sum;
}

// Whole bytes, and no wider than the widest pixel type (a 64-bit float): a caller sizes its buffer
// from the header's description, which must be the layout the images are read with.
void CheckPixelBits(const RawStackHeader& header) {
    // Truncated just as in MakeLayout, so both see the same number. 16 passes as two bytes; 12 is
    // refused because 12 % 8 is 4.
    const int64_t bits = Trunc(header.word[kRawBitsPerPixel]);
    if (bits < 8 || bits > 64 || bits % 8 != 0) throw FileFailure{kErrorCorruptFile};
}

// Signs are checked before the products are formed, so sizes and offsets are never negative from
// here on. 16 bits at 1024 x 512 give 2 x 1024 x 512 = 1048576 bytes per image. A zero size is let
// through and gives empty images.
Layout MakeLayout(const RawStackHeader& header) {
    Layout l;
    l.pixelBytes = Trunc(header.word[kRawBitsPerPixel]) / 8;
    l.width = Trunc(header.word[kRawWidth]);
    l.height = Trunc(header.word[kRawHeight]);
    l.dataOffset = Trunc(header.word[kRawDataOffset]);
    if (l.pixelBytes < 0 || l.width < 0 || l.height < 0 || l.dataOffset < 0)
        throw FileFailure{kErrorCorruptFile};
    l.imageBytes = Multiply(Multiply(l.pixelBytes, l.width), l.height);
    return l;
}

// Fills just the four words MakeLayout uses; the others stay 0.
RawStackHeader FromInterfile(const InterfileHeader& interfile) {
    RawStackHeader header{};
    header.word[kRawWidth] = static_cast<float>(interfile.width);
    header.word[kRawHeight] = static_cast<float>(interfile.height);
    header.word[kRawBitsPerPixel] = 8.0f * interfile.bytesPerPixel;
    header.word[kRawDataOffset] = static_cast<float>(interfile.dataOffset);
    return header;
}

// Swaps whole pixels from both ends inwards, which keeps the byte order inside a pixel. With 3
// pixels, 0 and 2 change places and 1 stays; with 0 or 1 the loop does not run.
void Mirror(uint8_t* row, int64_t pixels, int64_t pixelBytes) {
    for (int64_t a = 0, b = pixels - 1; a < b; ++a, --b)
        std::swap_ranges(row + a * pixelBytes, row + (a + 1) * pixelBytes, row + b * pixelBytes);
}

// The same walk as in Mirror, with whole rows as the units.
void Flip(uint8_t* image, int64_t rows, int64_t rowBytes) {
    for (int64_t a = 0, b = rows - 1; a < b; ++a, --b)
        std::swap_ranges(image + a * rowBytes, image + (a + 1) * rowBytes, image + b * rowBytes);
}

}  // namespace

// The comparison is written so that NaN fails it and takes the fixed value. 0.5 mm gives 1000 /
// 0.5 = 2000.
int32_t DensityFromPixelSize(float millimetres) {
    return millimetres > 1e-6f ? RoundInt(1000.0f / millimetres) : 1000000;
}

int32_t GetFileLength(const std::string& path, int* error) {
    if (path.empty()) {
        if (error) *error = kErrorBadArguments;
        return 0;
    }
    uint64_t length = 0;
    if (!GuardFileFunction(error, [&] {
            InputFile file;
            Open(file, path);
            length = file.Size();
        }))
        return 0;
    // Limited before narrowing: a 3 GiB length would not fit the signed result.
    return static_cast<int32_t>(std::min<uint64_t>(length, INT32_MAX));
}

// Outputs stay untouched until the file is open; then header and blocks are cleared before they
// are filled, so a block without a position comes back as zeros.
int ReadRawHeader(const std::string& path, RawStackHeader* header, uint8_t* block784,
                  uint8_t* block172, uint8_t* block224, int* error, BITMAPINFOHEADER* info) {
    if (path.empty()) {
        if (error) *error = kErrorBadArguments;
        return 0;
    }
    return GuardFileFunction(error, [&] {
        InputFile file;
        Open(file, path);
        // Stands in when the caller wants no header, since the description and the blocks still
        // depend on its words.
        RawStackHeader local{};
        RawStackHeader& h = header ? *header : local;
        h = RawStackHeader{};
        uint8_t* blocks[3] = {block784, block172, block224};
        for (size_t i = 0; i < 3; ++i)
            if (blocks[i]) std::memset(blocks[i], 0, kBlockSizes[i]);
        ReadExactly(file, 0, &h, sizeof h);
        CheckPixelBits(h);
        if (info) {
            *info = BITMAPINFOHEADER{};
            info->biSize = sizeof(BITMAPINFOHEADER);
            info->biWidth = RoundInt(h.word[kRawWidth]);
            info->biHeight = RoundInt(h.word[kRawHeight]);
            info->biPlanes = static_cast<uint16_t>(TruncInt(h.word[kRawImageCount]));
            info->biBitCount = static_cast<uint16_t>(RoundInt(h.word[kRawBitsPerPixel]));
            info->biCompression = BI_RGB;
            // A count of pixels, width x height, multiplied in 64 bits so that the product cannot
            // overflow a signed int.
            info->biSizeImage = static_cast<uint32_t>(int64_t{info->biWidth} * info->biHeight);
            info->biXPelsPerMeter = DensityFromPixelSize(h.word[kRawPixelSizeX]);
            info->biYPelsPerMeter = DensityFromPixelSize(h.word[kRawPixelSizeY]);
        }
        for (size_t i = 0; i < 3; ++i) {
            const int64_t position = Trunc(h.word[kRawBlock784 + static_cast<int>(i)]);
            // Blocks that were not asked for are skipped before their position is judged, so a bad
            // position matters only to a caller who wants that block.
            if (!blocks[i] || position == 0) continue;
            if (position < 0) throw FileFailure{kErrorCorruptFile};
            ReadExactly(file, static_cast<uint64_t>(position), blocks[i], kBlockSizes[i]);
        }
    });
}

int ReadRawStack(const std::string& path, void* buffer, int first, int count,
                 const POINT* cropOrigin, const SIZE* cropSize, int* error,
                 const RawStackHeader* header, const InterfileHeader* interfile, int* imagesInFile,
                 uint8_t mirror, uint8_t flip) {
    // The first test refuses one pointer without the other, so the later ones may read cropSize as
    // soon as cropOrigin is set.
    const bool badCrop = (cropOrigin != nullptr) != (cropSize != nullptr) ||
                         (cropOrigin && (cropOrigin->x < 0 || cropOrigin->y < 0 ||
                                         cropSize->cx < 0 || cropSize->cy < 0));
    if (path.empty() || !buffer || count <= 0 || first < 0 || badCrop) {
        if (error) *error = kErrorBadArguments;
        return 0;
    }
    return GuardFileFunction(error, [&] {
        InputFile file;
        Open(file, path);
        RawStackHeader h{};
        if (header) {
            h = *header;
        } else if (interfile) {
            h = FromInterfile(*interfile);
        } else {
            ReadExactly(file, 0, &h, sizeof h);
            CheckPixelBits(h);
        }
        const Layout l = MakeLayout(h);
        const int64_t outWidth = cropSize ? cropSize->cx : l.width;
        const int64_t outHeight = cropSize ? cropSize->cy : l.height;
        const int64_t outRowBytes = Multiply(l.pixelBytes, outWidth);
        const int64_t outImageBytes = Multiply(outRowBytes, outHeight);
        auto* out = static_cast<uint8_t*>(buffer);
        // Clears the full output, so the buffer must hold count x outImageBytes. Three crops of
        // 100 x 50 pixels at 2 bytes take 200 x 50 x 3 = 30000 bytes.
        std::memset(out, 0, static_cast<size_t>(Multiply(outImageBytes, count)));

        const int64_t x = cropOrigin ? cropOrigin->x : 0;
        const int64_t y = cropOrigin ? cropOrigin->y : 0;
        // Needs no overflow check: MakeLayout has already formed this product through Multiply.
        const int64_t fileRowBytes = l.pixelBytes * l.width;
        // Image 3 of 1000-byte images behind a 256-byte header starts at 3 x 1000 + 256 = 3256.
        int64_t position = Add(Multiply(l.imageBytes, first), l.dataOffset);
        uint8_t* image = out;
        for (int n = 0; n < count; ++n, image += outImageBytes) {
            const int64_t band = Add(position, Multiply(y, fileRowBytes));
            // With full-width rows, file and buffer have the same row pitch, so a single read
            // covers them.
            if (x == 0 && outWidth == l.width) {
                // Whole rows: the image, or the band of the crop, in one read.
                ReadExactly(file, static_cast<uint64_t>(band), image,
                            static_cast<size_t>(outImageBytes));
            } else {
                // Part rows: the part right of the image stays zero.
                const int64_t rowBytes =
                    l.pixelBytes * std::clamp<int64_t>(l.width - x, 0, outWidth);
                // For a width of 100, x = 90 and a crop 20 wide, 10 pixels are read per row. With
                // x = 120 the clamp gives 0 and the loop reads nothing.
                int64_t row = Add(band, Multiply(x, l.pixelBytes));
                for (int64_t r = 0; r < outHeight && rowBytes > 0; ++r, row += fileRowBytes)
                    ReadExactly(file, static_cast<uint64_t>(row), image + r * outRowBytes,
                                static_cast<size_t>(rowBytes));
            }
            // Works on the cropped output, so the crop is given in file coordinates, and zero
            // columns right of the image end up on the left.
            if (mirror)
                for (int64_t r = 0; r < outHeight; ++r)
                    Mirror(image + r * outRowBytes, outWidth, l.pixelBytes);
            if (flip) Flip(image, outHeight, outRowBytes);
            // Steps by the whole image in the file, whatever the crop.
            position = Add(position, l.imageBytes);
        }
        if (imagesInFile) {
            // An offset past the end makes this negative and the count 0. The division drops a
            // partial last image: 2500 bytes of 1000-byte images count as 2.
            const int64_t after = static_cast<int64_t>(file.Size()) - l.dataOffset;
            *imagesInFile =
                l.imageBytes > 0 && after > 0
                    ? static_cast<int>(std::min<int64_t>(after / l.imageBytes, INT32_MAX))
                    : 0;
        }
    });
}
