#pragma once
// The registration pair as the data-information dialog sees it: the opener fills the record
// before the dialog runs and acts on bModified afterwards. The 2D panel fills its half (two
// images, the grid, the paths, the load state); the 3D panel sets b3D and fills the other.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "registration2d/engine/RegImage2D.h"

struct ImgDscpGlobal;
struct Img3DRecord;

// One side of a 3D pair.
struct RegDataInfoSide3D {
    ImgDscpGlobal* dscp = nullptr;       // its pixel sizes and slice spacing change on OK
    int32_t seqStep = 1;                 // the DatasetInfo's index step
    const Img3DRecord* preview = nullptr;  // the first preview volume
    int channels = 0;                    // 100 added once the previews are loaded
    int digits = 0;
    std::string firstPath;
    float densityX = 0, densityY = 0;  // the first file's pixels per metre
};

using DataInfoTable = std::vector<std::array<std::string, 4>>;

struct RegDataInfoPair {
    const RegImage2D* target = nullptr;
    const RegImage2D* reference = nullptr;
    const RegGrid2D* grid = nullptr;
    std::string strTargetPath, strReferencePath;
    bool bTargetLoaded = false, bReferenceLoaded = false, bReady = false;

    // Results of "Modify..." (µm), and whether the opener must load again.
    float fNewReferencePixelSize = 0, fNewTargetPixelSize = 0;
    bool bModified = false;

    // The 3D half.
    bool b3D = false;
    RegDataInfoSide3D target3D{}, reference3D{};
    const ImgDscpGlobal* common = nullptr;  // the common matrix
    bool bLoaded = false, bUseTargetResolution = false;
};

// 0 not loaded, 1 named, 2 loaded (2D: the panel is ready; 3D: the previews are loaded).
int DataInfoSideState2D(bool loaded, const std::string& path, bool ready);
int DataInfoSideState3D(const RegDataInfoSide3D& side);
int TargetState(const RegDataInfoPair& p);
int ReferenceState(const RegDataInfoPair& p);

// The list's rows: "Description", "Loaded     ", "Target     ", "Reference  ".
DataInfoTable DataInfoRows2D(const RegDataInfoPair& p);
DataInfoTable DataInfoRows3D(const RegDataInfoPair& p);
// The rows of either half, and the note below the list (empty without one).
DataInfoTable DataInfoRows(const RegDataInfoPair& p);
std::string DataInfoNote(const RegDataInfoPair& p);

// The current x pixel sizes in µm (0 for a side not loaded).
float CurrentReferencePixelSize(const RegDataInfoPair& p);
float CurrentTargetPixelSize(const RegDataInfoPair& p);

// A typed pair of sizes (µm) may be taken: no side that is not in state 0 below 0.001.
bool DataInfoSizesValid(const RegDataInfoPair& p, float newReference, float newTarget);
// Stores each size that differs from the current one by more than 0.001 and sets bModified.
void ApplyDataInfoSizes2D(RegDataInfoPair& p, float newReference, float newTarget);
// 3D: the question before the change ("... Continue?"); sets bModified when a size changes by
// more than 0.001 and a side is loaded.
std::string DataInfoConfirmation3D(RegDataInfoPair& p, float newReference, float newTarget);
// 3D, after the question: every side not in state 0 takes the new pixel size (µm) and the slice
// spacing of its own index step.
void ApplyDataInfoSizes3D(RegDataInfoPair& p, float newReference, float newTarget);
