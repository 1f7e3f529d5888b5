/*
 * Moves the document's gating settings between DocumentState, the settings store and an ini file,
 * checking the gate divisions on the way. Store and ini file share section and key names, so what
 * WriteGatingPreferences writes is found by ReadGatingPreferences in the one and by
 * ReadGatingSettingsFile in the other. Divisions travel as a gate count plus one text of numbers,
 * which must be parsed before StoredGateDivisionsReadable can judge whether the two fit together.
 * The store reader replaces values it cannot use, while the file reader hands them on raw for
 * CheckGatingSettings to refuse.
 */
#include "scantools/engine/gating_preferences.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/settings.h"
#include "document/engine/DocumentState.h"
#include "document/engine/preferences.h"
#include "platform/c_locale.h"
#include "scantools/engine/gating_gates.h"
#include "scantools/engine/gating_settings.h"

namespace {

// These strings are the stored keys themselves: after a change to one, values saved under the old
// key read as missing.
constexpr char kShowRotationStep[] = "Gating Curve Show Rotation Step";
constexpr char kLockRange[] = "Gating Curve Lock Range";
constexpr char kShowGateStatistics[] = "Gating Curve Show Gate Statistics";
constexpr char kRoiShape[] = "Gating ROI Shape";
constexpr char kIntervalLevel[] = "Gating ROI Interval Level";
constexpr char kRoiWidth[] = "Gating ROI Width In Millimeter";
constexpr char kRoiHeight[] = "Gating ROI Height In Millimeter";
constexpr char kGateCount[] = "Gating Number Of Gates";
constexpr char kGateDivision[] = "Gating Gate Division";

int32_t ReadInt(const char* name, int32_t fallback) {
    return ReadRegInt(kAppName, kPreferencesSection, name, fallback);
}

// Writes the value to the store and, when given, the ini file.
struct PreferenceWriter {
    const char* iniFile;

    void Int(const char* name, int32_t value) const {
        WriteRegInt(kAppName, kPreferencesSection, name, value);
        if (iniFile != nullptr) WriteIniInt(iniFile, kPreferencesSection, name, value);
    }
    void Float(const char* name, float value) const {
        WriteRegFloat(kAppName, kPreferencesSection, name, value, 6);
        if (iniFile != nullptr) WriteIniFloat(iniFile, kPreferencesSection, name, value, 6);
    }
    void Text(const char* name, const std::string& text) const {
        WriteRegString(kAppName, kPreferencesSection, name, text.c_str());
        if (iniFile != nullptr) WriteIniString(iniFile, kPreferencesSection, name, text.c_str());
    }
};

}  // namespace

// Every number starts where the previous one ended, and a conversion that consumes nothing ends
// the loop: "0 25 x 50" stores 0 and 25 and returns 2. `divisions` needs room for kMaxGates
// values; entries past the returned count are left untouched.
int32_t ParseGateDivisionText(const char* text, float* divisions) {
    int32_t parsed = 0;
    while (parsed < kMaxGates) {
        char* end = nullptr;
        const double value = StrToDoubleC(text, &end);
        if (end == text) break;
        divisions[parsed++] = static_cast<float>(value);
        text = end;
    }
    return parsed;
}

GatingSettingsFile ReadGatingSettingsFile(const char* iniFile) {
    const auto integer = [iniFile](const char* key, int32_t fallback) {
        return ReadIniInt(iniFile, kPreferencesSection, key, fallback);
    };
    // The numeric defaults are values CheckGatingSettings refuses: -1 is neither a flag nor a
    // level, and 0 is below the least size and gate count. A missing number is thus reported as an
    // invalid entry, while a missing division text leads to equal gates.
    GatingSettingsFile file;
    file.shape = integer(kRoiShape, -1);
    file.widthMm = ReadIniFloat(iniFile, kPreferencesSection, kRoiWidth, 0);
    file.heightMm = ReadIniFloat(iniFile, kPreferencesSection, kRoiHeight, 0);
    file.level = integer(kIntervalLevel, -1);
    file.gates = integer(kGateCount, 0);
    char text[256] = {};
    ReadIniString(iniFile, kPreferencesSection, kGateDivision, "", text, sizeof text);
    file.divisionText = text;
    file.showRotationSteps = integer(kShowRotationStep, -1);
    file.lockRange = integer(kLockRange, -1);
    file.showGateStatistics = integer(kShowGateStatistics, -1);
    return file;
}

