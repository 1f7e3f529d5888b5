/*
 * Weighs the memory a rotated save needs against what is usable, and describes the result as text.
 * UsableMemoryMB gives a budget that PlanVoiSaveRuns can divide the estimated bytes by, and
 * VoiSavePlanText prints that plan with its inputs. VoiSaveHistory stands apart and needs no plan.
 */
#include "export/engine/voi_save_plan.h"

#include <algorithm>
#include <cmath>

#include "platform/c_locale.h"

double UsableMemoryMB(double availableMB) {
    // Both rules give 8000 MB at 10000 MB, so the budget does not jump there.
    return availableMB > 10000 ? availableMB - 2000 : 0.8 * availableMB;
}

VoiSavePlan PlanVoiSaveRuns(const double bounds[3], const double size[3], const int resize[3],
                            int bytesOut, double usableMB) {
    const double volume = size[0] * size[1] * size[2];
    // The ratio of block to box volume grows with the rotation and scales the estimate up; an
    // empty box counts as 1 to avoid dividing by zero.
    const double q = volume > 0 ? bounds[0] * bounds[1] * bounds[2] / volume : 1.0;
    double binned = double(bytesOut) * q;
    for (int a = 0; a < 3; ++a) binned *= std::trunc(bounds[a] / std::max(1, resize[a]));
    VoiSavePlan plan;
    // Runs are rounded to the nearest whole number, so a need of 2.4 budgets gives 2 runs. The
    // clamp keeps at least one run and a value that fits an int.
    const double runs = usableMB > 0 ? std::trunc(binned / (usableMB * 1e6) + 0.5) : 1.0;
    plan.runs = int(std::clamp(runs, 1.0, 1e9));
    // Rounding up lets the runs cover the whole axis: size 100, factor 2 and 3 runs give 17 slices
    // each, 51 for the 50 needed.
    for (int a = 0; a < 3; ++a)
        plan.slicesPerRun[a] =
            int(std::ceil(size[a] / (double(plan.runs) * std::max(1, resize[a]))));
    return plan;
}

std::string VoiSavePlanText(const VoiSavePlan& plan, const double bounds[3], const double size[3],
                            int bytesOut, double usableMB) {
    return FormatC("\nMaximum usable memory: %.6fMB. VOI: %d x %d x %d -> %d x %d x %d. Byte "
                   "(out): %d. Maximum loop: %d.  max sub-VOI: %d   %d   %d.   ",
                   usableMB, int(bounds[0]), int(bounds[1]), int(bounds[2]), int(size[0]),
                   int(size[1]), int(size[2]), bytesOut, plan.runs, plan.slicesPerRun[0],
                   plan.slicesPerRun[1], plan.slicesPerRun[2]);
}

std::string VoiSaveHistory(int orientation, const double size[3], const double origin[3],
                           const int resize[3], const RegPose* pose) {
    std::string text = "...";
    if (orientation == 1) text += "COR. ";
    if (orientation == 2) text += "SAG. ";
    text += FormatC("VOI(%d,%d,%d) @ (%d,%d,%d). ", int(size[0] + 0.5), int(size[1] + 0.5),
                    int(size[2] + 0.5), int(origin[0] + 0.5), int(origin[1] + 0.5),
                    int(origin[2] + 0.5));
    if (resize[0] > 1 || resize[1] > 1 || resize[2] > 1)
        text += FormatC("Resized(%dx%dx%d):3D mean. ", resize[0], resize[1], resize[2]);
    float a = 0, b = 0, c = 0;
    // A rotation w within 1e-7 of 1 counts as unrotated and adds no text; the null test must come
    // first.
    if (pose != nullptr && std::fabs(double(pose->rotation.w) - 1.0) > 1e-7 &&
        pose->GetEulerAngles(&a, &b, &c, false))
        text += FormatC("Rotated(deg): (%.3f, %.3f, %.3f). ", 360.0 - a, double(b), double(c));
    return text;
}
