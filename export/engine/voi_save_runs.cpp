/*
 * Cuts a rotated box into slabs along its slicing axis and works out which source block each slab
 * needs. VoiSlabPart turns a range of output slices into a part of the box, VoiSlabBounds turns
 * that part into a source block, and VoiSlabLayoutOf and VoiBinnedVoxels describe the block after
 * binning. EstimateVoiWorstCase runs the same chain on sample slabs to gauge memory before a save.
 * The rest builds progress and warning texts. Nothing is stored between calls; results go out
 * through return values and reference arguments.
 */
#include "export/engine/voi_save_runs.h"

#include <algorithm>
#include <cmath>

#include "platform/c_locale.h"

namespace {

float Get(const vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void Set(vec3& v, int axis, float value) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value; }

// The int cast truncates towards zero, so negative values need the half subtracted: -2.5 gives -3,
// as 2.5 gives 3.
int RoundAway(double v) { return int(v < 0 ? v - 0.5 : v + 0.5); }

// Factors below 1 count as 1, which keeps every division by a factor in this code defined.
int Factor(const VoiSaveGeometry& g, int axis) { return std::max(1, g.resize[axis]); }

// The axis of the output rows: x, or y for sagittal slices.
int RowAxis(int orientation) { return orientation == 2 ? 1 : 0; }

}  // namespace

int VoiOutputSlices(const VoiSaveGeometry& g) {
    const int axis = g.SlicingAxis();
    return RoundAway(double(Get(g.size, axis)) / Factor(g, axis));
}

// Coronal numbering starts from how far the box's far y edge passes the image height, plus 1: an
// edge at 520 over height 500 gives 21. Sagittal uses the part of the box below x = 0. Otherwise
// the first sequence number is divided by the z factor and rounded, 7 / 2 giving 4; a zero factor
// leaves it unchanged.
int VoiIndexBase(int orientation, int firstSequence, float resizeZ, const vec3& origin,
                 const vec3& size, int height) {
    if (orientation == 1)
        return origin.y + size.y > float(height) ? int(origin.y + size.y - float(height) + 1) : 0;
    if (orientation == 2) return origin.x < 0 ? int(-origin.x) : 0;
    return resizeZ != 0 ? int(float(firstSequence) / resizeZ + 0.5f) : firstSequence;
}

// Position and count are in output slices and the results in source voxels; the other two axes
// keep the whole box. Position 10, count 5 and factor 2 on an origin of 100 give origin 120 and
// size 10.
void VoiSlabPart(const VoiSaveGeometry& g, int position, int count, vec3& origin, vec3& size) {
    const int axis = g.SlicingAxis();
    const int r = Factor(g, axis);
    origin = g.origin;
    size = g.size;
    Set(origin, axis, Get(g.origin, axis) + float(position) * float(r));
    Set(size, axis, float(count) * float(r));
}

bool VoiSlabBounds(const VoiSaveGeometry& g, const vec3& partOrigin, const vec3& partSize,
                   vec3& blockOrigin, vec3& blockSize) {
    vec3 widened = partSize;
    const int rowAxis = RowAxis(g.orientation);
    const int rr = Factor(g, rowAxis);
    const int outWidth = RoundAway(double(Get(partSize, rowAxis)) / rr);
    // The row length is rounded up to a multiple of 4 output pixels before the bounds are taken,
    // so that the block also covers the padding pixels: 101 voxels at factor 2 make 51 pixels,
    // then 52, so 104 voxels.
    Set(widened, rowAxis, float((outWidth + 3) / 4 * 4 * rr));
    const RegPose identity;
    const RegPose& pose = g.rotated ? g.pose : identity;
    vec3 start, extent;
    pose.GetRotatedVoiBounds(extent, partOrigin, widened, vec3(1, 1, 1), g.centre,
                             vec3(float(g.width), float(g.height), float(g.count)), &start,
                             g.useMargins ? g.margins : nullptr);
    const float limit[3] = {float(g.width), float(g.height), float(g.count)};
    for (int a = 0; a < 3; ++a) {
        // Blocks start on whole bins, and in x on groups of four bins. With factor 2 in x the unit
        // is 8, so a start of 13 and extent of 20 give a block from 8 to 40, unless the volume
        // ends sooner.
        const float unit = float(Factor(g, a) * (a == 0 ? 4 : 1));
        const float low = std::floor(Get(start, a) / unit) * unit;
        const float high =
            std::min(limit[a], std::ceil((Get(start, a) + Get(extent, a)) / unit) * unit);
        Set(blockOrigin, a, low);
        Set(blockSize, a, high - low);
        // A block thinner than one bin, or wholly past the volume's end, holds nothing to reslice.
        // The outputs may then be only partly filled, so callers must not use them after false.
        if (high - low < float(Factor(g, a))) return false;
    }
    return true;
}

