/*
 * Holds the gating panel's decisions as plain functions, apart from any window code: which
 * controls are enabled, shown or checked, where benchmark navigation goes, which steps the curve
 * view covers, and how gates are counted, labelled and edited. The functions keep no state between
 * calls; the view and trackbar functions change the caller's values through references. The view
 * functions describe a window by its first step and the number of steps shown, while the trackbars
 * use two inclusive end positions.
 */
#include "scantools/engine/gating_panel_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "display/engine/CCurve.h"

namespace {

int8_t Flag(bool value) { return value ? 1 : 0; }

std::string Format(const char* pattern, auto... values) {
    // Text beyond 159 characters is cut off, not overrun.
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace

// The interpolation arrays and a projection width must both be present; a track that was freed,
// and so zeroed, fails here.
bool GatingRoiReady(const GatingRoiTrack* track) {
    return track != nullptr && track->nBenchmarks >= 1 && track->nProjWidth > 0 &&
           track->pRoiX != nullptr && track->pRoiY != nullptr && track->pBenchmarkStep != nullptr;
}

std::vector<GatingControlRule> GatingControlRules(const GatingPanelFacts& facts) {
    const bool r = GatingRoiReady(facts.track), c = facts.curveMode, b = facts.busy;
    const bool h = facts.roiType == 1, k = facts.constraint, e = facts.engineering;
    const int32_t s = facts.curveState;
    // The ROI step and the curve step exclude each other through curveMode. Both need a usable
    // track and are off while the panel is busy, so at most one group of controls is active.
    const bool roiStep = r && !c && !b, curveStep = r && c && !b;
    const bool hasCurve = s >= 1 && s <= 3;
    std::vector<GatingControlRule> rules;
    // Each call adds one rule per id with the same three values. A -1 stands where the row has no
    // 0 or 1 to give; for the checked value that is the default.
    const auto add = [&rules](std::initializer_list<int32_t> ids, int enabled, int shown,
                              int checked = -1) {
        for (int32_t id : ids)
            rules.push_back({id, static_cast<int8_t>(enabled), static_cast<int8_t>(shown),
                             static_cast<int8_t>(checked)});
    };
    add({1185, 1226, 1227, 1229}, Flag(roiStep), 1);
    add({1055, 1242}, Flag(curveStep), 1);
    add({1255, 1257}, -1, Flag(e));
    add({1258}, Flag(!b), 1);
    add({1054, 1254}, Flag(roiStep), Flag(e));
    add({1243, 1244}, Flag(roiStep), 1);
    // Enabled and shown differ only by busy: during work the control stays visible but cannot be
    // used.
    add({1256}, Flag(r && h && !b), Flag(r && h), Flag(k));
    add({1259}, Flag(r && h && !b), Flag(r && h && k));
    add({1013}, -1, Flag(r && h && k));
    add({1084}, Flag(hasCurve && !b), 1);
    add({1237, 1245}, Flag(c && (s == 2 || s == 3) && !b), 1);
    add({1248, 1249, 1252, 1247, 1246, 1230}, Flag(curveStep), 1);
    add({1234}, Flag(curveStep), Flag(curveStep));
    // The check mark mirrors the track's shape, so without a track there is no state to report and
    // -1 is passed.
    add({1064}, Flag(roiStep), 1,
        facts.track != nullptr ? Flag(facts.track->iRoiShape == 1) : -1);
    add({1236}, Flag(r && hasCurve && !b), 1);
    add({1260}, Flag(r && !b), 1);
    return rules;
}

// Returns the benchmark at the step, or else the last one before it. With benchmarks at 0, 45 and
// 90, step 50 gives index 1 and exact false; a step before the first gives index 0. The steps must
// be ascending for the fallback to be the nearest one below.
int32_t GatingBenchmarkAt(const GatingRoiTrack& track, int32_t step, bool& exact) {
    exact = false;
    if (track.nBenchmarks < 1 || track.pBenchmarkStep == nullptr) return -1;
    int32_t index = 0;
    for (int32_t i = 0; i < track.nBenchmarks; ++i) {
        if (track.pBenchmarkStep[i] == step) {
            exact = true;
            return i;
        }
        if (track.pBenchmarkStep[i] < step) index = i;
    }
    return index;
}

// With five benchmarks at 0, 45, 90, 135 and 179, step 45 reads "45*(2/5)" and step 50 reads
// "50^(>2/5)". The note is 0 without a usable track, 1 on a benchmark and 2 off one; it is set
// before a negative step is turned into dashes.
std::string GatingStepLabel(const GatingRoiTrack* track, int32_t step, int32_t& note) {
    note = 0;
    if (!GatingRoiReady(track)) return "---";
    bool exact = false;
    const int32_t index = GatingBenchmarkAt(*track, step, exact);
    note = exact ? 1 : 2;
    if (step < 0) return "---";
    return Format(exact ? "%d*(%d/%d)" : "%d^(>%d/%d)", step, index + 1, track->nBenchmarks);
}

// Goes to the first benchmark after the current step and wraps from the last to the first. With 0,
// 45 and 90, step 50 leads to 90 and step 90 leads back to 0. Returns -1 for a track without
// benchmarks.
int32_t NextBenchmarkStep(const GatingRoiTrack& track, int32_t current) {
    const int32_t n = track.nBenchmarks;
    if (n < 1 || track.pBenchmarkStep == nullptr) return -1;
    const int32_t* p = track.pBenchmarkStep;
    int32_t i = 0;
    while (i < n && p[i] <= current) ++i;
    if (i < n - 1) return p[i];
    return current < p[n - 1] ? p[n - 1] : p[0];
}

// The mirror of NextBenchmarkStep: with 0, 45 and 90, step 50 leads to 45, step 45 to 0, and step
// 0 wraps to 90.
int32_t PreviousBenchmarkStep(const GatingRoiTrack& track, int32_t current) {
    const int32_t n = track.nBenchmarks;
    if (n < 1 || track.pBenchmarkStep == nullptr) return -1;
    const int32_t* p = track.pBenchmarkStep;
    int32_t k = -1;
    for (int32_t i = 0; i < n; ++i)
        if (p[i] < current) k = i;
    if (k < 0) return p[n - 1];
    // For the first benchmark the answer is step 0 itself, which is where GatingBenchmarkStep
    // places index 0.
    return k > 0 ? p[k] : 0;
}

// Repairs a view after the number of steps changed. Of 100 steps, first = 95 with 8 shown would
// end at 102, so first moves back to 92. An invalid width falls back to 8, or to all steps when
// there are fewer.
void FitGatingView(int32_t steps, int32_t& first, int32_t& shown) {
    const int32_t m = steps - 1;
    if (first < 0 || first > m - 1) first = 0;
    if (shown < 1 || shown > m) shown = std::min(8, std::max(steps, 1));
    if (first + shown - 1 > m) first = std::max(0, m - shown + 1);
}

void MoveGatingTrackbars(bool locked, bool firstMoved, int32_t width, int32_t maximum, int32_t& a,
                         int32_t& b) {
    const int32_t m = std::max(0, maximum);
    if (locked) {
        // Limiting the width to m + 1 positions makes sure the window fits, so correcting one end
        // cannot push the other out of range.
        const int32_t w = std::clamp(width, 1, m + 1);
        if (firstMoved) {
            // The end that was moved leads and the other follows at the fixed distance. With a
            // width of 10 and a maximum of 99, moving a to 95 would put b at 104, so the pair
            // stops at 90 and 99.
            b = a + w - 1;
            if (b > m) b = m, a = m - w + 1;
        } else {
            a = b - w + 1;
            if (a < 0) a = 0, b = w - 1;
        }
        return;
    }
    // Free ends never meet: the end that would cross pushes the other one along.
    if (firstMoved && a >= b) {
        // The moved end is set next to the other one: a dragged to 30 with b at 20 becomes 19, and
        // b stays. Only at the edge of the range does the other end give way, as with b at 0,
        // where a becomes 0 and b 1.
        a = b - 1;
        if (a < 0) a = 0, b = std::min(1, m);
    } else if (!firstMoved && b <= a) {
        b = a + 1;
        if (b > m) b = m, a = std::max(0, m - 1);
    }
}

bool GatingViewNext(int32_t steps, int32_t& first, int32_t shown) {
    const int32_t before = first;
    // The last page is kept full: of 100 steps with 8 shown, first = 90 goes to 92, not 98. The
    // view wraps to the start only when first is the very last step.
    if (first + shown < steps)
        first = std::max(0, std::min(first + shown, steps - shown));
    else if (first == steps - 1)
        first = 0;
    return first != before;
}

bool GatingViewPrevious(int32_t& first, int32_t shown) {
    const int32_t before = first;
    // A short first page stops at 0: first = 3 with 8 shown goes to 0. There is no wrap to the
    // end, and the result is false when nothing moved.
    if (first - shown >= 0)
        first -= shown;
    else if (first > 0)
        first = 0;
    return first != before;
}

bool GatingViewZoomIn(int32_t steps, int32_t zoomStep, int32_t& first, int32_t& shown) {
    // Takes zoomStep steps off each side but leaves at least one. From 20 shown with a zoomStep of
    // 3, 14 remain and first moves up by 3, which keeps the centre.
    const int32_t narrower = std::max(1, shown - 2 * zoomStep);
    const int32_t d = shown - narrower;
    if (d <= 0) return false;
    shown = narrower;
    // An odd change is rounded up here and in GatingViewZoomOut alike, so the two shifts match for
    // the same change of width.
    first += (d + 1) / 2;
    if (first + shown >= steps) first = std::max(0, steps - shown);
    return true;
}

bool GatingViewZoomOut(int32_t steps, int32_t zoomStep, int32_t& first, int32_t& shown) {
    // Near the full range the growth is cut: 95 of 100 steps with a zoomStep of 3 grow by 5, not
    // 6. Once all steps are shown d is 0 and nothing changes.
    const int32_t wider = std::min(steps, shown + 2 * zoomStep);
    const int32_t d = wider - shown;
    if (d <= 0) return false;
    shown = wider;
    first = std::max(0, first - (d + 1) / 2);
    // A wider view near the end would pass the last step.
    if (first + shown > steps) first = std::max(0, steps - shown);
    return true;
}

// Gives one line per whole step, each rounded to a multiple of framesPerStep. With 10 frames and
// x0 = 23, the second line is computed from 33 / 10 + 0.5 = 3.8, cut to 3, and lands at 30.
std::vector<float> GatingStepLinePositions(int32_t count, int32_t framesPerStep, float x0) {
    std::vector<float> positions;
    if (framesPerStep < 1) return positions;
    const int32_t f = framesPerStep;
    const int32_t k = count / f;
    positions.reserve(static_cast<size_t>(std::max(k, 0)));
    for (int32_t j = 0; j < k; ++j)
        positions.push_back(static_cast<float>(
            f * static_cast<int32_t>((static_cast<float>(f * j) + x0) / f + 0.5f)));
    return positions;
}

int SetCurvePoints(CCurve& curve, int32_t n, const float* y, float x0, float x1,
                   const char* xName, const char* yName) {
    curve.Free();
    // On bad input or a failed allocation the curve is freed again, so the caller gets a cleared
    // curve and 1, never the old points.
    if (y == nullptr || n < 1 || curve.Allocate(n, 0) != 0) {
        curve.Free();
        return 1;
    }
    std::copy(y, y + n, curve.y.get());
    curve.SetLinearX(n, x0, x1);
    std::snprintf(curve.szXName, sizeof curve.szXName, "%s", xName != nullptr ? xName : "");
    std::snprintf(curve.szYName, sizeof curve.szYName, "%s", yName != nullptr ? yName : "");
    return 0;
}

// Both output arrays need room for one entry per gate. The mean is taken over all steps, those
// without a frame in the gate included. The return value is the number of negative levels, which
// is how excluded frames are marked; with boundaries from 0 up they fall into no gate.
int32_t GatingGateStatistics(const float* levels, int32_t steps, int32_t frames, int32_t gates,
                             const float* divisions, int32_t* missingSteps, float* meanFrames) {
    std::fill(missingSteps, missingSteps + gates, 0);
    std::fill(meanFrames, meanFrames + gates, 0.0f);
    for (int32_t g = 0; g < gates; ++g) {
        const float lo = divisions[g];
        // A level of exactly 100 belongs to the last gate.
        const float hi = g + 1 < gates ? divisions[g + 1] : 100.1f;
        int64_t total = 0;
        for (int32_t s = 0; s < steps; ++s) {
            const float* step = levels + static_cast<int64_t>(s) * frames;
            int32_t count = 0;
            // The interval includes its lower boundary only, so with gates at 0, 25 and 50 a level
            // of exactly 25 counts in the second gate and in no other.
            for (int32_t f = 0; f < frames; ++f) count += step[f] >= lo && step[f] < hi;
            if (count == 0) ++missingSteps[g];
            total += count;
        }
        meanFrames[g] = steps > 0 ? static_cast<float>(total) / static_cast<float>(steps) : 0;
    }
    const int64_t all = static_cast<int64_t>(steps) * frames;
    return static_cast<int32_t>(std::count_if(levels, levels + all, [](float v) { return v < 0; }));
}

std::string GatingGateLabel(int32_t gate, int32_t gates, const float* divisions,
                            bool statistics, int32_t missingSteps, float meanFrames,
                            int32_t steps, int32_t excluded) {
    // The last gate is labelled up to 100, although the counting uses 100.1 to take in a level of
    // exactly 100.
    const double upper = gate + 1 < gates ? divisions[gate + 1] : 100.0;
    // A gate from 25 to 50 with a mean of 3.5 frames and 18 of 180 steps empty reads "25.0-50.0.
    // Mean: 3.50frm, missing: 10.00%".
    std::string label =
        statistics ? Format("%.1f-%.1f. Mean: %.2ffrm, missing: %.2f%%",
                            static_cast<double>(divisions[gate]), upper,
                            static_cast<double>(meanFrames),
                            steps > 0 ? missingSteps * 100.0 / steps : 0.0)
                   : Format("%.1f", upper);
    // The excluded count concerns the whole curve, so it is attached to the last gate alone.
    if (gate == gates - 1 && excluded > 0) label += Format(". Excluded: %d", excluded);
    return label;
}

// Reads the gates - 1 inner boundaries; the first gate's 0 is not part of the text. For four gates
// "25 50 75" gives three values. Text after the last one needed is ignored, and a failure can
// leave the values read so far in the output.
bool ParseGateDivisions(const std::string& text, int32_t gates, std::vector<float>& values) {
    values.clear();
    const size_t begin = text.find_first_not_of(" \t\r\n");
    std::string rest = begin == std::string::npos
                           ? std::string()
                           : text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
    // The added blank ends the last number, so the search below finds a separator for it too.
    rest += ' ';
    float previous = 0;
    size_t at = 0;
    for (int32_t i = 1; i < gates; ++i) {
        const size_t blank = rest.find(' ', at);
        // Numbers are parted by exactly one blank: a second one gives an empty piece and a
        // refusal, as does running out of text.
        if (blank == std::string::npos || blank == at) return false;
        const float value = static_cast<float>(std::atof(rest.substr(at, blank - at).c_str()));
        // As previous starts at 0, a value of 0 is refused, and so is a piece that is no number,
        // for which atof returns 0.
        if (!(value > previous) || !(value < 100)) return false;
        values.push_back(value);
        previous = value;
        at = blank + 1;
    }
    return true;
}

bool GateLineValueFits(const float* divisions, int32_t gates, int32_t line, float value) {
    if (line < 1 || line >= gates) return false;
    const float hi = line + 1 < gates ? divisions[line + 1] : 100.0f;
    return value > divisions[line - 1] && value < hi;
}

// The adjacent literals join into one string, so a line breaks only where a newline is written,
// and the blank ending a piece keeps its last word apart from the next.
const char* const kGatingHelpText =
    "Image-based sorting identifies breath phase according to image intensity in a "
    "region-of-interest (ROI) placed in the lung area. \n\n"
    "The shape and size of ROI on the image at each rotation step remains the same for all "
    "steps. However, its position changes across the rotation steps.\n\n "
    "To place the ROI's correctly, user can interactively place the ROI on a set of "
    "evenly-distributed benchmark steps. ROI's on other steps are interpolated; thus, not "
    "editable.\n\n "
    "By default, the benchmark steps are seperated by 45 degrees, so that 5~6 ROI's need to be "
    "placed for a 180-deg scan, or 8 ROI's for a 360-deg scan.\n\n "
    "Suggested workflow:----------------------------------------------------\n"
    " --- First decide over which region it is: lung, heart, or other     \n"
    " --- For dual-gating, both lung- and heart-based sorting are needed  \n"
    "           (It is recommended to do lung-sorting first)         \n\n"
    "Step 1: define ROI's in order to get an intensity curve. \n"
    "    The ROI should be placed around the lung area.  \n"
    "    Use the <--> key to move among the benchmark steps.  \n"
    "\nStep 2: get the intensity curve and show statistics. \n"
    "    One can change the gate number and adjust gate division (mouse-drag or numerical "
    "editing).\n"
    "    Use the slides under the curve to view curve details.  \n"
    "    It is possible to return to step 1: click button Redraw ROI.   \n"
    "\nStep 3: sort \n"
    "    Sort accordingly, the results are saved in subfolder /sorted/image-based. \n"
    "    For dual-sorting:  repeat from step 1 for heart region, click button constraint to use "
    "the lung-sorting result.\n"
    "--------------------------------------------------------------\n"
    "\nFor users who want extra flexibilities:\n"
    "     Striking key combination <CTRL 9> or <CTRL SHIFT ALT E> enables advanced mode. In this "
    "mode, one can adjust the benchmark ROI frequency. It gives options to keep/load previously "
    "used settings or ROI definition. \n";
