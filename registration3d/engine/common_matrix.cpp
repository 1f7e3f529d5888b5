/*
 * Fits two volumes onto one grid and sizes the preview buffers that show them. A reference pixel
 * size close to a whole ratio of the target's is adjusted in place, so a grid built afterwards
 * sees the adjusted value. The grid description from BuildCommonMatrix feeds ReducePreviews, which
 * searches for a whole reduction factor under a memory budget. PreparePreviewRecord then combines
 * that grid, the resulting PreviewSize and one side's description into a record that owns its
 * voxel block.
 */
#include "registration3d/engine/common_matrix.h"

#include <algorithm>
#include <cmath>

#include "platform/checked_size.h"
#include "platform/virtual_memory.h"

namespace {

// The ratio is truncated, so a value just above a whole ratio snaps and one just below does not.
// With t = 1.0 and v = 0.4985 the ratio is 2.006 and v becomes 1.0 / 2 = 0.5; with v = 0.5025 it
// is 1.99 and v stays.
void Snap(float t, float& v) {
    // Written as negations so that NaN is turned away together with zero and negative sizes.
    if (!(t > 0) || !(v > 0)) return;
    const double r = double(std::max(t, v)) / double(std::min(t, v));
    if (r - std::trunc(r) >= 0.01) return;
    if (t > v)
        v = float(t / std::trunc(double(t) / v));
    else
        v = float(std::trunc(double(v) / t) * t);
}

int64_t CeilDiv(int64_t a, int64_t n) { return (a + n - 1) / n; }

}  // namespace

void SnapReferencePixelSizes(const ImgDscpGlobal& target, ImgDscpGlobal& reference) {
    Snap(target.pixelSizeX, reference.pixelSizeX);
    Snap(target.pixelSizeY, reference.pixelSizeY);
    Snap(target.pixelSizeZ, reference.pixelSizeZ);
}

ImgDscpGlobal BuildCommonMatrix(const ImgDscpGlobal& d, const ImgDscpGlobal& o) {
    ImgDscpGlobal c{};
    const int32_t wide = int32_t(o.width * o.pixelSizeX / d.pixelSizeX + 0.5f);
    // With d.width = 510 and wide = 514 the excess is 4, so 510 is kept and then rounded up to
    // 512.
    c.width = wide - d.width >= 5 ? wide : d.width;
    c.width = (c.width + 3) / 4 * 4;
    const int32_t high = int32_t(o.height * o.pixelSizeY / d.pixelSizeY + 0.5f);
    c.height = high - d.height >= 5 ? high : d.height;
    c.pixelSizeX = d.pixelSizeX;
    c.pixelSizeY = d.pixelSizeY;
    c.pixelSizeZ = d.pixelSizeX;
    c.centreX = c.width * 0.5f;
    c.centreY = c.height * 0.5f;
    c.zOrigin = std::min(d.zOrigin, o.zOrigin);
    const float end = std::max(d.NrSlice * d.pixelSizeZ + d.zOrigin, o.NrSlice * o.pixelSizeZ + o.zOrigin);
    c.NrSlice = int32_t((end - c.zOrigin) / c.pixelSizeZ + 0.5f);
    c.bytesPerPixel = 1;
    c.rowBytes = c.width;
    return c;
}

double ChannelBytes(int channels, int bytesPerPixel) {
    return double(channels) * (bytesPerPixel > 3 ? 1 : bytesPerPixel);
}

PreviewSize ReducePreviews(const ImgDscpGlobal& common, double c, int previewDim,
                           double freeBytes) {
    const int64_t w = common.width, h = common.height, slices = common.NrSlice;
    double budget = double(previewDim) * previewDim * previewDim;
    const double free = 0.9 * freeBytes;
    if (c * budget > free) budget = free / c;
    PreviewSize p;
    if (budget * 1.5 > c * double(w) * double(h) * double(slices)) {
        // The whole matrix fits: the previews are the matrix itself, at its own pixel size.
        p.x = int32_t(w);
        p.y = int32_t(h);
        p.z = int32_t(slices);
        return p;
    }
    // The first guess comes from the width alone: 1000 pixels at previewDim 256 give int(3.91 +
    // 0.5) = 4.
    int64_t n = std::max<int64_t>(1, int64_t(double(w) / previewDim + 0.5));
    const int64_t largest = std::max({w, h, slices, int64_t(1)});
    // Remembers on which side of the budget the search starts. The loop then moves n in one
    // direction and stops as soon as the size crosses the budget, so it cannot swing between two
    // factors.
    const bool firstBelow =
        c * double(CeilDiv(w, n)) * double(CeilDiv(h, n)) * double(CeilDiv(slices, n)) < budget;
    for (;;) {
        p.x = int32_t((CeilDiv(w, n) + 3) / 4 * 4);
        p.y = int32_t(CeilDiv(h, n));
        p.z = int32_t(CeilDiv(slices, n));
        p.n = int32_t(n);
        const double s = c * double(p.x) * p.y * p.z;
        const bool below = s < budget;
        if (below != firstBelow) break;
        if (below) {
            if (s < 0.6 * budget && n > 2)
                --n;
            else
                break;
        } else if (s > 1.6 * budget && n < largest) {
            ++n;  // beyond the largest dimension nothing shrinks any more
        } else {
            break;
        }
    }
    return p;
}

bool PreparePreviewRecord(Img3DRecord& r, ImgDscpGlobal* side, const ImgDscpGlobal& common,
                          const PreviewSize& size) {
    r.pImgDscpGlobal = side;
    r.outputKind = side->bytesPerPixel;
    r.rangeMax = side->rangeMax;
    r.rangeMin = side->rangeMin;
    r.width = size.x;
    r.stride = size.x * side->bytesPerPixel;
    r.height = size.y;
    r.depth = size.z;
    r.pixelSizeX = size.n * common.pixelSizeX;
    r.pixelSizeY = size.n * common.pixelSizeY;
    r.pixelSizeZ = r.pixelSizeX;
    r.startX = size.x * 0.5f;
    r.startY = size.y * 0.5f;
    // Datasets are centred in the matrix.
    r.offsetX = (side->pixelSizeX * side->centreX - size.x * 0.5f * r.pixelSizeX) / side->pixelSizeX;
    // Half the preview's extent is taken from the position of the side's centre, and the result is
    // turned into side pixels. With side pixels of 1, a centre at 100 and 64 voxels of size 4, the
    // offset is 100 - 128 = -28.
    r.offsetY = (side->pixelSizeY * side->centreY - size.y * 0.5f * r.pixelSizeY) / side->pixelSizeY;
    r.zPosition = common.zOrigin;
    r.zOriginSlices = common.pixelSizeZ > 0 ? common.zOrigin / common.pixelSizeZ : 0;
    // The old outputs go before the new block is requested, so both need not fit in memory at
    // once. Clearing the pointers leaves no dangling block if the size check below fails.
    if (r.memoryOutput != nullptr) VirtualFreeBlock(r.memoryOutput);
    r.memoryOutput = nullptr;
    if (r.diskOutput != nullptr) {
        r.diskOutput->Close();
        delete r.diskOutput;
        r.diskOutput = nullptr;
    }
    size_t bytes = 0;
    if (!CheckedMultiply(size_t(size.x), size_t(size.y), size_t(size.z), bytes) ||
        !CheckedMultiply(bytes, size_t(side->bytesPerPixel), bytes))
        return false;
    r.memoryOutput = static_cast<uint8_t*>(VirtualAllocBlock(bytes));
    return r.memoryOutput != nullptr;
}
