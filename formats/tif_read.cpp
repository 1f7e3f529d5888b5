#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "formats/ScratchBuffer.h"
#include "formats/failure_reasons.h"
#include "formats/grey_ramp.h"
#include "formats/jpg_png_file.h"
#include "formats/picture_codec.h"
#include "formats/pixel_conversions.h"
#include "formats/tif_directory.h"
#include "formats/tif_file.h"
#include "formats/tif_shift.h"
#include "formats/tif_tags.h"

namespace {

void SwapSamples(uint8_t* data, size_t bytes, int bytesPerPixel) {
    if (bytesPerPixel == 2) {
        for (size_t i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
    } else if (bytesPerPixel == 4) {
        for (size_t i = 0; i + 3 < bytes; i += 4) {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}

// Fills the `left` and `right` columns of a row that no source pixel covered. 16-bit rows with at
// least four filled pixels give the vacated columns and the outermost filled one the rounded mean
// of the three filled pixels inward of it; otherwise the vacated columns become 0 (`zero`) or
// copies of the nearest filled pixel.
void FillColumns(uint8_t* row, int64_t w, int bpp, int64_t left, int64_t right, bool zero) {
    const int64_t filled = w - left - right;
    if (bpp == 2 && filled >= 4) {
        auto* p = reinterpret_cast<uint16_t*>(row);
        const auto mean = [p](int64_t a, int64_t b, int64_t c) {
            return static_cast<uint16_t>((unsigned{p[a]} + p[b] + p[c]) / 3.0 + 0.5);
        };
        if (right > 0) {
            const int64_t o = w - right - 1;
            std::fill(p + o, p + w, mean(o - 1, o - 2, o - 3));
        }
        if (left > 0) {
            const int64_t o = left;
            std::fill(p, p + o + 1, mean(o + 1, o + 2, o + 3));
        }
        return;
    }
    const auto bytes = static_cast<size_t>(bpp);
    for (int64_t c = 0; c < left; ++c) {
        if (zero)
            std::memset(row + c * bpp, 0, bytes);
        else
            std::memcpy(row + c * bpp, row + left * bpp, bytes);
    }
    for (int64_t c = w - right; c < w; ++c) {
        if (zero)
            std::memset(row + c * bpp, 0, bytes);
        else
            std::memcpy(row + c * bpp, row + (w - right - 1) * bpp, bytes);
    }
}

// Rows outside [first, end) become copies of the nearest filled row.
void FillRows(uint8_t* out, size_t pitch, int64_t h, int64_t first, int64_t end) {
    for (int64_t r = 0; r < first; ++r) std::memcpy(out + r * pitch, out + first * pitch, pitch);
    for (int64_t r = end; r < h; ++r) std::memcpy(out + r * pitch, out + (end - 1) * pitch, pitch);
}

// Moves a whole bottom-up picture in place so that pixel (c, r) shows (c + dc, r + dr).
void ShiftPicture(uint8_t* out, int64_t w, int64_t h, int bpp, int64_t dc, int64_t dr) {
    const size_t pitch = static_cast<size_t>(w) * bpp;
    if (dc >= w || -dc >= w || dr >= h || -dr >= h) {
        std::memset(out, 0, pitch * static_cast<size_t>(h));
        return;
    }
    const int64_t first = dr < 0 ? -dr : 0, end = dr > 0 ? h - dr : h;
    if (dr > 0)
        for (int64_t r = 0; r < end; ++r)
            std::memcpy(out + r * pitch, out + (r + dr) * pitch, pitch);
    else if (dr < 0)
        for (int64_t r = h - 1; r >= first; --r)
            std::memcpy(out + r * pitch, out + (r + dr) * pitch, pitch);
    if (dc != 0) {
        const size_t moved = static_cast<size_t>(w - std::abs(dc)) * bpp;
        for (int64_t r = first; r < end; ++r) {
            uint8_t* row = out + r * pitch;
            if (dc > 0)
                std::memmove(row, row + dc * bpp, moved);
            else
                std::memmove(row - dc * bpp, row, moved);
            FillColumns(row, w, bpp, dc < 0 ? -dc : 0, dc > 0 ? dc : 0, bpp == 1);
        }
    }
    FillRows(out, pitch, h, first, end);
}

// Reads `count` file rows of `rowBytes` bytes from `at`, the top one first, into bottom-up rows
// `pitch` apart, the first of them at `top`: of each file row the `inside` bytes from `skip` on.
// The bytes beside them go to one scratch row the thread keeps.
int ReadRowsInPlace(const InputFile& file, uint64_t at, size_t rowBytes, size_t skip, size_t inside,
                    uint8_t* top, size_t pitch, int64_t count) {
    static thread_local std::vector<uint8_t> scratch;
    const size_t after = rowBytes - skip - inside;
    std::vector<iovec> pieces;
    try {
        scratch.resize(std::max<size_t>(skip + after, 1));
        pieces.reserve(static_cast<size_t>(count) * 2 + 1);
    } catch (const std::bad_alloc&) {
        return kErrorMemory;
    }
    // The bytes after one row's piece and before the next row's go to the scratch row at once.
    size_t aside = skip;
    for (int64_t i = 0; i < count; ++i) {
        if (aside > 0) pieces.push_back(iovec{scratch.data(), aside});
        pieces.push_back(iovec{top - i * static_cast<ptrdiff_t>(pitch), inside});
        aside = after + skip;
    }
    if (after > 0) pieces.push_back(iovec{scratch.data(), after});
    size_t got = 0;
    if (const int cause = file.ReadAt(at, pieces.data(), pieces.size(), got)) return cause;
    return got < static_cast<size_t>(count) * rowBytes ? kErrorCorruptFile : 0;
}

// Checks that the strips follow one another without gaps, so that the rows can be read as one
// run from the first strip on; gives the first strip's offset.
int PixelStart(const InputFile& file, const TifDirectory& directory, const TifTags& layout,
               uint64_t stripBytes, uint64_t& start) {
    if (layout.stripCount <= 1) {
        start = layout.stripOffsets;
        return 0;
    }
    const size_t width = layout.stripType == kTifShort ? 2 : 4;
    // The table must lie in the file before a buffer of its declared size is taken.
    if (uint64_t{layout.stripOffsets} + width * layout.stripCount > file.Size())
        return kErrorCorruptFile;
    std::vector<uint8_t> table(width * layout.stripCount);
    size_t got = 0;
    if (const int cause = file.ReadAt(layout.stripOffsets, table.data(), table.size(), got))
        return cause;
    if (got < table.size()) return kErrorCorruptFile;
    for (uint32_t i = 0; i < layout.stripCount; ++i) {
        uint32_t offset;
        if (width == 2) {
            uint16_t v;
            std::memcpy(&v, table.data() + 2 * i, 2);
            offset = directory.Swap16(v);
        } else {
            std::memcpy(&offset, table.data() + 4 * i, 4);
            offset = directory.Swap32(offset);
        }
        if (i == 0)
            start = offset;
        else if (offset != start + i * stripBytes)
            return kErrorFileType;  // strips elsewhere: left to the codec road
    }
    return 0;
}

}  // namespace

int ReadTif(const char* fileName, void* destination, int bytesPerPixel, int width, int height,
            RGBQUAD* palette, const POINT* origin, const SIZE* size, TifShiftRecord* shift,
            int* error, int flags, int greyMode, const float* callerShift, int applyExtra,
            TifExtraShift* extraShift) {
    const auto fail = [error](int code) {
        if (error != nullptr) *error = code;
        return 0;
    };
    if (destination == nullptr) return fail(kErrorBadArguments);
    InputFile file;
    if (const int cause = file.Open(fileName)) return fail(cause);
    if (extraShift != nullptr) *extraShift = TifExtraShift{};
    TifDirectory directory;
    if (const int code = ReadTifDirectory(file, directory)) return fail(code);

    const bool working = shift != nullptr || callerShift != nullptr || applyExtra != 0;
    if (shift != nullptr) *shift = TifShiftRecord{};
    const TifTags layout = ReadTifTags(directory);
    // The stored shift and its fractions count only for a caller that asks for the record.
    TifShiftRecord record = layout.shift;
    if (shift == nullptr) {
        record.rowShift = record.columnShift = 0;
        record.rowFraction = record.columnFraction = 0;
    }
    const bool extraVoid = layout.Has(0xF016);
    const float extraRow = extraVoid ? 0 : layout.extraRow,
                extraColumn = extraVoid ? 0 : layout.extraColumn;
    if (extraShift != nullptr) {
        extraShift->rowShift = extraRow;
        extraShift->columnShift = extraColumn;
    }

    int64_t dc = 0, dr = 0;
    if (working) {
        const bool extraCounts =
            applyExtra && (std::fabs(extraRow) > 0.001f || std::fabs(extraColumn) > 0.001f);
        NormaliseShift(record, extraCounts ? extraRow : 0, extraCounts ? extraColumn : 0);
        if (shift != nullptr) *shift = record;
        dc = record.columnShift;
        dr = record.rowShift;
        if (callerShift != nullptr) {
            dc += RoundHalfAway(callerShift[0]);
            dr += RoundHalfAway(callerShift[1]);
        }
    }

    const auto codecRoad = [&] {
        if (error != nullptr) *error = kErrorNone;
        DecodedPicture picture;
        if (const int code = DecodePicture(fileName, true, picture)) return fail(code);
        // The decoder may see another picture than this file's directory describes (the caller's
        // width and height): the whole picture is only written when it has that size, and only
        // into a buffer of the very bytes per pixel that the decoder writes.
        if ((origin == nullptr || size == nullptr) &&
            (picture.width != width || picture.height != height))
            return fail(kErrorCorruptFile);
        if (DecodedBytesPerPixel(picture, greyMode) != bytesPerPixel)
            return fail(kErrorCorruptFile);
        return ReadDecodedPicture(picture, destination, origin, size, error, greyMode, flags);
    };
    if (!layout.OwnKind() || layout.stripCount == 0) return codecRoad();
    if (width <= 0 || height <= 0 ||
        (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4))
        return fail(kErrorBadArguments);

    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    uint64_t start = 0;
    const uint64_t stripBytes = std::min<uint64_t>(layout.rowsPerStrip, height) * rowBytes;
    if (const int code = PixelStart(file, directory, layout, stripBytes, start))
        return code == kErrorFileType ? codecRoad() : fail(code);

    auto* out = static_cast<uint8_t*>(destination);
    int64_t outWidth = width, outHeight = height;
    size_t got = 0;
    if (origin == nullptr || size == nullptr) {
        const uint64_t total = rowBytes * static_cast<uint64_t>(height);
        // Rows the file cannot hold are refused before they are read.
        if (start + total > file.Size()) return fail(kErrorCorruptFile);
        // File rows run top-down: each lands in its bottom-up place in one scattered read.
        std::vector<iovec> rows(static_cast<size_t>(height));
        for (int i = 0; i < height; ++i)
            rows[static_cast<size_t>(i)] =
                iovec{out + (height - 1 - i) * rowBytes, static_cast<size_t>(rowBytes)};
        if (const int cause = file.ReadAt(start, rows.data(), rows.size(), got)) return fail(cause);
        if (got < total) return fail(kErrorCorruptFile);
        if (directory.bigEndian) SwapSamples(out, total, bytesPerPixel);
        if (working && (dc != 0 || dr != 0))
            ShiftPicture(out, width, height, bytesPerPixel, dc, dr);
    } else {
        const int64_t x0 = origin->x, y0 = origin->y, w = size->cx, h = size->cy;
        if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > width || y0 + h > height)
            return fail(kErrorCorruptFile);
        outWidth = w;
        outHeight = h;
        const size_t pitch = static_cast<size_t>(w) * bytesPerPixel;
        const int64_t wx = x0 + dc, wy = y0 + dr;
        const int64_t cx0 = std::max<int64_t>(wx, 0), cx1 = std::min<int64_t>(wx + w, width);
        const int64_t ry0 = std::max<int64_t>(wy, 0), ry1 = std::min<int64_t>(wy + h, height);
        if (cx0 >= cx1 || ry0 >= ry1) {
            std::memset(out, 0, pitch * static_cast<size_t>(h));
        } else {
            // Picture rows ry0..ry1-1 counted from the bottom are one run of file rows.
            const uint64_t bytes = static_cast<uint64_t>(ry1 - ry0) * rowBytes;
            const uint64_t at = start + static_cast<uint64_t>(height - ry1) * rowBytes;
            if (at + bytes > file.Size()) return fail(kErrorCorruptFile);
            const int64_t first = ry0 - wy, end = ry1 - wy;
            const int64_t left = cx0 - wx, right = wx + w - cx1;
            const size_t inside = static_cast<size_t>(cx1 - cx0) * bytesPerPixel;
            if (!directory.bigEndian && left == 0 && right == 0) {
                // Each row lands in its place straight from the file, rather than in a buffer
                // first and then copied.
                if (const int cause =
                        ReadRowsInPlace(file, at, static_cast<size_t>(rowBytes),
                                        static_cast<size_t>(cx0) * bytesPerPixel, inside,
                                        out + (end - 1) * pitch, pitch, end - first))
                    return fail(cause);
            } else {
                // Runs up to kKeptRunBytes land in a buffer the thread keeps for its next cropped
                // read: a fresh block would fault in every one of its pages again (a series of
                // cropped reads spends more time there than in the read).
                constexpr uint64_t kKeptRunBytes = 16u << 20;
                static thread_local std::vector<uint8_t> kept;
                ScratchBuffer own;
                uint8_t* run = nullptr;
                if (bytes <= kKeptRunBytes) {
                    try {
                        kept.resize(static_cast<size_t>(bytes));
                    } catch (const std::bad_alloc&) {
                        return fail(kErrorMemory);
                    }
                    run = kept.data();
                } else {
                    if (!own.Allocate(bytes)) return fail(kErrorMemory);
                    run = own.data();
                }
                if (const int cause = file.ReadAt(at, run, bytes, got)) return fail(cause);
                if (got < bytes) return fail(kErrorCorruptFile);
                for (int64_t r = first; r < end; ++r) {
                    uint8_t* to = out + r * pitch;
                    const uint8_t* from =
                        run + (ry1 - 1 - (wy + r)) * rowBytes + cx0 * bytesPerPixel;
                    std::memcpy(to + left * bytesPerPixel, from, inside);
                    if (directory.bigEndian)
                        SwapSamples(to + left * bytesPerPixel, inside, bytesPerPixel);
                    if (left > 0 || right > 0)
                        FillColumns(to, w, bytesPerPixel, left, right, false);
                }
            }
            FillRows(out, pitch, h, first, end);
        }
    }

    if (flags & (kTifMirror | kTifReverseRows))
        FlipImage(out, flags & kTifMirror, flags & kTifReverseRows, bytesPerPixel,
                  static_cast<int>(outWidth), static_cast<int>(outHeight),
                  static_cast<int>(outWidth * bytesPerPixel));

    if (palette != nullptr) {
        if (layout.photometric == 3) {
            const size_t perChannel = layout.mapCount / 3;
            if (uint64_t{layout.mapOffset} + 6 * uint64_t{perChannel} > file.Size())
                return fail(kErrorCorruptFile);
            std::vector<uint16_t> map(3 * perChannel);
            if (const int cause = file.ReadAt(layout.mapOffset, map.data(), map.size() * 2, got))
                return fail(cause);
            if (got < map.size() * 2) return fail(kErrorCorruptFile);
            for (size_t i = 0; i < std::min<size_t>(perChannel, 256); ++i)
                palette[i] =
                    RGBQUAD{static_cast<uint8_t>(directory.Swap16(map[2 * perChannel + i]) >> 8),
                            static_cast<uint8_t>(directory.Swap16(map[perChannel + i]) >> 8),
                            static_cast<uint8_t>(directory.Swap16(map[i]) >> 8), 0};
        } else {
            FillGreyRamp(palette, 256, false);
        }
    }
    return 1;
}
