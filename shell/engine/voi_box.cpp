/*
 * Converts a VOI box between volume coordinates and the three window rectangles, and words boxes,
 * ROIs and profile lengths as text. Each rectangle shows two of the three axes, so x lies in t and
 * c, y in t and s, and z in c and s. CoupleVoiRects makes the two copies agree again after one
 * window changed; SignsAround and VoiStatusText read one copy and rely on that agreement.
 */
#include "shell/engine/voi_box.h"

#include <cstdio>

void CoupleVoiRects(int32_t changed, int32_t D, VoiRects& r) {
    switch (changed) {
    case 0:
        r.c.left = r.t.left;
        r.c.right = r.t.right;
        r.s.top = r.t.top;
        r.s.bottom = r.t.bottom;
        break;
    case 1:
        r.t.left = r.c.left;
        r.t.right = r.c.right;
        // Subtracting from D mirrors z, so the ends swap and bottom gives left. With D = 100,
        // coronal rows 20 to 70 become sagittal columns 30 to 80.
        r.s.left = D - r.c.bottom;
        r.s.right = D - r.c.top;
        break;
    case 2:
        r.t.top = r.s.top;
        r.t.bottom = r.s.bottom;
        r.c.top = D - r.s.right;
        r.c.bottom = D - r.s.left;
        break;
    default:
        break;
    }
}

VoiSigns SignsAround(bool showVoi, int32_t x, int32_t y, int32_t z, int32_t H, const VoiRects& r) {
    VoiSigns signs;
    if (!showVoi) return signs;
    signs.t = z > r.s.left && z < r.s.right ? 1 : -1;
    // The extra 1 maps a pixel row to its y. With H = 100, top 20 and bottom 60, y must lie from
    // 40 to 78; a point on either limit counts as outside.
    signs.c = y > H - r.t.bottom - 1 && y < H - r.t.top - 1 ? 1 : -1;
    signs.s = x > r.t.left && x < r.t.right ? 1 : -1;
    return signs;
}

VoiRects VoiRectsFromBox(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1,
                         int32_t H, int32_t D) {
    VoiRects r;
    // For y0 < y1 this top comes out greater than its bottom, unlike in s. With H = 100, y0 = 10
    // and y1 = 30, t has top 90 and bottom 70, while s has 70 and 90.
    r.t = RECT{x0, H - y0, x1, H - y1};
    r.c = RECT{x0, D - z1, x1, D - z0};
    r.s = RECT{z0, H - y1, z1, H - y0};
    return r;
}

std::string VoiStatusText(int32_t type, int32_t W, int32_t H, int32_t D, int32_t sagittalHeight,
                          const VoiRects& r, const int32_t resize[3]) {
    if (W <= 0 || H <= 0 || D <= 0 || r.t.right <= r.t.left) return {};
    int32_t x0 = r.t.left, w = r.t.right - r.t.left;
    int32_t y0 = H - r.t.bottom, h = r.t.bottom - r.t.top;
    int32_t z0 = D - r.c.bottom, d = r.c.bottom - r.c.top;
    // The window of the given type supplies both of its own axes; the third comes from another
    // rectangle. The coronal z was already taken from c above.
    if (type == 1) {
        x0 = r.c.left;
        w = r.c.right - r.c.left;
    } else if (type == 2) {
        y0 = sagittalHeight - r.s.bottom;
        h = r.s.bottom - r.s.top;
        z0 = r.s.left;
        d = r.s.right - r.s.left;
    }
    if (w <= 0 || h <= 0 || d <= 0) return {};
    char text[128];
    std::snprintf(text, sizeof text, "VOI (%dx%dx%d)@(%d,%d,%d)", w * resize[0], h * resize[1],
                  d * resize[2], x0 * resize[0], y0 * resize[1], z0 * resize[2]);
    return text;
}

std::string RoiStatusText(const RECT& roi, int32_t imageHeight) {
    char text[96];
    std::snprintf(text, sizeof text, "ROI (%dx%d)@(%d,%d)", roi.right - roi.left,
                  roi.bottom - roi.top, roi.left, imageHeight - roi.bottom);
    return text;
}

std::string ProfileLengthText(int32_t n, float p) {
    const double length = static_cast<double>(n) * static_cast<double>(p);
    char text[96];
    // The unit follows the pixel size, not the length: 200 pixels of 0.5 read 100000.0nm, and 100
    // pixels of 60 read 6.0mm.
    if (p < 1)
        std::snprintf(text, sizeof text, " %.1fnm (%dpixels)", length * 1000.0, n);
    else if (p < 50)
        std::snprintf(text, sizeof text, " %.1fum (%dpixels)", length, n);
    else
        std::snprintf(text, sizeof text, " %.1fmm (%dpixels)", length / 1000.0, n);
    return text;
}
