#pragma once
// The off-screen drawing context of a paint handler: drawing goes to a 32-bit bitmap of the
// target's size that starts as a copy of the target and is copied back in one step when the
// context ends. A printer target is drawn to directly. The bitmap can also be taken as DIB bits
// or saved as a BMP file.
#include <QImage>
#include <cstdint>
#include <memory>

#include "platform/win_types.h"

class QPainter;

class CMyMemDC {
public:
    explicit CMyMemDC(QPainter* target);
    // Copies the bitmap to the target.
    ~CMyMemDC();
    CMyMemDC(const CMyMemDC&) = delete;
    CMyMemDC& operator=(const CMyMemDC&) = delete;

    // Where drawing goes: the bitmap's painter, the printer's own, or null without a target.
    QPainter* GetDC() const { return bIsMemory ? memory_.get() : target_; }
    bool IsMemory() const { return bIsMemory != 0; }

    // The bitmap as 24-bit DIB rows, bottom row first, described by the header it fills; null
    // when the context draws directly.
    std::unique_ptr<uint8_t[]> GetDibBits(BITMAPINFOHEADER* header);
    // Writes the bitmap as a 24-bit BMP file, replacing the file only once it is complete. 1 on
    // success; 0 when the context draws directly, or after the message "write BMP error" when
    // the file cannot be written.
    int SaveBitmapBmp(const char* path);

private:
    QPainter* target_ = nullptr;
    QImage bitmap_;
    std::unique_ptr<QPainter> memory_;
    int32_t bIsMemory = 0;
};