// Surplus numbers are ignored: "0 50 80" is readable for two gates, which then use 0 and 50.
bool StoredGateDivisionsReadable(int32_t count, const float* divisions, int32_t parsed) {
    if (count < 1 || count > kMaxGates || parsed < count) return false;
    // The comparisons are negated so that a NaN, which compares false with everything, is refused
    // too.
    if (!(std::fabs(divisions[0]) <= 1e-6f)) return false;
    // Equal neighbours pass, so 0 25 25 50 is readable for four gates, although the writer's check
    // would refuse it.
    for (int32_t i = 1; i < count; ++i)
        if (!(divisions[i] >= divisions[i - 1]) || !(divisions[i] < 100)) return false;
    return true;
}

bool GateDivisionsStorable(int32_t count, const float* divisions) {
    if (count < 1 || count > kMaxGates) return false;
    if (!(divisions[0] >= 0) || !(divisions[0] < 100)) return false;
    for (int32_t i = 1; i < count; ++i)
        if (!(divisions[i] > divisions[i - 1]) || !(divisions[i] <= 100)) return false;
    return true;
}

void ReadGatingPreferences(DocumentState& state) {
    state.bGatingShowRotationStep = ReadInt(kShowRotationStep, state.bGatingShowRotationStep);
    state.bGatingLockRange = ReadInt(kLockRange, state.bGatingLockRange);
    state.bGatingShowGateStatistics = ReadInt(kShowGateStatistics, state.bGatingShowGateStatistics);
    state.iGatingRoiShape = ReadInt(kRoiShape, state.iGatingRoiShape);
    if (state.iGatingRoiShape < 0 || state.iGatingRoiShape > 1) state.iGatingRoiShape = 0;
    state.iGatingIntervalLevel = ReadInt(kIntervalLevel, state.iGatingIntervalLevel);
    // Levels 0 to 4 index the spacing table, so another stored number must not get through; 2 is
    // also the entry SpacingOf falls back to.
    if (state.iGatingIntervalLevel < 0 || state.iGatingIntervalLevel > 4)
        state.iGatingIntervalLevel = 2;
    // A missing size becomes 0 here; it does not keep the document's value as the fields above do.
    state.fGatingRoiWidthMm = ReadRegFloat(kAppName, kPreferencesSection, kRoiWidth, 0);
    state.fGatingRoiHeightMm = ReadRegFloat(kAppName, kPreferencesSection, kRoiHeight, 0);

    const int32_t count = ReadInt(kGateCount, 0);
    char text[256] = {};
    ReadRegString(kAppName, kPreferencesSection, kGateDivision, "", text, 255);
    float parsed[kMaxGates] = {};
    const int32_t numbers = ParseGateDivisionText(text, parsed);
    // Clears the whole array so that no limits of an earlier, larger gate count remain behind the
    // new ones.
    std::fill(std::begin(state.fGatingGateDivision), std::end(state.fGatingGateDivision), 0.0f);
    if (StoredGateDivisionsReadable(count, parsed, numbers)) {
        state.nGatingGates = count;
        std::copy(parsed, parsed + count, state.fGatingGateDivision);
    } else {
        // A store without a gate count also ends here, since the fallback count 0 fails the check.
        state.nGatingGates = 4;
        EqualGateDivisions(4, state.fGatingGateDivision);
    }
}

void WriteGatingPreferences(const DocumentState& state, const char* iniFile) {
    // Without the deletion, a key skipped below, such as a size, would survive from an earlier
    // save. The store is not cleared, so a skipped size keeps its previous value there.
    if (iniFile != nullptr) DeleteIniSection(iniFile, kPreferencesSection);
    const PreferenceWriter write{iniFile};
    write.Int(kRoiShape, state.iGatingRoiShape);
    write.Int(kIntervalLevel, state.iGatingIntervalLevel);
    write.Int(kShowRotationStep, state.bGatingShowRotationStep);
    write.Int(kLockRange, state.bGatingLockRange);
    write.Int(kShowGateStatistics, state.bGatingShowGateStatistics);

    if (state.fGatingRoiWidthMm > 0.001f && state.fGatingRoiHeightMm > 0.001f) {
        write.Float(kRoiWidth, state.fGatingRoiWidthMm);
        write.Float(kRoiHeight, state.fGatingRoiHeightMm);
    }

    const int32_t count = state.nGatingGates;
    if (GateDivisionsStorable(count, state.fGatingGateDivision)) {
        std::string text;
        // Limits 0, 25 and 50 become "0.000000 25.000000 50.000000 ". Sixteen entries of at most
        // 11 characters make 176, which fits the 256-byte buffers of both readers.
        for (int32_t i = 0; i < count; ++i) text += FormatC("%.6f ", state.fGatingGateDivision[i]);
        write.Int(kGateCount, count);
        write.Text(kGateDivision, text);
    } else {
        // The count 0 overwrites the old one, so the next read takes four equal gates and not the
        // divisions saved before.
        write.Int(kGateCount, 0);
        write.Text(kGateDivision, "");
    }
}
