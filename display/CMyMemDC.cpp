#include "display/CMyMemDC.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <cstring>
#include <new>

#include "formats/bmp_file.h"
#include "platform/dialog_codes.h"
#include "platform/qt/UserDialogs.h"

namespace {

// What a widget shows as its paint handler draws: the pixels under it in the image its painter
// really draws into (the window's backing store, or the picture a grab renders into), which has
// the screen's pixel ratio. Null where the painter does not map the widget onto whole pixels of
// an image at that ratio.
QImage PixelsUnderWidget(const QPainter& target, qreal ratio) {
    const QPaintDevice* drawnInto = target.paintEngine()->paintDevice();
    if (drawnInto->devType() != QInternal::Image || !target.worldTransform().isInvertible())
        return {};
    // The painter's mapping without the drawing's own transform: the widget's place and scale.
    const QTransform place = target.worldTransform().inverted() * target.deviceTransform();
    const QPoint origin(qRound(place.dx()), qRound(place.dy()));
    if (place.type() > QTransform::TxScale || !qFuzzyCompare(place.m11(), ratio) ||
        !qFuzzyCompare(place.m22(), ratio) || QPointF(origin) != QPointF(place.dx(), place.dy()))
        return {};
    const QPaintDevice* widget = target.device();
    const QSize size = QSize(widget->width(), widget->height()) * ratio;
    QImage under = static_cast<const QImage*>(drawnInto)->copy(QRect(origin, size));
    under = under.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    under.setDevicePixelRatio(ratio);
    return under;
}

// The target's current pixels, so that drawing starts from what is on the screen (inverting
// drawing inverts it). A widget whose pixels cannot be read starts transparent, so that at least
// ordinary drawing shows what is under it. The bitmap has the pixels of the screen, not of the
// widget's units, so that a scaled screen gets sharp lines and text.
QImage StartingPicture(const QPainter& target) {
    const QPaintDevice* device = target.device();
    if (device->devType() == QInternal::Image)
        return static_cast<const QImage*>(device)->convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    if (device->devType() == QInternal::Pixmap)
        return static_cast<const QPixmap*>(device)->toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    const qreal ratio = target.paintEngine()->paintDevice()->devicePixelRatio();
    QImage start = PixelsUnderWidget(target, ratio);
    if (start.isNull()) {
        start = QImage(QSize(device->width(), device->height()) * ratio,
                       QImage::Format_ARGB32_Premultiplied);
        start.setDevicePixelRatio(ratio);
        start.fill(Qt::transparent);
    }
    return start;
}

}  // namespace

CMyMemDC::CMyMemDC(QPainter* target) : target_(target) {
    if (!target_ || !target_->device()) return;
    const QPaintDevice* device = target_->device();
    if (device->devType() == QInternal::Printer) return;
    bitmap_ = StartingPicture(*target_);
    memory_ = std::make_unique<QPainter>(&bitmap_);
    memory_->setWorldTransform(target_->worldTransform());
    bIsMemory = 1;
}

CMyMemDC::~CMyMemDC() {
    if (!bIsMemory) return;
    memory_->end();
    target_->save();
    target_->resetTransform();
    target_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    target_->drawImage(0, 0, bitmap_);
    target_->restore();
}

std::unique_ptr<uint8_t[]> CMyMemDC::GetDibBits(BITMAPINFOHEADER* header) {
    if (!bIsMemory || !header) return nullptr;
    const int32_t width = bitmap_.width(), height = bitmap_.height();
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
    *header = BITMAPINFOHEADER{};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biXPelsPerMeter = 1;
    header->biYPelsPerMeter = 1;
    header->biSizeImage = row * static_cast<uint32_t>(height);
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[header->biSizeImage]());
    if (!bits) return nullptr;
    // Bottom-up: the last picture row is the first DIB row; each pixel keeps blue, green, red.
    for (int32_t i = 0; i < height; ++i) {
        const uchar* src = bitmap_.constScanLine(height - 1 - i);
        uint8_t* dst = bits.get() + static_cast<size_t>(i) * row;
        for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
    }
    return bits;
}

int CMyMemDC::SaveBitmapBmp(const char* path) {
    BITMAPINFOHEADER header{};
    const std::unique_ptr<uint8_t[]> bits = GetDibBits(&header);
    if (!bits) return 0;
    int error = 0;
    if (WriteBmp(path, bits.get(), &header, nullptr, &error, 0, 0, 0)) return 1;
    // Whatever failed, the person learns that the picture was not saved.
    MessageBox(nullptr, QStringLiteral("write BMP error"), QStringLiteral("Tarvel"),
               MB_OK | MB_ICONEXCLAMATION);
    return 0;
}
