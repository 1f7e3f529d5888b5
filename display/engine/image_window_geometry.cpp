// Where the picture lies in the window's client area and how points move between the two.
#include <algorithm>
#include <cmath>

#include "display/engine/ImageWindowModel.h"
#include "display/engine/matrix_mapping.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

}  // namespace

// Scales the image by the smaller of the two client ratios and centres it. A 100 x 100 image with
// square pixels in a 400 x 300 client gets scale min(4, 3) = 3, so it is 300 x 300 at left 50, top
// 0. The result counts from 0, not from the client's own left and top.
void ImageWindowModel::FitRect(const RECT& client, RECT* out, SIZE size) const {
    if (!out) return;
    const int32_t cw = client.right - client.left;
    const int32_t ch = client.bottom - client.top;
    // Pixel sizes at or near zero count as square pixels, which also avoids dividing by them.
    const float aspect =
        fPixelSize[0] > 1e-5f && fPixelSize[1] > 1e-5f ? fPixelSize[0] / fPixelSize[1] : 1.0f;
    const float width = static_cast<float>(size.cx) * aspect;
    const float height = static_cast<float>(size.cy);
    const float scale = std::min(static_cast<float>(cw) / width, static_cast<float>(ch) / height);
    const int32_t dw = static_cast<int32_t>(width * scale);
    const int32_t dh = static_cast<int32_t>(height * scale);
    out->left = std::max((cw - dw) / 2, 0);
    out->top = std::max((ch - dh) / 2, 0);
    out->right = out->left + dw;
    out->bottom = out->top + dh;
}

// Without bKeepAspect the picture fills the whole client area, whatever its proportions.
int ImageWindowModel::GetImageRect(RECT* rect) const {
    const SIZE size = dib.GetDimensions(false);
    if (!rect || size.cx < 1 || size.cy < 1) return 0;
    const RECT client{0, 0, szClient.cx, szClient.cy};
    if (bKeepAspect)
        FitRect(client, rect, size);
    else
        *rect = client;
    return 1;
}

// The drag from points[0] to points[1] in image pixels, with fractions. Matrix rows count upward,
// so a drag down the screen gives a negative dy. Both outputs stay 0 when either point misses the
// image.
int ImageWindowModel::GetImageDelta(float* dx, float* dy, const POINT* points) const {
    if (!dx || !dy) return 0;
    *dx = *dy = 0;
    RECT rect;
    SIZE size;
    if (!points || !GetImageRect(&rect) || !GetImageSize(&size)) return 0;
    POINT start, end;
    float x0, y0, x1, y1;
    if (!ClientToMatrix(&start, &points[0], &rect, &size, &x0, &y0) ||
        !ClientToMatrix(&end, &points[1], &rect, &size, &x1, &y1))
        return 0;
    *dx = x1 - x0;
    *dy = y1 - y0;
    return 1;
}

// The angle about the image centre, counter-clockwise on screen because matrix rows count upward.
// A point off the image returns 0, which is also a real angle.
float ImageWindowModel::GetPointAngle(POINT point, SIZE size, const RECT& rect) const {
    POINT m;
    if (!ClientToMatrix(&m, &point, &rect, &size)) return 0;
    const float y = static_cast<float>(m.y) - static_cast<float>(size.cy - 1) / 2;
    const float x = static_cast<float>(m.x) - static_cast<float>(size.cx - 1) / 2;
    const float angle = std::atan2(y, x) * kDegreesPerRadian;
    // atan2 gives -180 to 180, and negative angles move up a full turn: -90 becomes 270.
    return angle < 0 ? angle + 360 : angle;
}

// The corners are not put in order, so left may exceed right. Handle 1 gives a single point, 6 and
// 7 a rectangle without height, 8 and 9 one without width. An unknown handle leaves out untouched.
int ImageWindowModel::GetHandleRect(RECT* out, POINT origin, int handle) const {
    if (!out) return 0;
    // Each handle moves some edges to the drag origin; the others keep the image corner.
    const int32_t L = origin.x, T = origin.y, x = ptRoiStart.x, y = ptRoiStart.y;
    switch (handle) {
    case 1:
        *out = {x, y, x, y};
        break;
    case 2:
        *out = {x, y, L, T};
        break;
    case 3:
        *out = {L, y, x, T};
        break;
    case 4:
        *out = {x, T, L, y};
        break;
    case 5:
        *out = {L, T, x, y};
        break;
    case 6:
        *out = {x, T, L, T};
        break;
    case 7:
        *out = {L, T, x, T};
        break;
    case 8:
        *out = {L, y, L, T};
        break;
    case 9:
        *out = {L, T, L, y};
        break;
    default:
        return 0;
    }
    return 1;
}
