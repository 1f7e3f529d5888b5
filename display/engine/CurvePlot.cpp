/*
 * Lays out a curve plot and handles the mouse on it. Layout stores the plot rectangle, visible
 * range, scales and ticks in frame_, from which the mapping methods and HitTest work, so it has to
 * run again after the size or data change and before they are used. A move without the button
 * finds the hot selection bound or marker, pressing starts the drag, moves with the button held
 * change the value, and releasing ends it and may send a notice. While a selection is on, marker
 * editing is bypassed.
 */
#include "display/engine/CurvePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/engine/axis_ticks.h"
#include "platform/c_locale.h"

namespace {

constexpr float kMinSpan = 1e-5f;

// A span too small to divide by gives one pixel per unit.
float SpanScale(float pixels, float span) { return span > kMinSpan ? pixels / span : 1.0f; }

bool AnyCurveHasPoints(const CCurveSet& set) {
    return std::any_of(set.curves.begin(), set.curves.end(),
                       [](const CCurve& c) { return c.n > 0 && c.x && c.y; });
}

// Ticks of an axis divided into `intervals` steps of `step` pixels from `origin` in `direction`;
// every 2t-th is major with the value first + (j / 2t) × valueStep, every t-th a half step.
std::vector<AxisTick> MakeTicks(int32_t intervals, double step, int32_t origin, int32_t direction,
                                int32_t t, const int32_t (&lengths)[3], double first,
                                double valueStep) {
    std::vector<AxisTick> ticks;
    ticks.reserve(static_cast<size_t>(std::max(intervals + 1, 0)));
    for (int32_t j = 0; j <= intervals; ++j) {
        AxisTick tick;
        // Each position is rounded from j * step rather than from the previous tick, so rounding
        // errors don't add up.
        tick.pos = origin + direction * static_cast<int32_t>(std::lround(j * step));
        // With t = 5, ticks 0, 10 and 20 are major, 5 and 15 take lengths[2] and the others
        // lengths[1].
        tick.major = j % (2 * t) == 0;
        tick.length = tick.major ? lengths[0] : j % t == 0 ? lengths[2] : lengths[1];
        // The integer division gives a minor tick the value of the major tick before it: j = 13
        // with t = 5 yields first + valueStep.
        tick.value = first + static_cast<double>(j / (2 * t)) * valueStep;
        ticks.push_back(tick);
    }
    return ticks;
}

}  // namespace

