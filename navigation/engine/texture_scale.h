#pragma once
// Resizing a slice picture of red, green, blue bytes to its texture size, with the box filter
// the GL utility library's image scaling uses: each output pixel averages the source area under
// it (one source pixel along an axis where the picture grows), and boxes running over an edge
// wrap to the opposite one. Separable and in fixed point, so three megapixel slices are ready
// within a frame (a large one in two halves at once); the results stay within one level of the
// library's.
#include <cstdint>

// Rows run back to back, three bytes a pixel, no padding.
void ScaleRgbImage(const uint8_t* source, int width, int height, uint8_t* destination,
                   int newWidth, int newHeight);
