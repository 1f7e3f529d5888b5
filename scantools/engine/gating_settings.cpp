/*
 * Puts gating settings into words and decides whether the values of a settings file may be
 * applied. GatingSettingsSummary describes what is in force; CheckGatingSettings walks through a
 * file's values in the same order, building a similar text while it validates them and compares
 * them with the current ones. The first bad value ends the check with a reason, so the load result
 * counts only when true is returned. Nothing is applied here: the caller gets the values, the
 * confirmation text and whether anything differs.
 */
#include "scantools/engine/gating_settings.h"

#include <cmath>

#include "document/engine/gating_roi_track.h"
#include "platform/c_locale.h"
#include "scantools/engine/gating_layout.h"
#include "scantools/engine/gating_preferences.h"

namespace {

// A level outside 0 to 4 takes the table's entry 2, so a track with an odd level still gets a
// spacing in the summary.
int32_t SpacingOf(int32_t level) { return kGatingSpacingDeg[level < 0 || level > 4 ? 2 : level]; }

std::string DivisionLines(int32_t gates, const float* divisions) {
    std::string text = "    Gate division: 0.0 ";
    for (int32_t i = 1; i < gates && divisions != nullptr; ++i)
        text += FormatC("%.1f ", static_cast<double>(divisions[i]));
    return text;
}

}  // namespace

std::string GatingSettingsSummary(const GatingSettingsNow& now) {
    if (now.track == nullptr) return {};
    const GatingRoiTrack& t = *now.track;
    std::string text = "ROI definition:\n";
    text += FormatC("    Shape: %s.\n", now.ellipse ? "Ellipse" : "Rectangle");
    // The track keeps the ROI in pixels, so millimetres come from the pixel size: 20 pixels of 2
    // mm read as 40.0mm.
    text += FormatC("    Size: %.1fmm x %.1fmm.\n",
                    static_cast<double>(static_cast<float>(t.nRoiWidth) * t.fPixelSizeMm),
                    static_cast<double>(static_cast<float>(t.nRoiHeight) * t.fPixelSizeMm));
    if (now.engineering)
        text += FormatC("    Manually adjustable every %d degrees.\n", SpacingOf(t.iIntervalLevel));
    text += "\nCurve display/analysis:\n";
    text += FormatC("    Number of gates: %d.\n", now.gates);
    text += DivisionLines(now.gates, now.divisions);
    text += now.showRotationSteps != 0 ? "\n    Rotation step lines:  show"
                                       : "\n    Rotation step lines:  hide";
    text += now.lockRange != 0 ? "\n    Curve display range:  locked/fixed"
                               : "\n    Curve display range:  free";
    text += now.showGateStatistics != 0 ? "\n    Gate statistics:  show"
                                        : "\n    Gate statistics:  hide";
    return text + "\n\n";
}

