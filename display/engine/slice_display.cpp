// A slice pushed into an image window and its rendering through the display window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "display/engine/ImageWindowModel.h"
#include "display/engine/display_window_table.h"
#include "core/band_pool.h"
#include "core/pixel_transpose.h"

namespace {

// A turn of this size or less is ignored by SetDisplayWindow, in either direction.
constexpr float kSmallestTurn = 0.001f;
// Pictures from this size on are copied in bands on the pool; below it waking the pool costs
// more than the copy. Bands are whole tiles of the transposed copy.
constexpr size_t kPooledPictureBytes = size_t(256) << 10;
// A picture of 512 rows of 512 bytes is 262144 bytes and just reaches the limit above, so it is
// shown in bands of 128 rows.
constexpr int kRowsPerBand = 128;

// Zeroes the rows of a source image.
template <class T, class U>
void ZeroRows(CImg<T, U>& image) {
    // Only the pixels of each row are cleared, through its row pointer; bytes between the width
    // and the stride keep their values.
    for (int32_t r = 0; r < image.height; ++r)
        std::memset(image.rows[r], 0, static_cast<size_t>(image.width) * sizeof(T));
}

}  // namespace

// Decides whether a slice fits the picture. Untransposed, a row may be shorter than the picture's
// byte row, but `check` must equal the picture's height. Transposed, rowLength must equal the
// height, because source columns become picture rows, and `check` may be at most the byte row.
// Type 2 also needs the 16-bit source image; types other than 1 and 2 are refused.
bool ImageWindowModel::TakesSlice(const void* data, int rowLength, int check, int rowCount,
                                  int type, int transpose) {
    const SIZE size = dib.GetDimensions(false);
    const int32_t rowBytes = static_cast<int32_t>(dib.GetBytesPerLine());
    // This comes before the tests, so the overlay is reset even when the slice is then refused.
    ResetOverlay();
    if (rowBytes == 0 || size.cy == 0 || !dib.GetBits() || !data || rowLength < 1 || rowCount < 0)
        return false;
    if (transpose ? (rowBytes < check || rowLength != size.cy)
                  : (rowBytes < rowLength || check != size.cy))
        return false;
    // Refused before anything is blanked: a slice the window cannot hold leaves the picture as it was.
    return type == 2 ? pImg16 && pImg16->rows != nullptr : type == 1;
}

