#pragma once
// A bitmap's stored rows as opaque 0xAARRGGBB words: what CDib::Draw hands to Qt, whole or
// shrunk (dib_shrink.h).
#include <QColor>
#include <array>
#include <cstdint>

#include "platform/win_types.h"

using IndexColors = std::array<QRgb, 256>;

// Every byte value gets an opaque colour; values beyond the table show black.
IndexColors OpaqueIndexColors(const RGBQUAD* table, int32_t count);

// One stored row from column `left` on, `width` pixels, of a 1-, 4-, 8-, 16-, 24- or 32-bit
// bitmap.
void ConvertRow(const uint8_t* src, QRgb* dst, int32_t left, int32_t width, int bitCount,
                const IndexColors& colors);
