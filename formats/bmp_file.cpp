/*
 * Reads and writes uncompressed bottom-up bitmaps that may carry a calibration block before the
 * pixel rows. ReadBmpHeader and ReadBmp open the file through OpenBmp and pass its information
 * header to Handled before relying on its sizes. ReadBmp then takes the stored rows straight into
 * the destination or through a scratch buffer, where they are cropped, unpacked or turned grey,
 * and flips the result last. On the way out, SaveBmp prepares padded rows and a header with its
 * palette and hands them to WriteBmp, which works out the offsets and writes the file. Nothing is
 * kept between calls.
 */
#include "formats/bmp_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "formats/ScratchBuffer.h"
#include "formats/failure_reasons.h"
#include "formats/grey_ramp.h"
#include "formats/pixel_density.h"
#include "formats/pixel_conversions.h"
#include "platform/InputFile.h"
#include "platform/ReplacingFile.h"

namespace {

// The file holds 0x42 and then 0x4D, which a little-endian 16-bit read turns into 0x4D42.
constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr size_t kFileHeaderBytes = sizeof(BITMAPFILEHEADER);
constexpr size_t kInfoBytes = sizeof(BITMAPINFOHEADER);
constexpr size_t kMaxPalette = 256;

void SetError(int* error, int code) {
    if (error != nullptr) *error = code;
}

// Palette entries that a header stands for: biClrUsed, or the full table of its depth when 0.
uint32_t PaletteEntries(const BITMAPINFOHEADER& header) {
    // The stored count is returned as it stands and may exceed 256, so the caller must bound it
    // before copying entries into a table.
    if (header.biClrUsed != 0) return header.biClrUsed;
    switch (header.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Bytes of one stored row: rows are padded to whole 32-bit words.
uint64_t StoredRowBytes(int64_t width, int bits) {
    // The sum is taken in bits and rounded up: 10 pixels of 24 bits give (240 + 31) / 32 = 8
    // words, 32 bytes. The 64-bit operands keep wide rows from overflowing an int.
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32 * 4;
}

// Opens `fileName` and reads and checks its 14-byte file header.
int OpenBmp(const char* fileName, InputFile& file, BITMAPFILEHEADER& fileHeader) {
    // Here 0 means success and any other value is the error code, the opposite of the public
    // functions' 1 and 0.
    if (const int cause = file.Open(fileName)) return cause;
    size_t got = 0;
    if (const int cause = file.ReadAt(0, &fileHeader, kFileHeaderBytes, got)) return cause;
    if (got < kFileHeaderBytes || fileHeader.bfType != kBmpType) return kErrorCorruptFile;
    return 0;
}

// Top-down and compressed bitmaps are not among the files this reader handles, and the declared
// rows must lie in the file: a header that claims a huge picture is refused before anything of
// its size is allocated.
bool Handled(const BITMAPFILEHEADER& fileHeader, const BITMAPINFOHEADER& header,
             uint64_t fileBytes) {
    const int bits = header.biBitCount;
    // A negative height marks a top-down bitmap, so the sign test refuses those too. Any whole
    // number of bytes per pixel passes, 16 and 32 bits as well as 8 and 24.
    if (header.biWidth <= 0 || header.biHeight <= 0 || header.biCompression != BI_RGB ||
        !(bits == 1 || bits == 4 || (bits > 0 && bits % 8 == 0)))
        return false;
    // Later versions of the information header (108 and 124 bytes) extend the first 40 bytes;
    // the palette follows the header's own size.
    if (header.biSize < kInfoBytes ||
        uint64_t{fileHeader.bfOffBits} < kFileHeaderBytes + uint64_t{header.biSize})
        return false;
    const uint64_t rows =
        StoredRowBytes(header.biWidth, bits) * static_cast<uint64_t>(header.biHeight);
    // The rows may end exactly at the end of the file, and further bytes after them are accepted.
    return fileHeader.bfOffBits + rows <= fileBytes;
}

// Unpacks one stored row of 1-bit pixels, most significant bit first, into 0 and 255.
void UnpackBits(const uint8_t* row, int64_t x0, int64_t w, uint8_t* out) {
    for (int64_t j = 0; j < w; ++j) {
        // The bit is found from the picture column, not from the output index, so a crop may start
        // inside a byte: column 10 is in byte 1 under the mask 0x80 >> 2 = 0x20.
        const int64_t x = x0 + j;
        out[j] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
}

// Unpacks one stored row of 4-bit pixels, high nibble first, into one palette index per byte.
void UnpackNibbles(const uint8_t* row, int64_t x0, int64_t w, uint8_t* out) {
    for (int64_t j = 0; j < w; ++j) {
        const int64_t x = x0 + j;
        // Two pixels share a byte, the even column in its high half: column 5 is the low nibble of
        // byte 2.
        out[j] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    }
}

}  // namespace

// The weights of modes 4 and 5 add up to their divisors, 10000 and 1000, so white stays 255 and
// the cast cannot overflow. Division truncates: red 50, green 100, blue 10 gives 828860 / 10000 =
// 82 in mode 4 and 74790 / 1000 = 74 in mode 5.
uint8_t RgbToGrey(const uint8_t* pixel, uint16_t mode) {
    const unsigned b = pixel[0], g = pixel[1], r = pixel[2];
    switch (mode) {
    case 1:
        return static_cast<uint8_t>(r);
    case 2:
        return static_cast<uint8_t>(g);
    case 3:
        return static_cast<uint8_t>(b);
    case 4:
        return static_cast<uint8_t>((7154 * g + 2125 * r + 721 * b) / 10000);
    case 5:
        return static_cast<uint8_t>((587 * g + 299 * r + 114 * b) / 1000);
    default:
        return 0;
    }
}

// The header is read directly into the caller's record, so that record may already be changed when
// a later check fails and 0 is returned.
int ReadBmpHeader(const char* fileName, BITMAPINFOHEADER* header, PrivateImageBlock* block,
                  RGBQUAD* palette, int* error) {
    if (fileName == nullptr || header == nullptr) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    InputFile file;
    BITMAPFILEHEADER fileHeader;
    if (const int code = OpenBmp(fileName, file, fileHeader)) {
        SetError(error, code);
        return 0;
    }
    size_t got = 0;
    if (const int cause = file.ReadAt(kFileHeaderBytes, header, kInfoBytes, got)) {
        SetError(error, cause);
        return 0;
    }
    if (got < kInfoBytes || !Handled(fileHeader, *header, file.Size())) {
        SetError(error, kErrorCorruptFile);
        return 0;
    }
    const uint32_t entries = PaletteEntries(*header);
    // This must be worked out before biSize is overwritten below, because the palette starts after
    // the header's stored size: at 14 + 124 = 138 for the longest form, not at 54.
    const uint64_t paletteAt = kFileHeaderBytes + uint64_t{header->biSize};
    header->biClrUsed = entries;
    // The record handed back is the 40-byte header the program works with, whatever the file's.
    header->biSize = kInfoBytes;
    // Without a palette table the entries are not read and their number is not limited to 256; the
    // count still serves to locate the block.
    if (palette != nullptr && entries > 0) {
        // The caller's table holds 256 entries; a longer palette is no picture this reader handles.
        if (entries > kMaxPalette) {
            SetError(error, kErrorCorruptFile);
            return 0;
        }
        const size_t bytes = entries * sizeof(RGBQUAD);
        if (const int cause = file.ReadAt(paletteAt, palette, bytes, got)) {
            SetError(error, cause);
            return 0;
        }
        if (got < bytes) {
            SetError(error, kErrorCorruptFile);
            return 0;
        }
    }
    if (block != nullptr) {
        const uint64_t blockAt = paletteAt + uint64_t{4} * entries;
        bool valid = false;
        // The block is recognised first by its place: the gap between palette and pixels must be
        // exactly 56 bytes. With a 40-byte header and 256 entries the palette ends at 14 + 40 +
        // 1024 = 1078, so the pixels must start at 1134. Only then is the tag compared.
        if (uint64_t{fileHeader.bfOffBits} == blockAt + sizeof(PrivateImageBlock)) {
            if (const int cause = file.ReadAt(blockAt, block, sizeof *block, got)) {
                SetError(error, cause);
                return 0;
            }
            valid = got == sizeof *block && HasPrivateBlockTag(*block);
        }
        // Equal values mean no calibration, which is also how WriteBmp decides to leave the block
        // out. The other fields are not reset.
        if (!valid) {
            block->low = 0;
            block->high = 0;
        }
    }
    return 1;
}

// The rectangle is given in the picture as the caller will see it, after any flips. Whole stored
// rows are read even for a narrow rectangle, but only the rows it covers.
int ReadBmp(const char* fileName, void* destination, RGBQUAD* palette, const POINT* origin,
            const SIZE* size, int pad, int* error, int flags, int greyMode) {
    if (fileName == nullptr || destination == nullptr) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    InputFile file;
    BITMAPFILEHEADER fileHeader;
    if (const int code = OpenBmp(fileName, file, fileHeader)) {
        SetError(error, code);
        return 0;
    }
    // Both bounds are needed before the subtraction and the allocation: the lower one leaves at
    // least 40 bytes for the header copy, the upper one keeps the buffer no larger than the file.
    if (fileHeader.bfOffBits < kFileHeaderBytes + kInfoBytes ||
        fileHeader.bfOffBits > file.Size()) {
        SetError(error, kErrorCorruptFile);
        return 0;
    }
    const size_t infoBytes = fileHeader.bfOffBits - kFileHeaderBytes;
    std::vector<uint8_t> info;
    size_t got = 0;
    try {
        info.resize(infoBytes);
    } catch (const std::bad_alloc&) {
        SetError(error, kErrorMemory);
        return 0;
    }
    if (const int cause = file.ReadAt(kFileHeaderBytes, info.data(), infoBytes, got)) {
        SetError(error, cause);
        return 0;
    }
    BITMAPINFOHEADER header;
    std::memcpy(&header, info.data(), kInfoBytes);
    const int bits = header.biBitCount;
    // Origin and size go together: giving one without the other is refused with the same code as a
    // damaged file.
    if (got < infoBytes || !Handled(fileHeader, header, file.Size()) ||
        (origin == nullptr) != (size == nullptr)) {
        SetError(error, kErrorCorruptFile);
        return 0;
    }

    // The coordinates are widened to 64 bits so that x0 + w and y0 + h cannot overflow in the
    // range check.
    int64_t x0 = origin ? origin->x : 0, y0 = origin ? origin->y : 0;
    const int64_t w = size ? size->cx : header.biWidth, h = size ? size->cy : header.biHeight;
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > header.biWidth ||
        y0 + h > header.biHeight) {
        SetError(error, kErrorCorruptFile);
        return 0;
    }
    // The request is moved to the stored columns that end up in it after the flip. In a picture
    // 100 wide, x0 = 10 and w = 30 become x0 = 60: columns 60 to 89, once mirrored, are 39 down to
    // 10.
    if (flags & kBmpMirror) x0 = header.biWidth - x0 - w;
    if (flags & kBmpReverseRows) y0 = header.biHeight - y0 - h;

    // Other depths ignore the grey mode, and a nonzero mode that RgbToGrey does not know, such as
    // 6, gives all zeros.
    const bool toGrey = bits == 24 && greyMode != 0;
    if (palette != nullptr) {
        // One-bit and grey output uses the whole range 0 to 255, so the caller gets a 256-entry
        // ramp instead of the file's colours. Otherwise the stored palette is copied, at most 256
        // entries, and only if it lies entirely before the pixels; if not, the caller's table
        // stays unchanged.
        uint32_t entries = header.biClrUsed;
        if (entries == 0)
            entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : toGrey ? 256 : 0;
        if (bits == 1 || toGrey)
            FillGreyRamp(palette, kMaxPalette, false);
        else if (entries > 0 && infoBytes >= header.biSize + uint64_t{4} * entries)
            std::memcpy(palette, info.data() + header.biSize,
                        std::min<size_t>(entries, kMaxPalette) * sizeof(RGBQUAD));
    }

    // Bytes per pixel in the destination, not in the file: 1-bit and 4-bit pixels each grow to a
    // byte and grey output shrinks from three bytes to one.
    const size_t B = (bits <= 8 || toGrey) ? 1 : static_cast<size_t>(bits / 8);
    const uint64_t rowBytes = static_cast<uint64_t>(w) * B;
    // With padding, 10 pixels of 3 bytes take 30 bytes in a row pitch of 32; without it the pitch
    // is 30.
    const uint64_t pitch = pad ? (rowBytes + 3) / 4 * 4 : rowBytes;
    const uint64_t Q = StoredRowBytes(header.biWidth, bits);
    // Stored rows run from the bottom up, as the destination's do, so y0 counts from the bottom
    // row.
    const uint64_t start = fileHeader.bfOffBits + static_cast<uint64_t>(y0) * Q;
    const uint64_t wanted = static_cast<uint64_t>(h) * Q;

    auto* out = static_cast<uint8_t*>(destination);
    // The pitches must match because the rows arrive as one run: a 24-bit picture 10 pixels wide
    // qualifies with padding (32 and 32) but not without it (30 and 32).
    if (bits % 8 == 0 && !toGrey && x0 == 0 && pitch == Q) {
        // The stored rows are the destination rows: one read, no copy.
        if (const int cause = file.ReadAt(start, out, wanted, got)) {
            SetError(error, cause);
            return 0;
        }
        if (got < wanted) {
            SetError(error, kErrorCorruptFile);
            return 0;
        }
    } else {
        ScratchBuffer rows;
        if (!rows.Allocate(wanted)) {
            SetError(error, kErrorMemory);
            return 0;
        }
        if (const int cause = file.ReadAt(start, rows.data(), wanted, got)) {
            SetError(error, cause);
            return 0;
        }
        if (got < wanted) {
            SetError(error, kErrorCorruptFile);
            return 0;
        }
        for (int64_t i = 0; i < h; ++i) {
            const uint8_t* row = rows.data() + i * Q;
            uint8_t* to = out + i * pitch;
            if (bits == 1) {
                UnpackBits(row, x0, w, to);
            } else if (bits == 4) {
                UnpackNibbles(row, x0, w, to);
            } else if (toGrey) {
                // The stored pixel is 3 bytes wide although B is 1 here, so the offset cannot use
                // B.
                const uint8_t* from = row + x0 * 3;
                for (int64_t j = 0; j < w; ++j)
                    to[j] = RgbToGrey(from + 3 * j, static_cast<uint16_t>(greyMode));
            } else {
                // Only the pixel bytes are copied; padding bytes in the destination keep what they
                // held.
                std::memcpy(to, row + x0 * B, rowBytes);
            }
        }
    }
    // Flipping comes after unpacking, so that pixels are whole bytes and can be moved in units of
    // B.
    if (flags & (kBmpMirror | kBmpReverseRows))
        FlipImage(out, flags & kBmpMirror, flags & kBmpReverseRows, static_cast<int>(B),
                  static_cast<int>(w), static_cast<int>(h), static_cast<int>(pitch));
    return 1;
}

// The bytes are returned as stored, without passing the information header through Handled. The
// length is set only on success.
std::unique_ptr<uint8_t[]> LoadDib(const char* fileName, uint32_t* length) {
    if (fileName == nullptr) return nullptr;
    InputFile file;
    BITMAPFILEHEADER fileHeader;
    // An offset below 14 would make the unsigned subtraction below wrap to a huge size.
    if (OpenBmp(fileName, file, fileHeader) != 0 || fileHeader.bfOffBits < kFileHeaderBytes ||
        fileHeader.bfOffBits > file.Size())
        return nullptr;
    const size_t bytes = fileHeader.bfOffBits - kFileHeaderBytes;
    std::unique_ptr<uint8_t[]> dib(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]);
    size_t got = 0;
    if (dib == nullptr || file.ReadAt(kFileHeaderBytes, dib.get(), bytes, got) != 0 || got < bytes)
        return nullptr;
    if (length != nullptr) *length = static_cast<uint32_t>(bytes);
    return dib;
}

// The pixel rows come without padding, and the caller's buffer is never modified; a padded copy is
// made only when the row length is not a multiple of 4.
int SaveBmp(const char* fileName, const void* pixels, int width, int height, float pixelSizeX,
            float pixelSizeY, int paletteEntries, const RGBQUAD* palette, PrivateImageBlock* block,
            int* error, int flush, int greyInvert, uint8_t bytesPerPixel, int greyPalette,
            int perMetre) {
    if (fileName == nullptr || pixels == nullptr || width <= 0 || height <= 0 ||
        paletteEntries < 0 || paletteEntries > static_cast<int>(kMaxPalette)) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    const uint64_t packed = uint64_t{static_cast<uint32_t>(width)} * bytesPerPixel;
    const uint64_t padded = (packed + 3) / 4 * 4;
    // The 4096 bytes held back in the test below cover what precedes the pixels, at most 14 + 40 +
    // 1024 + 56 = 1134. The same test refuses zero bytes per pixel through packed == 0.
    const uint64_t imageBytes = padded * static_cast<uint32_t>(height);
    // A BMP file records its size in 32 bits.
    if (packed == 0 || imageBytes > 0xFFFFFFFFu - 4096) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    ScratchBuffer repacked;
    const void* rows = pixels;
    if (packed != padded) {
        if (!repacked.Allocate(imageBytes)) {
            SetError(error, kErrorMemory);
            return 0;
        }
        // Source and destination advance by different steps: at 10 pixels of 3 bytes, row 2 is
        // read at byte 60 and written at byte 64.
        for (int i = 0; i < height; ++i)
            std::memcpy(repacked.data() + i * padded,
                        static_cast<const uint8_t*>(pixels) + i * packed, packed);
        rows = repacked.data();
    }

    // The palette must directly follow the header, because WriteBmp receives only the header's
    // address and reads the entries on from there.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD palette[kMaxPalette];
    } info{};
    info.header.biSize = kInfoBytes;
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<uint16_t>(8 * bytesPerPixel);
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = static_cast<uint32_t>(imageBytes);
    info.header.biXPelsPerMeter = PixelsPerMetre(pixelSizeX, perMetre != 0);
    info.header.biYPelsPerMeter = PixelsPerMetre(pixelSizeY, perMetre != 0);
    // With zero entries and 8-bit pixels, WriteBmp still adds a 256-entry ramp when greyPalette is
    // set.
    info.header.biClrUsed = info.header.biClrImportant = static_cast<uint32_t>(paletteEntries);
    if (palette != nullptr)
        std::memcpy(info.palette, palette, paletteEntries * sizeof(RGBQUAD));
    else
        FillGreyRamp(info.palette, paletteEntries, greyInvert != 0);