const CurvePlotFrame& CurvePlot::Layout(int32_t width, int32_t height) {
    CurvePlotFrame f;
    // The margins are stored in the order left, right, top, bottom.
    f.plot = RECT{margins[0], margins[2], width - margins[1], height - margins[3]};
    // GetRange is asked only when a curve has points, and a non-zero result also means empty. An
    // empty frame has no ticks, and HitTest returns 0 on it.
    f.empty =
        !AnyCurveHasPoints(curveSet) || curveSet.GetRange(&f.xMin, &f.xMax, &f.yMin, &f.yMax) != 0;
    if (f.empty) {
        frame_ = f;
        return frame_;
    }
    // One less than the width, so xMax falls on the last column inside the exclusive right side.
    // The height loses two, which puts yMax on row top + 1 and yMin on bottom - 1.
    const float w = static_cast<float>(f.plot.right - f.plot.left - 1);
    const float hp = static_cast<float>(f.plot.bottom - f.plot.top - 2);
    if (bSegmentMode && nSegments > 1 && iSegment >= 0 && iSegment < nSegments) {
        // x0 keeps the original start because xMin is overwritten before xMax is computed. For
        // 0..100 in four segments, g is 25 and m 1.25, so segment 1 shows 23.75 to 51.25; the
        // outer ends get no margin.
        const float x0 = f.xMin, g = (f.xMax - f.xMin) / nSegments, m = 0.05f * g;
        if (iSegment > 0) f.xMin = iSegment * g + x0 - m;
        if (iSegment + 1 != nSegments) f.xMax = (iSegment + 1) * g + x0 + m;
    }
    if (bSelection && bFixedYMax && fFixedYMax > 1e-6f) f.yMax = fFixedYMax;
    // Reads f by reference, so the second call below picks up the range adjusted to the ticks. The
    // logarithm matches the one in MapY, so yMax takes up the full height.
    auto yScaleOf = [&] {
        const float span = f.yMax - f.yMin;
        return span > kMinSpan ? hp / (bLogY ? std::log(span + 1.0f) : span) : 1.0f;
    };
    f.xScale = SpanScale(w, f.xMax - f.xMin);
    f.yScale = yScaleOf();

    if (bXAxis) {
        int n = 0;
        double first = 0, step = 0;
        if (GetTickStep(f.xMin, f.xMax, &n, &first, &step, bKeepExactX)) {
            // The range becomes the one the ticks cover, putting the first tick on the left edge,
            // so the scale must be computed again.
            f.xMin = static_cast<float>(first);
            if (!bKeepExactX) f.xMax = static_cast<float>(first + n * step);
            f.xScale = SpanScale(w, f.xMax - f.xMin);
            const int32_t t = std::max(nXSubdiv, 1);
            double intervals = 2.0 * t * n;
            // With an exact xMax the last interval may be partial. For first 0, step 10, n 3, t 1
            // and xMax 25 this gives 25 * 2 * 3 / 30 = 5 intervals instead of 6.
            if (bKeepExactX) intervals = (f.xMax - first) * 2.0 * t * n / (n * step);
            const int32_t u = static_cast<int32_t>(intervals);
            f.xTicks = MakeTicks(u, intervals > 0 ? w / intervals : 0, f.plot.left, 1, t,
                                 xTickLength, first, step);
        }
    }
    if (!bLogY && bYAxis) {
        const float span = f.yMax - f.yMin;
        // Chosen from the span before it is adjusted to the ticks; a span of 8 gets two decimals.
        f.yDecimals = span < 1 ? 3 : span < 10 ? 2 : span < 1000 ? 1 : 0;
        int n = 0;
        double first = 0, step = 0;
        if (GetTickStep(f.yMin, f.yMax, &n, &first, &step, 0)) {
            f.yMin = static_cast<float>(first);
            f.yMax = static_cast<float>(first + n * step);
            f.yScale = yScaleOf();
            const int32_t t = 5;
            const int32_t u = 2 * t * n;
            // Screen y grows downwards, hence direction -1 from the row where MapY puts yMin.
            f.yTicks = MakeTicks(u, hp / u, f.plot.bottom - 1, -1, t, yTickLength, first, step);
        }
    }
    frame_ = f;
    return frame_;
}

int32_t CurvePlot::MapX(float x) const {
    return static_cast<int32_t>((x - frame_.xMin) * frame_.xScale +
                                static_cast<float>(frame_.plot.left) + 0.5f);
}

// Values outside the range are pinned to the top or the base line, unlike in MapX. With bottom
// 100, yMin 0 and a linear scale of 2, y = 10 gives 100 - 20 - 1 = 79.
int32_t CurvePlot::MapY(float y) const {
    if (y > frame_.yMax) return frame_.plot.top;
    float e = y < frame_.yMin ? 0.0f : y - frame_.yMin;
    if (bLogY) e = std::log(e + 1.0f);
    return frame_.plot.bottom - static_cast<int32_t>(e * frame_.yScale + 0.5f) - 1;
}

int32_t CurvePlot::MarkerLineY(float value) const {
    return static_cast<int32_t>(static_cast<float>(frame_.plot.bottom - 1) -
                                (value - frame_.yMin) * frame_.yScale);
}

int32_t CurvePlot::EdgeX(int32_t percent) const {
    const RECT& r = frame_.plot;
    return static_cast<int32_t>(r.left + (r.right - r.left) * percent / 100.0 + 0.5);
}

// Rounds down, so 100 needs x at or beyond the right side; on a plot 200 wide, 51 pixels in gives
// 25.
int32_t CurvePlot::PointerPercent(int32_t x) const {
    const RECT& r = frame_.plot;
    if (x < r.left || r.right <= r.left) return 0;
    return std::min(100, (x - r.left) * 100 / (r.right - r.left));
}