// Leftover voxels that do not fill a bin are dropped on each axis. The product is kept in double
// because large blocks exceed the range of int.
double VoiBinnedVoxels(const VoiSaveGeometry& g, const vec3& blockSize) {
    double voxels = 1;
    for (int a = 0; a < 3; ++a) voxels *= std::trunc(Get(blockSize, a) / float(Factor(g, a)));
    return voxels;
}

void VoiOutputBox(const VoiSaveGeometry& g, const vec3& partOrigin, const vec3& partSize,
                  vec3& size, vec3& origin) {
    for (int a = 0; a < 3; ++a) {
        const float r = float(Factor(g, a));
        Set(size, a, std::trunc(Get(partSize, a) / r + 0.5f));
        // An origin may be negative, so it is rounded away from zero, unlike the size above: -5 at
        // factor 2 gives -3.
        Set(origin, a, float(RoundAway(double(Get(partOrigin, a)) / r)));
    }
}

VoiSlabLayout VoiSlabLayoutOf(const VoiSaveGeometry& g, const vec3& blockOrigin,
                              const vec3& blockSize) {
    VoiSlabLayout layout;
    layout.width = int(blockSize.x / float(Factor(g, 0)));
    layout.height = int(blockSize.y / float(Factor(g, 1)));
    layout.slices = int(blockSize.z / float(Factor(g, 2)));
    const int limit[3] = {g.width, g.height, g.count};
    for (int a = 0; a < 3; ++a) {
        // The offset stays fractional, while the grid holds the whole bins of the full source, not
        // of this block.
        layout.offset[a] = Get(blockOrigin, a) / float(Factor(g, a));
        layout.grid[a] = limit[a] / Factor(g, a);
    }
    // Coronal output may reach past the last source row, so the y grid is raised to the far edge
    // of the whole box. Using g.origin and g.size instead of the block gives each slab the same
    // grid.
    if (g.orientation == 1) {
        vec3 size, origin;
        VoiOutputBox(g, g.origin, g.size, size, origin);
        layout.grid[1] = std::max(layout.grid[1], int(origin.y + size.y));
    }
    return layout;
}

// 16-bit output keeps its values, while 16-bit data going to 8 bits must always be mapped. For
// 8-bit data a range of 0 to 255 would change nothing, and an empty or reversed one is ignored.
bool VoiGreyMappingNeeded(bool source16, int bytesOut, double low, double high) {
    if (bytesOut != 1) return false;
    if (source16) return true;
    return low < high && (high <= 254 || low >= 1);
}

std::string VoiFirstRunText(const std::string& title, int orientation, int slices, int total) {
    static const char* const kFull[] = {"%s Load data for the full volume ... ",
                                        "%s Load data for the full volume ...",
                                        "%s Load data for the full volume..."};
    // The clamp keeps the table index valid for any orientation.
    const int o = std::clamp(orientation, 0, 2);
    if (slices >= total) return FormatC(kFull[o], title.c_str());
    if (o == 0)
        return FormatC("%s Load data for the 1st %d slices (of %d)... ", title.c_str(), slices,
                       total);
    return FormatC("%s Load data for the 1st %d slices (%d in total)...", title.c_str(), slices,
                   total);
}