    // A repacked copy is private to this call, so only the caller's own rows are worth a flush.
    return WriteBmp(fileName, rows, &info.header, block, error, rows == pixels ? flush : 0, 0,
                    greyPalette);
}

// The rows must already have the padded length that StoredRowBytes gives, since they are written
// without a copy. The caller's header must be followed in memory by as many entries as biClrUsed
// says.
int WriteBmp(const char* fileName, const void* pixels, const BITMAPINFOHEADER* info,
             PrivateImageBlock* block, int* error, int flush, int greyInvert, int greyPalette) {
    if (fileName == nullptr || pixels == nullptr || info == nullptr || info->biWidth <= 0 ||
        info->biHeight <= 0) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    // The error is cleared on entry, so it reads kErrorNone after success; the reading functions
    // leave it untouched then.
    SetError(error, kErrorNone);
    // The length comes from width, depth and height; the caller's biSizeImage is not consulted.
    const uint64_t imageBytes =
        StoredRowBytes(info->biWidth, info->biBitCount) * static_cast<uint64_t>(info->biHeight);

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD palette[kMaxPalette];
    } grey{};
    const void* headerAndPalette = info;
    uint32_t entries = info->biClrUsed;
    // An 8-bit picture without a palette gets a grey one in a local copy, as the caller's header
    // is const and has no room for entries behind it.
    if (info->biClrUsed == 0 && info->biBitCount == 8 && greyPalette) {
        grey.header = *info;
        grey.header.biClrUsed = grey.header.biClrImportant = kMaxPalette;
        grey.header.biSizeImage = static_cast<uint32_t>(imageBytes);
        FillGreyRamp(grey.palette, kMaxPalette, greyInvert != 0);
        headerAndPalette = &grey;
        entries = kMaxPalette;
    }
    const bool withBlock = block != nullptr && block->low != block->high;
    // The parts follow each other without a gap, which puts the block exactly where ReadBmpHeader
    // looks for it. An 8-bit picture with 256 entries starts its pixels at 1078, or at 1134 with
    // the block.
    const uint64_t offBits = kFileHeaderBytes + kInfoBytes + uint64_t{4} * entries +
                             (withBlock ? sizeof(PrivateImageBlock) : 0);
    // The file header stores both the total size and the pixel offset in 32 bits, so the sum is
    // tested before the casts.
    if (offBits + imageBytes > 0xFFFFFFFFu) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    BITMAPFILEHEADER fileHeader{kBmpType, static_cast<uint32_t>(offBits + imageBytes), 0, 0,
                                static_cast<uint32_t>(offBits)};
    if (withBlock) {
        std::memcpy(block->tag, kPrivateBlockTag, 7);
        std::memset(block->reserved, 0, sizeof block->reserved);
    }

    // The whole file in one call: a series of small slices costs about as much per system call
    // as per byte. Partial writes of a large picture are resumed.
    iovec pieces[4];
    size_t count = 0;
    pieces[count++] = {&fileHeader, sizeof fileHeader};
    // Header and entries are contiguous in either source, so one piece covers both.
    pieces[count++] = {const_cast<void*>(headerAndPalette), kInfoBytes + size_t{4} * entries};
    if (withBlock) pieces[count++] = {block, sizeof *block};
    pieces[count++] = {const_cast<void*>(pixels), size_t(imageBytes)};
    ReplacingFile file;
    int cause = file.Create(fileName, ReplacingFile::NewFile::kUnderItsName);
    // Each step runs only if the one before succeeded, so the first failure's code is the one
    // reported. The flush request takes effect only at the commit.
    if (cause == 0) cause = file.Write(pieces, count);
    if (cause == 0) cause = file.Commit(flush != 0);
    if (cause != 0) {
        SetError(error, cause);
        return 0;
    }
    return 1;
}
