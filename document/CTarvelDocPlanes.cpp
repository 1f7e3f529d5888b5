#include <new>

#include "document/CTarvelDoc.h"
#include "document/engine/plane_buffers.h"

namespace {

// A buffer of `bytes` left uncleared (the reslicing fills it); null for 0 or when memory ran out.
std::unique_ptr<uint8_t[]> Uncleared(size_t bytes) {
    return std::unique_ptr<uint8_t[]>(bytes == 0 ? nullptr : new (std::nothrow) uint8_t[bytes]);
}

}  // namespace

void CTarvelDoc::AllocPlaneBuffers(int xy, int xz, int zy) {
    // Every navigation asks, mostly for nothing: the kept worker goes only with a buffer it
    // could still be cutting into.
    if (!xy && !xz && !zy) return;
    StopReslicing();
    const PlaneSizes sizes = ComputePlaneSizes(DescribePlaneSource(*this));
    if (xy) {
        pPlaneXY.reset();
        pPlaneXY = Uncleared(sizes.xy);
    }
    if (xz) {
        pPlaneXZ.reset();
        pPlaneXZ = Uncleared(sizes.xz);
    }
    if (zy) {
        pPlaneZY.reset();
        pPlaneZY = Uncleared(sizes.zy);
    }
}

void CTarvelDoc::FreePlaneBuffers(int xy, int xz, int zy) {
    StopReslicing();
    if (xy) pPlaneXY.reset();
    if (xz) pPlaneXZ.reset();
    if (zy) pPlaneZY.reset();
}