std::string VoiLaterRunText(const std::string& title, int orientation, int saved, int total,
                            int lastIndex, double seconds, int slices) {
    // Times up to 119 seconds are shown in whole seconds, longer ones in rounded minutes: 150
    // gives 3M.
    const bool minutes = seconds > 119;
    const int elapsed = minutes ? int(seconds / 60 + 0.5) : int(seconds);
    const std::string format =
        std::string("%s %d of %d slices (%d%%) saved in %d") + (minutes ? "M" : "S") +
        (orientation == 2 ? ". Load data for next %d slices..." : ". Load data for next %d slices ...");
    // The percentage follows lastIndex, not saved, and is 0 when there is no total to divide by.
    return FormatC(format.c_str(), title.c_str(), saved, total,
                   total > 0 ? lastIndex * 100 / total : 0, elapsed, slices);
}

std::string VoiSaveRunText(const std::string& runText, const std::string& title) {
    if (runText.size() < 6) return FormatC("%s Save the full volume...", title.c_str());
    std::string text = runText;
    const std::string from = "Load data for";
    // The search resumes 4 characters on, just past the inserted "Save". This relies on the load
    // texts above containing the exact phrase, so changing their wording would leave them
    // unconverted here.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 4))
        text.replace(at, from.size(), "Save");
    return text;
}

std::string VoiAllocationFailureText(int megabytes) {
    return FormatC("\nFailed to allocate %dMB memory. ", megabytes) +
           "\nThough VOI can be saved by dividing large volume into smaller ones," +
           "\nthe minimum required volume maybe still too large due to rotation." +
           "\nYou may try to do it in 2 steps: first save the VOI in a different orientation..." +
           "\nOr find a PC with more RAM using 64-bit Tarvel. " +
           "\nTip:  note down the rotation angles and VOI dimensions!";
}

std::string VoiLowMemoryQuestion(double usableMB, double oneSliceMB, double tenRunsMB) {
    return FormatC("Maximum amount of memory available for use is about %.1fMB. ", usableMB) +
           FormatC("\nMinimum required memory(1 slice per run): %.1fMB.", oneSliceMB) +
           FormatC("\nRequired memory for reasonally sufficient reslicing (in 10 runs): %.1fMB ",
                   tenRunsMB) +
           "\nInsuffienct memory may lead to failure or very slow reslicing in many runs. "
           "\nContinue any way?";
}

VoiWorstCase EstimateVoiWorstCase(const VoiSaveGeometry& g, int total, int perRun,
                                  int bytesOut) {
    VoiWorstCase worst;
    // Ten single slices are sampled at even distances, 0, 20 up to 180 for a total of 200, instead
    // of testing each one. The minimum of 1 keeps the samples apart when there are fewer than ten
    // slices.
    const int k = std::max(total / 10, 1);
    int largestAt = 0;
    for (int j = 0; j < 10; ++j) {
        vec3 origin, size, bo, b;
        VoiSlabPart(g, j * k, 1, origin, size);
        // Slices with no usable source block are passed over and cannot become the largest.
        if (!VoiSlabBounds(g, origin, size, bo, b)) continue;
        const double c = VoiBinnedVoxels(g, b);
        if (c > worst.largestSlice) {
            worst.largestSlice = c;
            largestAt = j * k;
        }
    }
    // With three runs or fewer, by whole division, tenthMB keeps its initial value. Note the
    // units: largestSlice is a voxel count, tenthMB is megabytes.
    if (perRun < 1 || total / perRun <= 3) return worst;
    const int m = total / 10;
    // The tenth is centred on the costliest sample, then shifted to stay within the stack: with
    // 200 slices and the peak at 180 it covers 170 to 189.
    int p0 = largestAt - m / 2;
    if (p0 < 0)
        p0 = 0;
    else if (p0 + m > total)
        p0 = total - m - 1;
    vec3 origin, size, bo, b;
    VoiSlabPart(g, p0, m, origin, size);
    if (m > 0 && VoiSlabBounds(g, origin, size, bo, b))
        worst.tenthMB = VoiBinnedVoxels(g, b) * bytesOut / 1e6;
    return worst;
}
