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

// The target's current pixels where they can be read; other targets (a widget being painted)
// start transparent, so that what is on the screen shows through where nothing is drawn. Either
// way the bitmap has the pixels of the screen, not of the widget's units, so that a scaled screen
// gets sharp lines and text.
QImage StartingPicture(const QPainter& target) {
    const QPaintDevice* device = target.device();
    QImage start;
    if (device->devType() == QInternal::Image)
        start = static_cast<const QImage*>(device)->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else if (device->devType() == QInternal::Pixmap)
        start = static_cast<const QPixmap*>(device)->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (start.isNull()) {
        // A widget's painter draws into the backing store (or whatever a rendering redirects it
        // to), which knows the screen's pixel ratio.
        const qreal ratio = target.paintEngine()->paintDevice()->devicePixelRatio();
        start = QImage(QSize(device->width(), device->height()) * ratio, QImage::Format_ARGB32_Premultiplied);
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
    MessageBox(nullptr, QStringLiteral("write BMP error"), QStringLiteral("Tarvel"), MB_OK | MB_ICONEXCLAMATION);
    return 0;
}