// Returns 0 outside the plot or without data, 1 inside it when no read-out is wanted, v + 1 for a
// hit on sample v and -(v + 1) for a miss. Sample 4 thus gives 5 or -5.
int CurvePlot::HitTest(POINT point, std::string* text, float* yValue, int readOut, int32_t* marker,
                       int readOut2) const {
    const RECT& r = frame_.plot;
    if (curveSet.curves.empty() || frame_.empty) return 0;
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) return 0;
    const float y = static_cast<float>(r.bottom - point.y + 1) / frame_.yScale + frame_.yMin;
    const float x = static_cast<float>(point.x - r.left) / frame_.xScale + frame_.xMin;
    if (yValue) *yValue = y;
    // The reach of four pixels expressed in data units.
    const float ty = 4.0f / frame_.yScale, tx = 4.0f / frame_.xScale;
    if (marker) {
        *marker = 0;
        if (bMarkers && bMarkersEditable && nMarkers > 0 && y >= fMarker[0]) {
            int32_t i = nMarkers - 1;
            // Needs ascending markers. With 0, 30, 70 and y = 40, i stops at 2, and since 10 is
            // less than 30 it steps back to 1; a tie keeps the upper one. Marker 0 is never
            // reported.
            if (y < fMarker[nMarkers - 1]) {
                i = 1;
                while (i < nMarkers - 1 && y >= fMarker[i]) ++i;
                if (!(y - fMarker[i - 1] >= fMarker[i] - y)) --i;
            }
            if (i > 0 && std::fabs(y - fMarker[i]) <= ty) *marker = i;
        }
    }
    if (!readOut || !readOut2) return 1;
    const CCurve& c0 = curveSet.curves[0];
    if (c0.n < 1 || !c0.x) return -1;
    int32_t v = 0;
    // Curve 0 alone picks the sample index, and its x values must ascend. Between two samples the
    // nearer wins, the later one on a tie.
    if (x >= c0.x[c0.n - 1]) {
        v = c0.n - 1;
    } else if (x > c0.x[0]) {
        while (v + 1 < c0.n && c0.x[v + 1] <= x) ++v;
        if (v + 1 < c0.n && c0.x[v + 1] - x <= x - c0.x[v]) ++v;
    }
    if (!(std::fabs(x - c0.x[v]) < tx)) return -(v + 1);
    const CCurve* best = nullptr;
    float bestDistance = 0;
    for (const CCurve& c : curveSet.curves) {
        // The other curves are read at the same index, so shorter ones drop out; the closest in y
        // within reach wins.
        if (v >= c.n || !c.x || !c.y) continue;
        const float d = std::fabs(y - c.y[v]);
        if (d < ty && (!best || d < bestDistance)) {
            best = &c;
            bestDistance = d;
        }
    }
    if (!best) return -(v + 1);
    if (text) *text = FormatC("Point %d: (%.6f, %.6f)", v, best->x[v], best->y[v]);
    return v + 1;
}

int CurvePlot::SetMarkerCount(int shown, int count, int editable, int labelsShown, int keepFlags) {
    bMarkers = static_cast<uint8_t>(shown != 0);
    // Hiding keeps the count, values and labels; showing resets values and labels, so SetMarker
    // has to come after this call.
    if (!shown) return 0;
    nMarkers = std::clamp(count, 0, kMaxMarkers);
    std::fill(std::begin(fMarker), std::end(fMarker), 0.0f);
    for (std::string& label : strMarkerLabel) label.clear();
    if (!keepFlags) {
        bMarkerLabels = static_cast<uint8_t>(labelsShown != 0);
        bMarkersEditable = static_cast<uint8_t>(editable != 0);
    }
    return nMarkers;
}

// Ascending order is not checked here, yet HitTest and MoveMarkers rely on it, so the caller must
// supply it. A null label keeps the old one.
bool CurvePlot::SetMarker(float value, int redraw, int index, const char* label) {
    if (index < 0 || index >= nMarkers) return false;
    fMarker[index] = value;
    if (label) strMarkerLabel[index] = label;
    if (redraw) Invalidate();
    return true;
}

