#pragma once
// Sizes of the three view-plane buffers of 3D viewing, from the loaded volume in memory or in
// its disk pages. Rows are packed: W samples of B bytes each.
#include <cstddef>
#include <cstdint>

struct DocumentState;

// The volume the planes are cut from: row length in samples (samples per voxel x width),
// height, slices and bytes per sample; colour volumes give the sagittal plane 3 bytes a sample.
struct PlaneSource {
    int64_t rowSamples = 0;
    int64_t height = 0;
    int64_t slices = 0;
    int64_t bytesPerSample = 0;
    bool colour = false;
};

// Bytes of the transaxial (W x H x B), coronal (W x S x B) and sagittal (H x S x 3 or B) planes;
// 0 for a plane with a zero factor or whose size does not fit.
struct PlaneSizes {
    size_t xy = 0;
    size_t xz = 0;
    size_t zy = 0;
};

// The volume in memory when it holds slices, else the disk buffer of the view mode.
PlaneSource DescribePlaneSource(const DocumentState& state);

PlaneSizes ComputePlaneSizes(const PlaneSource& source);
