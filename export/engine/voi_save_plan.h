#pragma once
// How a rotated VOI is saved in runs that fit in memory: the memory it may use, the number of
// runs and the output slices of each, and the history line of the saved dataset.
#include <string>

#include "core/RegPose.h"

// The memory a save may use, in MB, of `availableMB` still free: all but 2000 MB above 10000 MB,
// else 80 %.
double UsableMemoryMB(double availableMB);

struct VoiSavePlan {
    int runs = 1;
    int slicesPerRun[3] = {0, 0, 0};  // output slices of one run along x, y and z
};

// `bounds` is the size of the source block the whole rotated VOI needs and `size` the VOI's,
// both in source voxels; `resize` the binning factors.
VoiSavePlan PlanVoiSaveRuns(const double bounds[3], const double size[3], const int resize[3],
                            int bytesOut, double usableMB);

// The plan's line of the debug text.
std::string VoiSavePlanText(const VoiSavePlan& plan, const double bounds[3], const double size[3],
                            int bytesOut, double usableMB);

// The saved dataset's history: orientation 1 coronal, 2 sagittal, else transaxial.
std::string VoiSaveHistory(int orientation, const double size[3], const double origin[3],
                           const int resize[3], const RegPose* pose);
