#pragma once
// The gating panel's rules without its window: which controls are enabled and shown, the step
// label, the benchmark stepping, the curve view's range and its trackbars and buttons, the
// rotation-step lines, the gate statistics with their line labels and the typed gate divisions.
#include <cstdint>
#include <string>
#include <vector>

#include "document/engine/gating_roi_track.h"

class CCurve;

// What the enable/show table of the panel's controls is computed from.
struct GatingPanelFacts {
    const GatingRoiTrack* track = nullptr;  // attached track, or null
    bool curveMode = false;                 // C
    bool busy = false;                      // B
    bool engineering = false;               // E
    int32_t roiType = 0;                    // H: 1
    bool constraint = false;                // K
    int32_t curveState = 0;                 // S
};

// R: a track with benchmarks, a projection width and its arrays.
bool GatingRoiReady(const GatingRoiTrack* track);

// One control's states; a state left unchanged is -1. `checked` only for 1256 and 1064.
struct GatingControlRule {
    int32_t id = 0;
    int8_t enabled = -1;
    int8_t shown = -1;
    int8_t checked = -1;
};

// Every control the table governs, in the table's order.
std::vector<GatingControlRule> GatingControlRules(const GatingPanelFacts& facts);

// The benchmark at or before `step`: its index and whether `step` is its own step. The first one
// for a step before it; -1 without benchmarks.
int32_t GatingBenchmarkAt(const GatingRoiTrack& track, int32_t step, bool& exact);

// The current-step label: "---", "%d*(%d/%d)" on a benchmark, "%d^(>%d/%d)" between them.
// `note` becomes 0 (hidden), 1 (editable note) or 2 (interpolated note).
std::string GatingStepLabel(const GatingRoiTrack* track, int32_t step, int32_t& note);

// The targets of ">" and "<" from the current image `current`, wrapping at both ends; -1 without
// benchmarks.
int32_t NextBenchmarkStep(const GatingRoiTrack& track, int32_t current);
int32_t PreviousBenchmarkStep(const GatingRoiTrack& track, int32_t current);

// The curve view within `steps` rotation steps when a curve is obtained (first step and width).
void FitGatingView(int32_t steps, int32_t& first, int32_t& shown);

// The view trackbars: `a` and `b` hold the first and last step after the move of the first
// (firstMoved) or the last one, within 0 .. maximum; locked keeps `width`. Free keeps the ends
// apart, two steps wide inside 0 .. maximum.
void MoveGatingTrackbars(bool locked, bool firstMoved, int32_t width, int32_t maximum, int32_t& a,
                         int32_t& b);

// The hidden view buttons over `steps` rotation steps; false when the view did not change.
bool GatingViewNext(int32_t steps, int32_t& first, int32_t shown);
bool GatingViewPrevious(int32_t& first, int32_t shown);
bool GatingViewZoomIn(int32_t steps, int32_t zoomStep, int32_t& first, int32_t& shown);
bool GatingViewZoomOut(int32_t steps, int32_t zoomStep, int32_t& first, int32_t& shown);

// The first frame of every rotation step shown in a segment of `count` frames from frame `x0`.
std::vector<float> GatingStepLinePositions(int32_t count, int32_t framesPerStep, float x0);

// Fills `curve` with n points: y from `y`, x linear from x0 to x1, and the axis names. 0 on
// success; 1 for a null array or when the points cannot be had (the curve is then empty).
int SetCurvePoints(CCurve& curve, int32_t n, const float* y, float x0, float x1,
                   const char* xName, const char* yName);

// Per gate, the rotation steps without a frame in it and its mean frames per step; the result
// is the number of excluded frames (levels below 0). `divisions` holds the gates' lower limits.
int32_t GatingGateStatistics(const float* levels, int32_t steps, int32_t frames, int32_t gates,
                             const float* divisions, int32_t* missingSteps, float* meanFrames);

// The label of gate `gate`'s division line.
std::string GatingGateLabel(int32_t gate, int32_t gates, const float* divisions,
                            bool statistics, int32_t missingSteps, float meanFrames,
                            int32_t steps, int32_t excluded);

// The divisions 1 .. gates-1 typed in one text, blank-separated and increasing in (0, 100);
// false when refused. One gate takes any text.
bool ParseGateDivisions(const std::string& text, int32_t gates, std::vector<float>& values);

// A dragged or typed line i (1 .. gates-1) is taken only strictly between its neighbours.
bool GateLineValueFits(const float* divisions, int32_t gates, int32_t line, float value);

// The panel's help text.
extern const char* const kGatingHelpText;