// Takes a slice and renders it with the given window. Type 1 is shown by the Begin, Show and End
// steps below; type 2 is copied into the 16-bit source image and mapped through a table into the
// picture. Returns 0 when the slice is refused or the table cannot be allocated in the one-pass
// branch.
int ImageWindowModel::SetSliceData(const void* data, int rowLength, int check, int rowCount,
                                   int type, uint16_t low, uint16_t high, int transpose,
                                   uint8_t gamma) {
    if (type == 1) {
        if (!BeginEightBitSlice(static_cast<const uint8_t*>(data), rowLength, check, rowCount, low,
                                high, transpose, gamma))
            return 0;
        const int32_t rows = dib.GetDimensions(false).cy;
        const size_t bytes = size_t(rows) * dib.GetBytesPerLine();
        // Below the size limit one band holds all rows. The bands share eightBitSlice_, which they
        // only read, and each writes its own rows, so they need no lock.
        BandPool::Shared().Run(rows, bytes >= kPooledPictureBytes ? kRowsPerBand : rows,
                               [this](int first, int last) { ShowEightBitRows(first, last); });
        EndEightBitSlice(rows);
        return 1;
    }
    if (!TakesSlice(data, rowLength, check, rowCount, type, transpose)) return 0;
    const SIZE size = dib.GetDimensions(false);
    const int32_t rowBytes = static_cast<int32_t>(dib.GetBytesPerLine());
    uint8_t* bits = dib.GetBits();

    // The picture and the source image start blank; what the slice and its rendering overwrite
    // whole needs no clearing first.
    const int32_t covered = transpose ? rowCount : rowLength;
    // Transposing turns the source's row count into columns and its row length, equal to size.cy
    // by now, into rows, so both cases are compared with the source image in its own orientation.
    const bool sourceCovered =
        covered >= pImg16->width && (transpose ? size.cy : rowCount) >= pImg16->height;
    // One pass also needs one byte per pixel and no padding: 510 pixels in rows of 512 bytes take
    // the general way, where clearing the whole picture also blanks the padding.
    const bool bitsCovered = sourceCovered && rowBytes == size.cx && pImg16->width >= size.cx &&
                             pImg16->height >= size.cy;
    if (!bitsCovered) std::memset(bits, 0, static_cast<size_t>(rowBytes) * size.cy);
    if (!sourceCovered) ZeroRows(*pImg16);
    wWindowLow = low;
    wWindowHigh = high;
    bGammaPercent = gamma;

    if (bitsCovered) {
        // The slice fills the source image and the picture: it is copied and rendered in one pass,
        // as SetDisplayWindow would render it.
        std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[kWindowTable16]);
        // Nothing has been cleared on this branch, since bitsCovered includes sourceCovered, so a
        // failed allocation leaves the old pixels in place.
        if (!table) return 0;
        BuildWindowTable16(table.get(), low, high, gamma, LinearRounding::Truncate);
        Image16& image = *pImg16;
        const auto* source = static_cast<const uint16_t*>(data);
        const uint8_t* map = table.get();
        if (transpose) {
            // The callback maps columns k0 to k1 of row j right after they were copied. The
            // picture's own size is a sufficient bound here, because bitsCovered has shown that
            // the slice and the source image are at least that large.
            CopyTransposed(source, static_cast<size_t>(rowLength), image.rows[0],
                           image.stride / sizeof(uint16_t), size.cy, size.cx, 1,
                           [&image, bits, rowBytes, map](int j, int k0, int k1) {
                               MapThroughTable(image.rows[j] + k0,
                                               bits + static_cast<size_t>(j) * rowBytes + k0,
                                               k1 - k0, map);
                           });
        } else {
            for (int32_t r = 0; r < size.cy; ++r) {
                const uint16_t* in = source + static_cast<size_t>(r) * rowLength;
                std::memcpy(image.rows[r], in, static_cast<size_t>(size.cx) * sizeof(uint16_t));
                MapThroughTable(in, bits + static_cast<size_t>(r) * rowBytes, size.cx, map);
            }
        }
        bShowingSaved = 0;
        return 1;
    }

    Image16& image = *pImg16;
    const auto* source = static_cast<const uint16_t*>(data);
    // The stride is in bytes, while the copy counts 16-bit pixels.
    const size_t pitch = image.stride / sizeof(uint16_t);
    if (transpose) {
        // The copy is cut to the smaller of slice and source image. The rows stay within the slice
        // too, since TakesSlice made rowLength equal to size.cy.
        const int32_t rows = std::min(size.cy, image.height);
        const int32_t columns = std::min(rowCount, image.width);
        CopyTransposed(source, static_cast<size_t>(rowLength), image.rows[0], pitch, rows, columns,
                       1);
    } else {
        const int32_t rows = std::min(rowCount, image.height);
        const size_t rowPixels = static_cast<size_t>(std::min(rowLength, image.width));
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(image.rows[r], source + static_cast<size_t>(r) * rowLength,
                        rowPixels * sizeof(uint16_t));
    }
    // The picture is rendered from the source image just filled, without a turn.
    SetDisplayWindow(low, high, gamma, 0);
    return 1;
}

// Prepares eightBitSlice_ for the rows to come: ShowEightBitRows reads it and EndEightBitSlice
// clears it, so the source data must stay valid until then. Returns 0, with the window limits
// unchanged, when the slice is refused.
int ImageWindowModel::BeginEightBitSlice(const uint8_t* data, int rowLength, int check,
                                         int rowCount, uint16_t low, uint16_t high, int transpose,
                                         uint8_t gamma) {
    if (!TakesSlice(data, rowLength, check, rowCount, 1, transpose)) return 0;
    const SIZE size = dib.GetDimensions(false);
    const size_t rowBytes = dib.GetBytesPerLine();
    // An 8-bit slice has no 16-bit values, so those of an earlier slice must not stay behind.
    if (pImg16) ZeroRows(*pImg16);
    wWindowLow = low;
    wWindowHigh = high;
    bGammaPercent = gamma;
    EightBitSlice& slice = eightBitSlice_;
    slice = EightBitSlice{};
    slice.source = data;
    slice.bits = dib.GetBits();
    slice.rowBytes = rowBytes;
    slice.pictureRows = size.cy;
    slice.rowLength = rowLength;
    slice.transpose = transpose;
    slice.samples = bRgb ? 3 : 1;
    slice.kept = pImg8 && pImg8->rows ? pImg8.get() : nullptr;
    // Beside a 16-bit source image the 8-bit one is only overwritten, never blanked.
    slice.blankKept = slice.kept != nullptr && pImg16 == nullptr;
    if (transpose) {
        // Only whole pixels that fit in a byte row count: 1024 bytes hold 341 RGB pixels. With no
        // source rows there are no columns, filledRows becomes 0 and the whole picture is blanked.
        slice.columns = std::min({rowCount, int32_t(size.cx), int32_t(rowBytes) / slice.samples});
        slice.written = size_t(std::max(slice.columns, 0)) * size_t(slice.samples);
        slice.filledRows = slice.columns > 0 ? size.cy : 0;
    } else {
        // Here rowLength counts bytes, already limited to rowBytes by TakesSlice; in the
        // transposed case it counts pixels.
        slice.written = size_t(rowLength);
        slice.filledRows = std::min(rowCount, size.cy);
    }
    if (slice.kept) {
        slice.keptBytes = std::min(rowBytes, size_t(slice.kept->stride));
        slice.keptRows = std::min(size.cy, slice.kept->height);
    }
    return 1;
}