bool CheckGatingSettings(const GatingSettingsFile& file, const GatingSettingsNow& now,
                         GatingSettingsLoad& load, std::string& reason) {
    reason.clear();
    // Resets the result so that nothing from an earlier check survives a refusal.
    load = GatingSettingsLoad{};
    if (now.track == nullptr) {
        reason = "Not ready. \n";
        return false;
    }
    const GatingRoiTrack& t = *now.track;
    const auto flag = [](int32_t value) { return value == 0 || value == 1; };
    std::string text = "The following settings will be loaded.    \n\nROI definition:\n";
    bool changed = false;

    if (!flag(file.shape)) {
        reason = "Invalid entry value:  Gating ROI Shape \n";
        return false;
    }
    changed = changed || file.shape != t.iRoiShape;
    text += FormatC("    Shape: %s.\n", file.shape == 1 ? "Ellipse" : "Rectangle");

    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones.
    if (!(file.widthMm >= 1e-6f) || !(file.heightMm >= 1e-6f)) {
        reason = "Invalid entry value: Gating ROI Width In Millimeter or Gating ROI Height In "
                 "Millimeter.  \n";
        return false;
    }
    const float pixel = t.fPixelSizeMm;
    // The ROI is a whole number of pixels, so a size counts as changed only when it is off by more
    // than one pixel. With 2 mm pixels and a width of 20, 41.5 mm is still the current width and
    // 42.5 mm is a change.
    changed = changed ||
              std::fabs(file.widthMm - static_cast<float>(t.nRoiWidth) * pixel) > pixel ||
              std::fabs(file.heightMm - static_cast<float>(t.nRoiHeight) * pixel) > pixel;
    text += FormatC("    Size: %.1fmm x %.1fmm.\n", static_cast<double>(file.widthMm),
                    static_cast<double>(file.heightMm));

    if (file.level < 0 || file.level > 4) {
        reason = "Invalid entry value:  Gating ROI Interval Level \n";
        return false;
    }
    // The range check above has bounded the level, so the table is indexed without SpacingOf's
    // fallback.
    if (now.engineering)
        text += FormatC("    Benchmark: every %d degrees.\n", kGatingSpacingDeg[file.level]);
    changed = changed || file.level != t.iIntervalLevel;
    text += "\nCurve display/analysis:\n";

    // This must come before the divisions are handled, because the gate count sets how many values
    // are copied into arrays of kMaxGates.
    if (file.gates < 1 || file.gates > kMaxGates) {
        reason = "Invalid entry value:  Gating Number Of Gates \n";
        return false;
    }
    changed = changed || file.gates != now.gates;

    float parsed[kMaxGates] = {};
    const int32_t numbers = ParseGateDivisionText(file.divisionText.c_str(), parsed);
    // Too few numbers, including an empty text, are no error: the gates are divided equally
    // instead. Only a text with enough numbers is held to the reader's check, so 0 50 25 for three
    // gates is refused.
    if (numbers < file.gates) {
        EqualGateDivisions(file.gates, load.divisions);
    } else if (!StoredGateDivisionsReadable(file.gates, parsed, numbers)) {
        reason = "Inconsistent get number and available gate divisions. \n";
        return false;
    } else {
        std::copy(parsed, parsed + file.gates, load.divisions);
    }
    // A differing gate count has already set `changed` and keeps the loop from running, so both
    // arrays hold file.gates values whenever they are compared. Differences up to 0.01 count as
    // equal.
    for (int32_t i = 1; !changed && i < file.gates && now.divisions != nullptr; ++i)
        changed = std::fabs(load.divisions[i] - now.divisions[i]) > 0.01f;
    text += FormatC("    Number of gates: %d.\n", file.gates);
    text += DivisionLines(file.gates, load.divisions);

    struct DisplayFlag {
        int32_t value, current;
        const char* invalid;
        const char* on;
        const char* off;
    };
    // The three flags share one rule, so a table holds their values and wording. Its order fixes
    // both the order of the lines in the text and which bad flag is reported first.
    const DisplayFlag flags[3] = {
        {file.showRotationSteps, now.showRotationSteps,
         "Invalid entry value: Gating Curve Show Rotation Step \n",
         "\n    Rotation step lines:  show", "\n    Rotation step lines:  hide"},
        {file.lockRange, now.lockRange, "Invalid entry value: Gating Curve Lock Range \n",
         "\n    Curve display range: locked/fixed", "\n    Curve display range: free"},
        {file.showGateStatistics, now.showGateStatistics,
         "Invalid entry value:  Gating Curve Show Gate Statistics \n",
         "\n    Gate statistics:  show", "\n    Gate statistics:  hide"},
    };
    for (const DisplayFlag& f : flags) {
        if (!flag(f.value)) {
            reason = f.invalid;
            return false;
        }
        text += f.value == 1 ? f.on : f.off;
        changed = changed || f.value != f.current;
    }

    // Identical settings still return true; the caller tells the two cases apart by load.changed.
    text += changed ? "\n\nContinue to load and then apply to current scan?"
                    : "\n\nThe settings in the specified ini file are identical to current "
                      "settings. Ignore.";
    // The single values are copied only after the last check, so a refusal leaves them at their
    // defaults. The divisions were written earlier and may already be filled when a display flag
    // is refused.
    load.shape = file.shape;
    load.level = file.level;
    load.gates = file.gates;
    load.widthMm = file.widthMm;
    load.heightMm = file.heightMm;
    load.showRotationSteps = file.showRotationSteps;
    load.lockRange = file.lockRange;
    load.showGateStatistics = file.showGateStatistics;
    load.changed = changed;
    load.text = std::move(text);
    return true;
}
