#pragma once
// The gating settings as the panel shows them to a person: the summary of the current settings
// and the checks of a settings file before the panel applies it.
#include <cstdint>
#include <string>

#include "scantools/engine/gating_gates.h"

struct GatingRoiTrack;

// The settings in force: the track's ROI and the panel's gates and display flags.
struct GatingSettingsNow {
    const GatingRoiTrack* track = nullptr;
    bool ellipse = false;
    int32_t gates = 0;
    const float* divisions = nullptr;  // `gates` values
    int32_t showRotationSteps = 0, lockRange = 0, showGateStatistics = 0;
    bool engineering = false;
};

// "ROI definition:\n" ... "\n\n": shape, size in mm, the spacing in engineering mode, the gates
// and the three display flags. Empty without a track.
std::string GatingSettingsSummary(const GatingSettingsNow& now);

// A settings file's values as read, the reader's defaults in place of missing keys.
struct GatingSettingsFile {
    int32_t shape = -1, level = -1, gates = 0;
    float widthMm = 0, heightMm = 0;
    std::string divisionText;
    int32_t showRotationSteps = -1, lockRange = -1, showGateStatistics = -1;
};

// The values of a file that passed the checks, and what the person is shown before they apply.
struct GatingSettingsLoad {
    int32_t shape = 0, level = 0, gates = 0;
    float widthMm = 0, heightMm = 0;
    float divisions[kMaxGates] = {};
    int32_t showRotationSteps = 0, lockRange = 0, showGateStatistics = 0;
    bool changed = false;
    // The confirmation, ending in the question when anything changed, else in the notice that
    // the file holds the current settings.
    std::string text;
};

// False with the reason of the first value that fails. Divisions pass here when they do not
// fall; the panel's gates refuse equal neighbours later.
bool CheckGatingSettings(const GatingSettingsFile& file, const GatingSettingsNow& now,
                         GatingSettingsLoad& load, std::string& reason);