// Completes picture rows from `first` up to but not including `last`. Separate ranges may run at
// the same time, because a call writes only its own rows of the picture and of the source image.
void ImageWindowModel::ShowEightBitRows(int first, int last) {
    const EightBitSlice& slice = eightBitSlice_;
    const size_t rowBytes = slice.rowBytes;
    uint8_t* bits = slice.bits;
    const int b = slice.samples;
    last = std::min(last, slice.pictureRows);
    // Picture row r is complete: its blank tail, then its copy into the source image while both
    // are still in cache.
    auto finishRow = [&](int32_t r, bool filled) {
        uint8_t* out = bits + size_t(r) * rowBytes;
        // A row the slice does not reach has nothing written, so it is blanked from its first
        // byte.
        const size_t from = filled ? slice.written : 0;
        if (from < rowBytes) std::memset(out + from, 0, rowBytes - from);
        if (r >= slice.keptRows) return;
        uint8_t* kept = slice.kept->rows[r];
        std::memcpy(kept, out, slice.keptBytes);
        if (slice.blankKept && size_t(slice.kept->width) > slice.keptBytes)
            std::memset(kept + slice.keptBytes, 0, size_t(slice.kept->width) - slice.keptBytes);
    };
    const int32_t end = std::min(last, slice.filledRows);
    if (slice.transpose && first < end) {
        // Picture row r is source column r, so a band starts `first` pixels into the source: row
        // 128 of an RGB slice begins at byte 384. The source pitch is scaled by the samples for
        // the same reason.
        CopyTransposed(slice.source + size_t(first) * size_t(b),
                       size_t(slice.rowLength) * size_t(b), bits + size_t(first) * rowBytes,
                       rowBytes, end - first, slice.columns, b, [&](int j, int, int k1) {
                           // A row arrives in pieces; only the piece that ends at the last column
                           // completes it, and finishing earlier would copy a partly written row.
                           if (k1 == slice.columns) finishRow(first + j, true);
                       });
    } else {
        // A slice made in the picture's own rows is there already.
        const bool inPicture = slice.source == bits;
        for (int32_t r = first; r < end; ++r) {
            if (!inPicture)
                std::memcpy(bits + size_t(r) * rowBytes,
                            slice.source + size_t(r) * size_t(slice.rowLength),
                            size_t(slice.rowLength));
            finishRow(r, true);
        }
    }
    // Rows past the slice are blanked: with 200 filled rows, the band 128 to 256 copies rows 128
    // to 199 and blanks 200 to 255.
    for (int32_t r = std::max(first, end); r < last; ++r) finishRow(r, false);
}

// Lets a caller build an untransposed slice directly in the picture. When the returned pointer is
// then passed as the slice's data, ShowEightBitRows sees that source and picture are the same and
// skips the copy. Null means the caller needs a buffer of its own.
uint8_t* ImageWindowModel::PictureRowsFor(int rowLength, int rowCount) {
    // Rows of exactly the picture's length land where the copy would have put them, with no
    // blank tail after them.
    if (rowLength < 1 || rowCount != dib.GetDimensions(false).cy ||
        size_t(rowLength) != dib.GetBytesPerLine())
        return nullptr;
    return dib.GetBits();
}

