#pragma once
// The registration pair as the data-information dialog sees it: the opener fills the record
// before the dialog runs and acts on bModified afterwards. This is the 2D panel's half: its two
// images, the grid, the paths and the load state.
#include <array>
#include <string>
#include <vector>

#include "registration2d/engine/RegImage2D.h"

struct RegDataInfoPair {
    const RegImage2D* target = nullptr;
    const RegImage2D* reference = nullptr;
    const RegGrid2D* grid = nullptr;
    std::string strTargetPath, strReferencePath;
    bool bTargetLoaded = false, bReferenceLoaded = false, bReady = false;

    // Results of "Modify..." (µm), and whether the opener must load again.
    float fNewReferencePixelSize = 0, fNewTargetPixelSize = 0;
    bool bModified = false;
};

// 0 not loaded, 1 named, 2 loaded (the panel is ready).
int DataInfoSideState2D(bool loaded, const std::string& path, bool ready);
int TargetState(const RegDataInfoPair& p);
int ReferenceState(const RegDataInfoPair& p);

// The list's rows: "Description", "Loaded     ", "Target     ", "Reference  ".
std::vector<std::array<std::string, 4>> DataInfoRows2D(const RegDataInfoPair& p);

// The current x pixel sizes in µm (0 for a side not loaded).
float CurrentReferencePixelSize(const RegDataInfoPair& p);
float CurrentTargetPixelSize(const RegDataInfoPair& p);

// A typed pair of sizes (µm) may be taken: no side that is not in state 0 below 0.001.
bool DataInfoSizesValid(const RegDataInfoPair& p, float newReference, float newTarget);
// Stores each size that differs from the current one by more than 0.001 and sets bModified.
void ApplyDataInfoSizes2D(RegDataInfoPair& p, float newReference, float newTarget);
