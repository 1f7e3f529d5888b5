/*
 * Works out where a profile line and the edges of its band fall in a client rectangle, as
 * coordinates only. Both image points are mapped to the client first, and everything after that is
 * in client pixels. Each band edge is the mapped line shifted along its normal and then clipped,
 * so the result may hold none, one or two of them.
 */
#include "display/engine/CROILine.h"

#include <cmath>

#include "display/engine/matrix_mapping.h"

namespace {

bool StrictlyInside(double x, double y, const RECT& r) {
    return r.left < x && x < r.right && r.top < y && y < r.bottom;
}

POINT Rounded(double x, double y) {
    return {static_cast<int32_t>(x + 0.5), static_cast<int32_t>(y + 0.5)};
}

}  // namespace

CROILine::CROILine(SIZE imageSize, POINT start, POINT end, int32_t value, float pixelSizeX,
                   float pixelSizeY)
    : szImage(imageSize),
      fPixelSizeX(pixelSizeX),
      fPixelSizeY(pixelSizeY),
      ptStart(start),
      ptEnd(end),
      iValue(value) {}

ROILineLayout CROILine::Layout(const RECT& client, int bandWidth) const {
    ROILineLayout layout;
    POINT start{}, end{};
    if (!MatrixToClient(&ptStart, &start, &client, &szImage) ||
        !MatrixToClient(&ptEnd, &end, &client, &szImage))
        return layout;
    layout.valid = true;
    layout.line = {start, end};
    if (bandWidth <= 0) return layout;
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    const int steps = static_cast<int>(length);
    // Too short to give the band a useful direction, and a zero length would divide by zero below.
    if (steps < 2) return layout;
    const double ux = dx / length, uy = dy / length;
    const double clientWidth = client.right - client.left,
                 clientHeight = client.bottom - client.top;
    // Turns the band width from image pixels into client pixels: 3 on an image 100 wide in a
    // client 200 wide gives 6.
    const double e = fPixelSizeY >= fPixelSizeX ? bandWidth * (clientWidth / szImage.cx)
                                                : bandWidth * (clientHeight / szImage.cy);
    for (int k : {-1, 1}) {
        // (-uy, ux) is the unit normal, so a horizontal line is shifted straight up and down.
        double sx = start.x + k * e * -uy, sy = start.y + k * e * ux;
        double ex = sx + steps * ux, ey = sy + steps * uy;
        // Clip to the client area by walking each end inward along the line.
        bool startInside = StrictlyInside(sx, sy, client);
        for (int i = 0; i < steps && !startInside; ++i) {
            sx += ux, sy += uy;
            startInside = StrictlyInside(sx, sy, client);
        }
        bool endInside = StrictlyInside(ex, ey, client);
        for (int i = 0; i < steps && !endInside; ++i) {
            ex -= ux, ey -= uy;
            endInside = StrictlyInside(ex, ey, client);
        }
        // An edge that met no inside point within its steps is dropped.
        if (startInside && endInside) layout.band.push_back({Rounded(sx, sy), Rounded(ex, ey)});
    }
    return layout;
}
