#pragma once
// One ball: the blob around a seed in an 8-bit image whose background is 0, bounded by the first
// pair of empty rows and of empty columns of the window around the seed, its centroid and its
// pixel count. Every pixel of the blob's box that is counted is erased, so a scan of the image
// never comes back to it.
#include "platform/win_types.h"
#include "scantools/engine/ball_types.h"

// Result: the accepted blob's pixel count; 0 when no blob was accepted (centre (0, 0)); -1 when
// the image is empty, the seed lies outside the window or on a 0 pixel, or memory failed.
// `origin` and `size` (optional) give the window, else the whole image; a window past the image
// is shortened to one pixel less than would fit. `maximum` not above `minimum` becomes 3 x
// minimum. With `checkCount` the count must lie strictly between the limits, and a box whose
// shorter side is below `minAspectPercent` (1 .. 100) of its longer side is refused; without it
// any count from 1 is accepted. `rejected` (optional) starts at -1 and receives a count outside
// the limits (every count without the check). `weighted`: centroid weighted by the pixel values;
// else unweighted, where a 0 pixel inside the box with at least three of its four neighbours set
// counts as part of the ball.
int FindBallBlob(BallImage& image, float& x, float& y, POINT seed, int minimum, int maximum,
                 const POINT* origin, const SIZE* size, int minAspectPercent, int* rejected,
                 bool checkCount, bool weighted);
