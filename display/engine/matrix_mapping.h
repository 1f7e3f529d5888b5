#pragma once
// Mapping between a window's client coordinates and the matrix of the image it shows stretched
// over a client rectangle. Matrix rows count upward from the bottom of the window.
#include "platform/win_types.h"

// 1 when the client point falls on the image: the image pixel painted under it. The optional
// float outputs get the unrounded matrix position of the client pixel's centre. 0 without a
// result when a pointer is missing or the sizes are not positive.
int ClientToMatrix(POINT* matrix, const POINT* client, const RECT* clientRect,
                   const SIZE* imageSize, float* fx = nullptr, float* fy = nullptr);

// 1 with the client point of a matrix point on the image; 0 when a pointer is missing, the
// sizes are not positive or the point lies outside the image.
int MatrixToClient(const POINT* matrix, POINT* client, const RECT* clientRect,
                   const SIZE* imageSize);
