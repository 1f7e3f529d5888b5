#pragma once
// The run-by-run geometry of a rotated VOI saved from the source files: how many output slices
// the VOI gives, where each run's slab of source voxels lies, how the slab is laid out as a
// binned volume, the numbering base of the series, the grey mapping and the texts of the runs.
#include <cstdint>
#include <string>

#include "core/RegPose.h"
#include "core/vec3.h"

struct VoiSaveGeometry {
    RegPose pose;
    bool rotated = false;  // false: the identity pose is used for the bounds
    int orientation = 0;   // 0 transaxial (slices along z), 1 coronal (y), 2 sagittal (x)
    vec3 size;             // the VOI, source voxels
    vec3 origin;
    int resize[3] = {1, 1, 1};
    vec3 centre;                      // rotation centre, source voxels
    int width = 0;                    // source images
    int height = 0;
    int count = 0;                    // images of the series
    int32_t margins[3] = {0, 0, 0};   // widen the bounds, source voxels
    bool useMargins = false;

    int SlicingAxis() const { return orientation == 0 ? 2 : orientation == 1 ? 1 : 0; }
    int SlicingFactor() const { return resize[SlicingAxis()]; }
};

// The number of output slices: the VOI size along the slicing axis over its factor, rounded
// half away from zero.
int VoiOutputSlices(const VoiSaveGeometry& g);

// The series' numbering base for the slice writer: transaxial from the first sequence number
// over the unrounded z factor, coronal and sagittal from how far the VOI reaches past the
// volume.
int VoiIndexBase(int orientation, int firstSequence, float resizeZ, const vec3& origin,
                 const vec3& size, int height);

// The VOI part of `count` output slices from output position `position`: the VOI moved and
// cut along the slicing axis.
void VoiSlabPart(const VoiSaveGeometry& g, int position, int count, vec3& origin, vec3& size);

// The block of source voxels a VOI part needs, turned by the pose, with the 3-voxel border and
// clamped to the series. The output rows are whole 4-pixel words, so the part is widened to
// them first; the block starts on whole voxels of the binned grid and, across x, on whole
// 4-voxel words, so every run reads the source pixels one whole read would and the binned voxels
// of all runs lie on one grid. False when the block is empty.
bool VoiSlabBounds(const VoiSaveGeometry& g, const vec3& partOrigin, const vec3& partSize,
                   vec3& blockOrigin, vec3& blockSize);

// Binned voxels of a block: trunc(size / factor) per axis, multiplied.
double VoiBinnedVoxels(const VoiSaveGeometry& g, const vec3& blockSize);

// Where the binned slab of a block lies: its dimensions, its offsets in the binned grid and the
// grid itself (the whole binned series; a coronal grid reaches up to the VOI's top so that all
// runs number their files alike).
struct VoiSlabLayout {
    int slices = 0, width = 0, height = 0;
    float offset[3] = {0, 0, 0};
    int grid[3] = {0, 0, 0};
};
VoiSlabLayout VoiSlabLayoutOf(const VoiSaveGeometry& g, const vec3& blockOrigin,
                              const vec3& blockSize);

// The part's size and origin in binned voxels for the slice writer: the size rounded, the
// origin rounded half away from zero.
void VoiOutputBox(const VoiSaveGeometry& g, const vec3& partOrigin, const vec3& partSize,
                  vec3& size, vec3& origin);

// Whether the grey values are mapped into the window: 16-bit sources into 8-bit files always,
// 8-bit sources when the window is narrower than 0..255.
bool VoiGreyMappingNeeded(bool source16, int bytesOut, double low, double high);

// The run texts of the progress window. First run: `slices` of `total` (all of them: the full
// volume text). Later runs: `saved` written of `total` in `seconds`, `slices` next.
std::string VoiFirstRunText(const std::string& title, int orientation, int slices, int total);
std::string VoiLaterRunText(const std::string& title, int orientation, int saved, int total,
                            int lastIndex, double seconds, int slices);
// The run text as the slice writer's window shows it.
std::string VoiSaveRunText(const std::string& runText, const std::string& title);

// The message when not even one output slice fits, for a slab of `megabytes`.
std::string VoiAllocationFailureText(int megabytes);
// The low-memory question.
std::string VoiLowMemoryQuestion(double usableMB, double oneSliceMB, double tenRunsMB);

// The worst case of a save in several runs: the largest one-slice slab (binned voxels) at ten
// places along the VOI, and the memory (MB) of a tenth of the output slices around it, 0 when
// the VOI goes in no more than three runs.
struct VoiWorstCase {
    double largestSlice = 0;
    double tenthMB = 0;
};
VoiWorstCase EstimateVoiWorstCase(const VoiSaveGeometry& g, int total, int perRun, int bytesOut);