void CurvePlot::SetMarkerMode(int shown, int editable, int labelsShown, int redraw) {
    bMarkers = static_cast<uint8_t>(shown != 0);
    bMarkersEditable = static_cast<uint8_t>(editable != 0);
    bMarkerLabels = static_cast<uint8_t>(labelsShown != 0);
    if (redraw) Invalidate();
}

void CurvePlot::SetSelection(int on, float from, float to, int notify) {
    // The mode changes even when the bounds are then refused.
    bSelection = on;
    if (!on || from > to) return;
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    if (curveSet.GetRange(&xMin, &xMax, &yMin, &yMax) != 0 || !(xMax - xMin > 1e-6f)) return;
    float first = 0, last = 0;
    if (curveSet.curves[0].GetMinMax(nullptr, nullptr, nullptr, nullptr, &first, &last) == 0) {
        const float l = 0.1f * (last - first);
        const float p0 = first - l, p1 = last + l;
        const float oldMax = xMax;
        bool minChanged = false;
        // Widens the range when from lies outside it and trims it when it reaches needlessly far.
        // With first 0, last 100 and so l = 10, xMin -50 and from 5 give min(-5, -10) = -10.
        if (from < xMin || (xMin < p0 && xMin < from - l)) {
            xMin = std::min(from - l, p0);
            minChanged = true;
        }
        if (to > xMax || (xMax > p1 && xMax > to + l)) {
            xMax = std::max(to + l, p1);
            curveSet.SetFixedRange(0, xMin, xMax, yMin, yMax);
        } else if (minChanged) {
            curveSet.SetFixedRange(0, xMin, oldMax, yMin, yMax);
        }
    }
    // Uses the range as just adjusted: 50 in 0..200 becomes 25. The span check above rules out a
    // division by zero.
    auto percent = [&](float v) {
        return static_cast<int32_t>((v - xMin) * 1e8 / (xMax - xMin) / 1000000.0 + 0.5);
    };
    iSelLower = percent(from);
    iSelUpper = percent(to);
    Invalidate();
    if (notify) Notify({CurveNotice::UpdateMinMax, -1, -1});
}

void CurvePlot::MouseMove(POINT point, bool left) {
    if (bSelection) {
        const int32_t c = PointerPercent(point.x);
        if (left) {
            // The strict comparison keeps the upper bound at least one percent above the lower.
            if (bUpperHot && iSelLower < c && c <= 100 && c != iSelUpper) {
                iSelUpper = c;
                // Sends the percent times 1000000 in the field of the bound that moved and -1 in
                // the other.
                if (bLiveNotify) Notify({CurveNotice::UpdateMinMax, -1, iSelUpper * 1000000});
            } else if (bLowerHot && c < iSelUpper && c != iSelLower) {
                iSelLower = c;
                if (bLiveNotify) Notify({CurveNotice::UpdateMinMax, iSelLower * 1000000, -1});
            }
        } else {
            // The lower bound wins where both are within two percent of the pointer, so at most
            // one is hot.
            bLowerHot = std::abs(c - iSelLower) <= 2;
            bUpperHot = !bLowerHot && std::abs(c - iSelUpper) < 3;
        }
        Invalidate();
        return;
    }
    if (bMarkers && bMarkersEditable) MoveMarkers(point, left);
}

void CurvePlot::MoveMarkers(POINT point, bool left) {
    if (left) {
        const int32_t i = iHotMarker;
        // Marker 0 stays fixed. Moves of a pixel or less are skipped without updating iDragY, so
        // slow movement adds up until it counts.
        if (i < 1 || i >= nMarkers || !iDragMarker || std::abs(point.y - iDragY) <= 1) return;
        const float value = fMarker[i] + static_cast<float>(iDragY - point.y) / frame_.yScale;
        const float above = i + 1 < nMarkers ? fMarker[i + 1] : 100.0f;
        // A marker must stay strictly between its neighbours, with 100 as the ceiling of the last,
        // which keeps the order HitTest needs.
        if (!(value > fMarker[i - 1] && value < above)) return;
        fMarker[i] = value;
        iDragY = point.y;
        RewriteBandLabels(i, value);
        Invalidate();
        return;
    }
    int32_t found = 0;
    // HitTest writes the text only on a hit, so an old read-out has to be cleared first.
    strReadOut.clear();
    HitTest(point, &strReadOut, nullptr, 1, &found, 1);
    iHotMarker = found;
    Invalidate();
}

