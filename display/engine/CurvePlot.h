#pragma once
// Everything of the curve window but painting and the mouse events themselves: its fields, the
// frame a paint computes (plot rectangle, ranges after the axis ticks, scales), the value to
// pixel mapping, the hit test, the selection edges and markers, and what each mouse gesture
// does, with the notices it gives the window to post. Tests drive it without a window.
#include <cstdint>
#include <string>
#include <vector>

#include "display/engine/CCurveSet.h"
#include "platform/win_types.h"

// A notification the window posts: "cw_update_minmax", "cw_update_horzrule" or "cw_ask_horzrule".
struct CurveNotice {
    enum Kind { UpdateMinMax, UpdateHorzRule, AskHorzRule };
    Kind kind = UpdateMinMax;
    int32_t wParam = 0;
    int32_t lParam = 0;
};

// One tick of an axis: its pixel position along the axis and its length; major ticks carry a
// label.
struct AxisTick {
    int32_t pos = 0;
    int32_t length = 0;
    bool major = false;
    double value = 0;
};

// What a paint computes before it draws; kept for the mouse handlers.
struct CurvePlotFrame {
    RECT plot{};        // the client rectangle shrunk by the margins
    bool empty = true;  // no curve has a point: only the no-curve text is drawn
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    float xScale = 1, yScale = 1;
    std::vector<AxisTick> xTicks;
    std::vector<AxisTick> yTicks;
    int32_t yDecimals = 0;  // 3, 2, 1 or 0 for "%d"
};

class CurvePlot {
public:
    static constexpr int kMaxMarkers = 32;

    virtual ~CurvePlot() = default;

    // Computes the frame for a client area of width x height and keeps it.
    const CurvePlotFrame& Layout(int32_t width, int32_t height);
    const CurvePlotFrame& Frame() const { return frame_; }

    // Pixel of a value on each axis, by the frame kept.
    int32_t MapX(float x) const;
    int32_t MapY(float y) const;
    // Line of a marker value and the pixel of a selection edge in percent.
    int32_t MarkerLineY(float value) const;
    int32_t EdgeX(int32_t percent) const;
    // The pointer's percentage of the plot's x extent: 0 left of the plot, at most 100.
    int32_t PointerPercent(int32_t x) const;

    // 0 outside the plot or without curves; with both read-out flags v + 1 when a point of a
    // curve lies within 4 pixels (text "Point %d: (%.6f, %.6f)"), -(v + 1) otherwise; 1 without
    // the read-out flags. The marker within 4 pixels (never marker 0) goes to marker, else 0.
    int HitTest(POINT point, std::string* text, float* yValue, int readOut, int32_t* marker,
                int readOut2) const;

    int SetMarkerCount(int shown, int count, int editable, int labelsShown, int keepFlags);
    bool SetMarker(float value, int redraw, int index, const char* label);
    void SetMarkerMode(int shown, int editable, int labelsShown, int redraw);
    // Puts the selection on and its edges at from and to (x units), widening the set's fixed x
    // range when they lie outside; with notify the notice (-1, -1).
    void SetSelection(int on, float from, float to, int notify);

    // The mouse gestures. `left` and `ctrl` say what is held during the event.
    void MouseMove(POINT point, bool left);
    void LButtonDown(POINT point);
    void LButtonUp(POINT point);
    void LButtonDblClk();
    void RButtonUp(POINT point, bool left, bool ctrl);

    CCurveSet curveSet;
    int32_t bLiveNotify = 0;
    int32_t margins[4] = {50, 10, 10, 20};  // left, right, top, bottom
    int32_t bXAxis = 1, bYAxis = 1;
    int32_t bXTicksUp = 1, bYTicksRight = 1;
    int32_t bXAxisBottom = 1, bYAxisLeft = 1;
    int32_t nXSubdiv = 5, nYSubdiv = 5;
    int32_t xTickLength[3] = {10, 3, 6};  // major, minor, half step
    int32_t yTickLength[3] = {10, 3, 6};
    std::string strFontName = "Arial";
    int32_t nFontSize = 80;  // tenths of a point
    int32_t nLabelHeight = 14;
    std::string strNoCurve = "No curve\n";
    std::string strTitle;
    std::string strCurveName[8];
    int32_t bPositionMarks = 1;
    CCurve positionMarks;  // positions are its y values
    int32_t iPositionMarkStyle = 0;
    float fPositionMarkOffset = 0;
    int32_t bTooltip = 0;
    int32_t bLegend = 0;
    int32_t bSelection = 0;
    int32_t iSelLower = 0, iSelUpper = 0;  // percent of the plot's x extent
    int32_t bLowerHot = 0, bUpperHot = 0;
    int32_t bDragging = 0, iDragStart = 0;
    int32_t iHotMarker = 0, iDragMarker = 0;
    int32_t iDragY = 0;
    uint8_t bMarkers = 0, bMarkersEditable = 0, bMarkerLabels = 0;
    float fMarker[kMaxMarkers] = {};
    std::string strMarkerLabel[kMaxMarkers];
    int32_t nMarkers = 0;
    uint8_t bKeepExactX = 0;
    int32_t bSegmentMode = 0;
    int32_t nSegments = 1, iSegment = 0;
    int32_t bFixedYMax = 0;
    int32_t bLogY = 0;
    float fFixedYMax = 0;

    // The read-out text of the last mouse move over the markers (empty when no point was hit).
    std::string strReadOut;

protected:
    // Asks the window to repaint; the plain model has nothing to repaint.
    virtual void Invalidate() {}
    // Hands a notice to the window, which posts it.
    virtual void Notify(const CurveNotice& /*notice*/) {}

private:
    // The markers' part of a mouse move.
    void MoveMarkers(POINT point, bool left);
    void RewriteBandLabels(int32_t i, float value);

    CurvePlotFrame frame_;
};
