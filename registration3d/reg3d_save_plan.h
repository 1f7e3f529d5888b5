#pragma once
// What the "Save ..." command settled before it writes: the options chosen, the folder, every
// series name and extension, and the slice grid with the VOI it came from.
#include <string>

#include "registration3d/engine/reg_save_grid.h"
#include "registration3d/engine/reg_save_options.h"

struct RegSavePlan {
    RegSaveOptions options;  // as the dialog closed with OK
    bool saveTarget = true;
    bool samePixelSize = false;
    bool downsized = false;
    bool combinedAllowed = false;
    std::string folder;  // ends with '/'
    std::string targetSeries[8], referenceSeries[8], differenceSeries;
    std::string targetExt, referenceExt, differenceExt;
    bool voi = false;
    RegVoiRegion voiRegion;
    RegSaveGrid grid;
};