// Ends what BeginEightBitSlice started. Rows from shownRows on are completed here, so a caller may
// stop early; when all were shown this does nothing more to the picture.
void ImageWindowModel::EndEightBitSlice(int shownRows) {
    const EightBitSlice& slice = eightBitSlice_;
    ShowEightBitRows(shownRows, slice.pictureRows);
    // Rows of the source image below the picture's.
    if (slice.blankKept)
        for (int32_t r = slice.keptRows; r < slice.kept->height; ++r)
            std::memset(slice.kept->rows[r], 0, size_t(slice.kept->width));
    // Drops the pointers to the caller's data and the images.
    eightBitSlice_ = EightBitSlice{};
}

// Renders the picture again from the stored source image, preferring the 16-bit one, and then
// turns it if asked. The source is left unturned, so the turns of repeated calls do not add up.
// Each return of 0 comes before the window limits are stored.
int ImageWindowModel::SetDisplayWindow(uint16_t low, uint16_t high, uint8_t gamma, float angle) {
    const SIZE size = dib.GetDimensions(false);
    const int32_t rowBytes = static_cast<int32_t>(dib.GetBytesPerLine());
    uint8_t* bits = dib.GetBits();
    const bool has16 = pImg16 && pImg16->rows;
    const bool has8 = pImg8 && pImg8->rows;
    if (size.cy < 1 || rowBytes < 1 || !bits || (!has16 && !has8)) return 0;
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[kWindowTable16]);
    if (!table) return 0;
    wWindowLow = low;
    wWindowHigh = high;
    bGammaPercent = gamma;

    const int samples = !has16 && bRgb ? 3 : 1;
    if (has16) {
        BuildWindowTable16(table.get(), low, high, gamma, LinearRounding::Truncate);
        const int32_t rows = std::min(size.cy, pImg16->height);
        // One picture byte is written per 16-bit pixel, so the byte row is a valid bound for a
        // pixel count.
        const int32_t count = std::min({size.cx, pImg16->width, rowBytes});
        for (int32_t r = 0; r < rows; ++r)
            MapThroughTable(pImg16->rows[r], bits + static_cast<size_t>(r) * rowBytes, count,
                            table.get());
    } else {
        // Only RGB pictures with a window inside 0 to 255 are stretched, with a fixed gamma of 50
        // instead of the argument; other 8-bit pictures are copied unchanged.
        const bool stretch = bRgb && low < high && high <= 255;
        if (stretch) BuildWindowTable16(table.get(), low, high, 50, LinearRounding::Nearest);
        const int32_t rows = std::min(size.cy, pImg8->height);
        const int32_t count = std::min({size.cx * samples, pImg8->width, rowBytes});
        for (int32_t r = 0; r < rows; ++r) {
            uint8_t* out = bits + static_cast<size_t>(r) * rowBytes;
            if (stretch)
                MapThroughTable(pImg8->rows[r], out, count, table.get());
            else
                std::memcpy(out, pImg8->rows[r], static_cast<size_t>(count));
        }
    }

    if (std::abs(angle) > kSmallestTurn) {
        // The bits are turned as the source rows lie: row 0 is the picture's bottom row.
        Image8 view;
        // The view works directly on the picture's memory, and its width counts samples, three per
        // RGB pixel.
        if (view.Attach(bits, {size.cx * samples, size.cy}, 4, nullptr, 0)) {
            // The ratio corrects for pixels that are not square: sizes 0.5 and 1.0 give 2. A first
            // size near zero would make the division useless, so 1 is taken.
            const float aspect = fPixelSize[0] > 1e-6f ? fPixelSize[1] / fPixelSize[0] : 1.0f;
            view.Rotate(angle, samples == 1 ? 1 : 0, static_cast<unsigned char>(samples), aspect,
                        false, nullptr, false);
        }
    }
    bShowingSaved = 0;
    return 1;
}

// Smooths the rendered picture in place, each pass working on the result of the one before. The
// source images are not touched, so rendering again starts from unfiltered values, while a second
// call without rendering filters further.
bool ImageWindowModel::ApplyDisplayFilter() {
    const SIZE size = dib.GetDimensions(false);
    uint8_t* bits = dib.GetBits();
    if (bChannelsLoaded || bRgb || size.cx < 1 || size.cy < 1 || !bits) return false;
    // Over the picture's own width: the padding bytes of each row must not reach the last column.
    Image8 view;
    if (!view.Attach(bits, size, 4, nullptr, 0)) return false;
    for (int32_t pass = 0; pass < iFilterPasses; ++pass) view.Smooth(iFilterType, iFilterSize);
    return true;
}
