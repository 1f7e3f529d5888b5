#include <QImage>
#include <QPainter>

#include "display/engine/CDib.h"

namespace {

// The colour table as Qt colours, padded with black so that every byte value has an entry.
QList<QRgb> QtColorTable(const RGBQUAD* table, int32_t count, int32_t size) {
    QList<QRgb> colors(size, qRgb(0, 0, 0));
    for (int32_t i = 0; i < std::min(count, size); ++i)
        colors[i] = qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
    return colors;
}

// 4-bit pixels have no Qt format: they are spread to one byte each.
QImage Unpack4Bit(const uint8_t* bits, int32_t width, int32_t height, uint32_t stride) {
    QImage image(width, height, QImage::Format_Indexed8);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* src = bits + static_cast<size_t>(r) * stride;
        uchar* dst = image.scanLine(r);
        for (int32_t x = 0; x < width; ++x) dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
    }
    return image;
}

// A view of the pixel rows in memory order (the bottom picture row first), without a copy where
// Qt has a format for the DIB layout.
QImage RowsAsImage(const BITMAPINFOHEADER& h, const uint8_t* bits, uint32_t stride, const RGBQUAD* table,
                   int32_t colors) {
    switch (h.biBitCount) {
        case 1: {
            QImage image(bits, h.biWidth, h.biHeight, stride, QImage::Format_Mono);
            image.setColorTable(QtColorTable(table, colors, 2));
            return image;
        }
        case 4: {
            QImage image = Unpack4Bit(bits, h.biWidth, h.biHeight, stride);
            image.setColorTable(QtColorTable(table, colors, 16));
            return image;
        }
        case 8: {
            QImage image(bits, h.biWidth, h.biHeight, stride, QImage::Format_Indexed8);
            image.setColorTable(QtColorTable(table, colors, 256));
            return image;
        }
        case 16: return QImage(bits, h.biWidth, h.biHeight, stride, QImage::Format_RGB555);
        case 24: return QImage(bits, h.biWidth, h.biHeight, stride, QImage::Format_BGR888);
        case 32: return QImage(bits, h.biWidth, h.biHeight, stride, QImage::Format_RGB32);
        default: return {};
    }
}

}  // namespace

int CDib::Draw(QPainter& dc, POINT destPos, SIZE destSize, POINT srcPos, SIZE srcSize) const {
    const BITMAPINFOHEADER* h = GetHeader();
    if (!h || bits.empty()) return 0;
    if (h->biBitCount <= 8 && !GetColorTable()) return 0;
    const QImage rows = RowsAsImage(*h, bits.data(), GetBytesPerLine(), GetColorTable(), nColors);
    if (rows.isNull()) return 0;
    if (srcSize.cx == 0) srcSize.cx = h->biWidth;
    if (srcSize.cy == 0) srcSize.cy = h->biHeight;
    dc.save();
    // Averaging when the picture shrinks, whole pixels when it grows.
    const bool shrinking = std::abs(destSize.cx) < srcSize.cx || std::abs(destSize.cy) < srcSize.cy;
    dc.setRenderHint(QPainter::SmoothPixmapTransform, shrinking);
    // The rows lie bottom-up: draw them upside down into the destination.
    dc.translate(destPos.x, destPos.y + destSize.cy);
    dc.scale(1, -1);
    dc.drawImage(QRectF(0, 0, destSize.cx, destSize.cy), rows, QRectF(srcPos.x, srcPos.y, srcSize.cx, srcSize.cy));
    dc.restore();
    return 1;
}
