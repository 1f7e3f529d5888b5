// A slice pushed into an image window and its rendering through the display window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "display/engine/ImageWindowModel.h"
#include "display/engine/display_window_table.h"
#include "core/pixel_transpose.h"

namespace {

constexpr float kSmallestTurn = 0.001f;

// Zeroes the rows of a source image.
template <class T, class U>
void ZeroRows(CImg<T, U>& image) {
    for (int32_t r = 0; r < image.height; ++r)
        std::memset(image.rows[r], 0, static_cast<size_t>(image.width) * sizeof(T));
}

}  // namespace

int ImageWindowModel::SetSliceData(const void* data, int rowLength, int check, int rowCount,
                                   int type, uint16_t low, uint16_t high, int transpose,
                                   uint8_t gamma) {
    const SIZE size = dib.GetDimensions(false);
    const int32_t rowBytes = static_cast<int32_t>(dib.GetBytesPerLine());
    uint8_t* bits = dib.GetBits();
    ResetOverlay();
    if (rowBytes == 0 || size.cy == 0 || !bits || !data || rowLength < 1 || rowCount < 0) return 0;
    if (transpose ? (rowBytes < check || rowLength != size.cy)
                  : (rowBytes < rowLength || check != size.cy))
        return 0;
    // Refused before anything is blanked: a slice the window cannot hold leaves the picture as it was.
    if (type == 2 ? !pImg16 || pImg16->rows == nullptr : type != 1) return 0;

    // The picture and the source image start blank; what the slice and its rendering overwrite
    // whole needs no clearing first.
    const int32_t covered = transpose ? rowCount : rowLength;
    const bool sourceCovered =
        type == 2 && covered >= pImg16->width && (transpose ? size.cy : rowCount) >= pImg16->height;
    const bool bitsCovered = sourceCovered && rowBytes == size.cx && pImg16->width >= size.cx &&
                             pImg16->height >= size.cy;
    if (!bitsCovered) std::memset(bits, 0, static_cast<size_t>(rowBytes) * size.cy);
    if (pImg16) {
        if (!sourceCovered) ZeroRows(*pImg16);
    } else if (pImg8) {
        ZeroRows(*pImg8);
    }
    wWindowLow = low;
    wWindowHigh = high;
    bGammaPercent = gamma;

    if (bitsCovered) {
        // The slice fills the source image and the picture: it is copied and rendered in one pass,
        // as SetDisplayWindow would render it.
        std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[kWindowTable16]);
        if (!table) return 0;
        BuildWindowTable16(table.get(), low, high, gamma, LinearRounding::Truncate);
        Image16& image = *pImg16;
        const auto* source = static_cast<const uint16_t*>(data);
        const uint8_t* map = table.get();
        if (transpose) {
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

    if (type == 2) {
        Image16& image = *pImg16;
        const auto* source = static_cast<const uint16_t*>(data);
        const size_t pitch = image.stride / sizeof(uint16_t);
        if (transpose) {
            const int32_t rows = std::min(size.cy, image.height);
            const int32_t columns = std::min(rowCount, image.width);
            CopyTransposed(source, static_cast<size_t>(rowLength), image.rows[0], pitch, rows,
                           columns, 1);
        } else {
            const int32_t rows = std::min(rowCount, image.height);
            const size_t rowPixels = static_cast<size_t>(std::min(rowLength, image.width));
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(image.rows[r], source + static_cast<size_t>(r) * rowLength,
                            rowPixels * sizeof(uint16_t));
        }
        SetDisplayWindow(low, high, gamma, 0);
        return 1;
    }

    const auto* source = static_cast<const uint8_t*>(data);
    if (transpose) {
        const int b = bRgb ? 3 : 1;
        const int32_t columns = std::min({rowCount, size.cx, rowBytes / b});
        CopyTransposed(source, static_cast<size_t>(rowLength) * b, bits,
                       static_cast<size_t>(rowBytes), size.cy, columns, b);
    } else {
        const int32_t rows = std::min(rowCount, size.cy);
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(bits + static_cast<size_t>(r) * rowBytes,
                        source + static_cast<size_t>(r) * rowLength,
                        static_cast<size_t>(rowLength));
    }
    if (pImg8 && pImg8->rows) {
        const int32_t rows = std::min(size.cy, pImg8->height);
        const size_t copied =
            std::min(static_cast<size_t>(rowBytes), static_cast<size_t>(pImg8->stride));
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(pImg8->rows[r], bits + static_cast<size_t>(r) * rowBytes, copied);
    }
    return 1;
}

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
        const int32_t count = std::min({size.cx, pImg16->width, rowBytes});
        for (int32_t r = 0; r < rows; ++r)
            MapThroughTable(pImg16->rows[r], bits + static_cast<size_t>(r) * rowBytes, count,
                            table.get());
    } else {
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
        if (view.Attach(bits, {size.cx * samples, size.cy}, 4, nullptr, 0)) {
            const float aspect = fPixelSize[0] > 1e-6f ? fPixelSize[1] / fPixelSize[0] : 1.0f;
            view.Rotate(angle, samples == 1 ? 1 : 0, static_cast<unsigned char>(samples), aspect,
                        false, nullptr, false);
        }
    }
    bShowingSaved = 0;
    return 1;
}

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
