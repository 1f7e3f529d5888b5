#pragma once
// The line of an image window's line profile, between two image points (rows counted from the
// bottom), drawn with the band over which the profile is averaged.
#include <cstdint>
#include <vector>

#include "display/engine/CGeneralROI.h"
#include "platform/win_types.h"

struct LineSegment {
    POINT from;
    POINT to;
};

// What a line ROI draws in a client rectangle: the line, and the band's lines where they fall
// inside the client area.
struct ROILineLayout {
    bool valid = false;  // both ends map onto the client area
    LineSegment line{};
    std::vector<LineSegment> band;
};

class CROILine : public CGeneralROI {
public:
    // Pixel sizes in micrometres.
    CROILine(SIZE imageSize, POINT start, POINT end, int32_t value, float pixelSizeX,
             float pixelSizeY);

    // A solid red line from start to end and, for a positive band width, two green lines that
    // far on either side, on the client rectangle of the window being painted.
    void Draw(QPainter& dc, int bandWidth) const override;
    ROILineLayout Layout(const RECT& client, int bandWidth) const;

    SIZE szImage;
    float fPixelSizeX;
    float fPixelSizeY;
    POINT ptStart;
    POINT ptEnd;
    int32_t iValue;
};
