#pragma once
// Shrinking a bitmap's rectangle in one pass: every target pixel is the average colour of the
// source area it covers (pixels it covers in part count by their share), summed while the rows
// are converted, so no full-size copy of the rectangle is ever made.
#include <QImage>
#include <QRect>

#include "display/dib_pixels.h"

// The tallest source the one pass takes: its column sums live in 21-bit lanes.
constexpr int kShrinkMaxSourceRows = 8223;

// The source rectangle (stored rows, row 0 the bottom) as an upright 32-bit picture of
// `picture`'s size, which is no larger than the rectangle along either axis. The caller's picture
// is filled in place, so that one kept from the last drawing at this size costs no allocation.
void ShrinkInto(int bitCount, const uint8_t* bits, uint32_t stride, const IndexColors& colors,
                const QRect& source, QImage& picture);
