/*
 * Finds the volume being viewed, in memory or in disk pages, and works out the bytes each view
 * plane needs. Both sources are brought to the same `PlaneSource` form, so the size computation
 * need not know which was used.
 */
#include "document/engine/plane_buffers.h"

#include "document/engine/DocumentState.h"
#include "platform/checked_size.h"

namespace {

size_t Product(int64_t a, int64_t b, int64_t c) {
    size_t product = 0;
    // The sign is tested before the casts, since a negative factor would turn into a huge unsigned
    // one.
    if (a <= 0 || b <= 0 || c <= 0 ||
        !CheckedMultiply(static_cast<size_t>(a), static_cast<size_t>(b), static_cast<size_t>(c),
                         product))
        return 0;
    return product;
}

}  // namespace

PlaneSource DescribePlaneSource(const DocumentState& state) {
    PlaneSource source;
    source.colour = state.bRgbVolume != 0;
    const VolumeBuffer* volume = state.pImg3D.get();
    if (state.bImg3DInRam && volume != nullptr && volume->rows != nullptr && volume->slices > 0) {
        source.rowSamples = static_cast<int64_t>(volume->samplesPerVoxel) * volume->width;
        source.height = volume->height;
        source.slices = volume->slices;
        source.bytesPerSample = 1;
        return source;
    }
    // The VOI view has its own page buffer.
    const MemManager& pages = state.iViewMode == kView3DVoi ? state.memMgr2 : state.memMgr;
    source.rowSamples = pages.width;
    source.height = pages.height;
    source.slices = pages.pageCount;
    source.bytesPerSample = pages.bytesPerPixel;
    return source;
}

PlaneSizes ComputePlaneSizes(const PlaneSource& source) {
    PlaneSizes sizes;
    sizes.xy = Product(source.rowSamples, source.height, source.bytesPerSample);
    sizes.xz = Product(source.rowSamples, source.slices, source.bytesPerSample);
    // This plane takes its rows from height and slices, which hold no samples per voxel, so colour
    // needs the 3 here: 100 x 50 gives 15000 bytes.
    sizes.zy = Product(source.height, source.slices, source.colour ? 3 : source.bytesPerSample);
    return sizes;
}
