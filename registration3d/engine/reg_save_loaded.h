#pragma once
// Saving a registered pair at the resolution it was loaded with: the previews in memory are cut
// slice after slice on the output grid, the target through the pose and the reference as it
// lies, mapped to the written depth, written by extension with their logs, and their difference
// formed from the first channels.
#include <string>

#include "core/RegPose.h"
#include "core/vec3.h"
#include "document/engine/registration_volume.h"
#include "registration3d/engine/reg_save_grid.h"
#include "registration3d/engine/reg_save_logs.h"
#include "registration3d/engine/reg_save_pixels.h"

class BlockReadProgress;

// One side of the pair: its channels' previews, the series they go to and the datasets their
// logs are copied from.
struct RegLoadedSide {
    const Img3DRecord* volumes[8] = {};
    int count = 0;
    std::string series[8];
    std::string datasetFiles[8];
    int digits = 4;
    std::string extension;
    bool save = false;        // written; otherwise cut only for the difference
    std::string description;  // "Conversion description" of its logs
};

struct RegLoadedSaveJob {
    RegLoadedSide target, reference;
    bool referencePass = false;  // the reference is saved or the difference needs it
    bool originalRange = false;
    bool difference = false;  // allowed and chosen
    std::string differenceSeries;
    std::string differenceExtension;
    std::string differenceDescription;
    RegDifferenceLimits differenceLimits;
    RegHuCalibration targetHu, referenceHu;
    RegSaveGrid grid;
    bool voi = false;
    RegSaveNumbering numbering;
    RegPose rotation;           // the panel's turn of the target
    vec3 shift;                 // the target's shift in loaded target pixels
    float pixelUm[2] = {1, 1};  // the first reference preview's pixel size
    RegLogStamp stamp;
};

struct RegLoadedSaveResult {
    int errors = 0;
    std::string errorText;
    bool stopped = false;
    bool aborted = false;  // stopped, too many errors or an exception: no navigation images
    std::string lastTarget, lastReference, lastDifference;
};

// "Save %s%s%simage%s: " with the kinds saved.
std::string RegSaveProgressTitle(bool target, bool reference, bool difference);

// Runs the whole road; more than 10 errors end it.
RegLoadedSaveResult SaveRegisteredLoaded(const RegLoadedSaveJob& job, BlockReadProgress& progress);
