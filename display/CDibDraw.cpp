#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/dib_pixels.h"
#include "display/dib_shrink.h"
#include "display/engine/CDib.h"

namespace {

// The source rectangle (rows counted from the bottom, inside the bitmap) as an upright picture:
// the top picture row is the last stored row of the rectangle.
QImage UprightPicture(const BITMAPINFOHEADER& h, const uint8_t* bits, uint32_t stride,
                      const IndexColors& colors, const QRect& source) {
    QImage picture(source.size(), QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    uchar* out = picture.bits();
    const qsizetype outStride = picture.bytesPerLine();
    for (int32_t y = 0; y < source.height(); ++y) {
        const uint8_t* row = bits + static_cast<size_t>(source.bottom() - y) * stride;
        ConvertRow(row, reinterpret_cast<QRgb*>(out + y * outStride), source.left(), source.width(),
                   h.biBitCount, colors);
    }
    return picture;
}

// The part of the source rectangle inside a width x height bitmap, and where it lands in the
// destination, in proportion (negative sizes where the destination mirrors). Rows count from the
// bottom in the source and from the top in the destination. False when nothing is to be drawn.
bool Place(int32_t width, int32_t height, POINT destPos, SIZE destSize, POINT srcPos, SIZE srcSize,
           QRect* source, QRectF* target) {
    if (srcSize.cx <= 0 || srcSize.cy <= 0 || destSize.cx == 0 || destSize.cy == 0) return false;
    const int64_t x0 = std::max<int64_t>(srcPos.x, 0),
                  x1 = std::min<int64_t>(int64_t{srcPos.x} + srcSize.cx, width);
    const int64_t y0 = std::max<int64_t>(srcPos.y, 0),
                  y1 = std::min<int64_t>(int64_t{srcPos.y} + srcSize.cy, height);
    if (x0 >= x1 || y0 >= y1) return false;
    *source = QRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                    static_cast<int>(y1 - y0));
    const double sx = static_cast<double>(destSize.cx) / srcSize.cx,
                 sy = static_cast<double>(destSize.cy) / srcSize.cy;
    *target = QRectF(destPos.x + (x0 - srcPos.x) * sx,
                     destPos.y + (int64_t{srcPos.y} + srcSize.cy - y1) * sy, (x1 - x0) * sx,
                     (y1 - y0) * sy);
    return true;
}

}  // namespace

int CDib::Draw(QPainter& dc, POINT destPos, SIZE destSize, POINT srcPos, SIZE srcSize) const {
    const BITMAPINFOHEADER* h = GetHeader();
    if (!h || bits.empty()) return 0;
    const int bitCount = h->biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return 0;
    if (bitCount <= 8 && !GetColorTable()) return 0;
    // A header changed behind the bitmap's back (a top-down height, a wider row than stored)
    // must not lead the row reads outside the pixels.
    if (h->biWidth <= 0 || h->biHeight <= 0) return 0;
    const uint32_t stride = GetBytesPerLine();
    if (static_cast<uint64_t>(h->biWidth) * bitCount > uint64_t{stride} * 8) return 0;
    if (srcSize.cx == 0) srcSize.cx = h->biWidth;
    if (srcSize.cy == 0) srcSize.cy = h->biHeight;
    QRect source;
    QRectF target;
    if (!Place(h->biWidth, h->biHeight, destPos, destSize, srcPos, srcSize, &source, &target))
        return 1;
    const bool mirrorX = target.width() < 0, mirrorY = target.height() < 0;
    target = target.normalized();

    const IndexColors colors = OpaqueIndexColors(GetColorTable(), bitCount <= 8 ? nColors : 0);
    // Shrinking averages the source pixels that fall on each target pixel (as the halftone
    // stretch does), in one pass over the source; growing repeats whole pixels.
    const QSize shrunk(
        std::min(source.width(), std::max(1, static_cast<int>(std::lround(target.width())))),
        std::min(source.height(), std::max(1, static_cast<int>(std::lround(target.height())))));
    QImage picture;
    if (shrunk == source.size()) {
        picture = UprightPicture(*h, bits.data(), stride, colors, source);
    } else if (source.height() <= kShrinkMaxSourceRows) {
        // A drag shrinks a plane of one size into one rectangle again and again: the picture of
        // the last shrink is filled again, as fresh memory costs a page fault every 4 KiB.
        thread_local QImage lastShrunk;
        if (lastShrunk.size() != shrunk) lastShrunk = QImage(shrunk, QImage::Format_RGB32);
        if (lastShrunk.isNull()) return 0;
        ShrinkInto(bitCount, bits.data(), stride, colors, source, lastShrunk);
        picture = lastShrunk;
    } else {
        picture = UprightPicture(*h, bits.data(), stride, colors, source)
                      .scaled(shrunk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (picture.isNull()) return 0;
    if (mirrorX || mirrorY) picture = picture.mirrored(mirrorX, mirrorY);
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (target.size() == QSizeF(picture.size()))
        dc.drawImage(target.topLeft(), picture);  // 1:1 needs no transform: a plain copy of rows
    else
        dc.drawImage(target, picture);
    dc.restore();
    return 1;
}