void CurvePlot::RewriteBandLabels(int32_t i, float value) {
    const float a = fMarker[i - 1];
    const float c = i + 1 < nMarkers ? fMarker[i + 1] : 100.0f;
    const std::string& below = strMarkerLabel[i - 1];
    const bool longForm = below.size() > 1 && below.find("Mean:", 1) != std::string::npos;
    constexpr const char* kLong = "%.1f-%.1f. Mean: ????frm, missing: ????%%";
    strMarkerLabel[i - 1] = longForm ? FormatC(kLong, a, value) : FormatC("%.1f", value);
    strMarkerLabel[i] = longForm ? FormatC(kLong, value, c) : FormatC("%.1f", c);
}

void CurvePlot::LButtonDown(POINT point) {
    if (bSelection) {
        if (bUpperHot || bLowerHot) {
            // Remembered so that LButtonUp sends no notice for a click that moved nothing.
            iDragStart = bUpperHot ? iSelUpper : iSelLower;
            bDragging = 1;
        }
        return;
    }
    if (bMarkers && bMarkersEditable && iHotMarker >= 1 && iHotMarker < nMarkers) {
        iDragMarker = iHotMarker;
        iDragY = point.y;
    }
}

void CurvePlot::LButtonUp(POINT point) {
    if (bSelection && bDragging) {
        bDragging = 0;
        if (!bLiveNotify) {
            if (bUpperHot && iSelUpper != iDragStart)
                Notify({CurveNotice::UpdateMinMax, -1, iSelUpper * 1000000});
            else if (bLowerHot && iSelLower != iDragStart)
                Notify({CurveNotice::UpdateMinMax, iSelLower * 1000000, -1});
        }
        const RECT& r = frame_.plot;
        const bool outside =
            point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom;
        // The percent never exceeds 100 by itself, so adding 1000 makes this true exactly when the
        // button is released outside the plot.
        if (PointerPercent(point.x) + (outside ? 1000 : 0) > 100) {
            bLowerHot = bUpperHot = 0;
            Invalidate();
        }
    } else if (!bSelection && bMarkers && bMarkersEditable && iDragMarker) {
        Notify({CurveNotice::UpdateHorzRule, iDragMarker, 0});
        iDragMarker = 0;
        // Looks for the hot marker and read-out again at the release point.
        MouseMove(point, false);
    }
}

void CurvePlot::LButtonDblClk() {
    if (!bSelection) return;
    int32_t lower = iSelLower, upper = iSelUpper;
    if (bUpperHot && upper != 100)
        upper = 100;
    else if (bLowerHot && lower != 0)
        lower = 0;
    else
        return;
    // Refuses a change that would leave no room between the bounds.
    if (!(lower * 1000000 < upper * 1000000)) return;
    iSelLower = lower;
    iSelUpper = upper;
    Invalidate();
    // Here the upper bound is sent negated, unlike after a drag: bounds 0 and 80 arrive as 0 and
    // -80000000.
    Notify({CurveNotice::UpdateMinMax, lower * 1000000, -(upper * 1000000)});
}

void CurvePlot::RButtonUp(POINT point, bool left, bool ctrl) {
    if (!bMarkers || !bMarkersEditable || left || ctrl || iHotMarker < 1 || iHotMarker >= nMarkers)
        return;
    Notify({CurveNotice::AskHorzRule, iHotMarker, 0});
    // Runs after the notice, so the hot marker and read-out reflect the markers as they then
    // stand.
    MouseMove(point, false);
}
