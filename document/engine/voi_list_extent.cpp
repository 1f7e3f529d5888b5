/*
 * Brings the VOIs of a list to one common size. GetVoiListExtent first settles the three target
 * sizes from one chosen VOI, the largest or the mean, then cuts them to the current volume, and
 * only then rewrites the records in place. ResizedStart works out each new start from the old
 * start and old size, so it has to run before the sizes are overwritten.
 */
#include "document/engine/voi_list_extent.h"

#include <algorithm>

namespace {

// A new start for a run of `from` resized to `to` about its centre, kept inside [0, extent).
int32_t ResizedStart(int32_t start, int32_t from, int32_t to, int32_t extent) {
    // Start 10 and size 5 resized to 8 give (20 + 5 - 8) / 2 = 8.
    int32_t result = (2 * start + from - to) / 2;
    if (result < 0) result = 0;
    if (result + to > extent) result = extent - to;
    return result;
}

}  // namespace

bool GetVoiListExtent(VoiList& list, int index, uint8_t useMaximum) {
    if (list.nVoi < 1 || list.nCurWidth < 1 || list.pVoi == nullptr) return false;
    const int32_t n = list.nVoi;
    int32_t size[3] = {0, 0, 0};
    if (index >= 0 && index < n) {
        const VoiRecord& v = list.pVoi[index];
        size[0] = v.nWidth;
        size[1] = v.nHeight;
        size[2] = v.nSlices;
    } else {
        // Summed in 64 bits, as the sizes of many VOIs together may exceed 32 bits.
        int64_t sum[3] = {0, 0, 0};
        for (int32_t i = 0; i < n; ++i) {
            const VoiRecord& v = list.pVoi[i];
            const int32_t s[3] = {v.nWidth, v.nHeight, v.nSlices};
            for (int k = 0; k < 3; ++k) {
                size[k] = std::max(size[k], s[k]);
                sum[k] += s[k];
            }
        }
        // Adding n - 1 rounds the mean up: a sum of 45 over 4 VOIs gives 48 / 4 = 12.
        if (!useMaximum)
            for (int k = 0; k < 3; ++k) size[k] = static_cast<int32_t>((n - 1 + sum[k]) / n);
    }
    const int32_t extent[3] = {list.nCurWidth, list.nCurHeight, list.nCurSlices};
    // ResizedStart needs a size no longer than the axis, otherwise its last step would give a
    // negative start.
    for (int k = 0; k < 3; ++k) size[k] = std::min(size[k], extent[k]);
    for (int32_t i = 0; i < n; ++i) {
        VoiRecord& v = list.pVoi[i];
        if (v.nWidth == size[0] && v.nHeight == size[1] && v.nSlices == size[2]) continue;
        v.xStart = ResizedStart(v.xStart, v.nWidth, size[0], extent[0]);
        v.yStart = ResizedStart(v.yStart, v.nHeight, size[1], extent[1]);
        v.zStart = ResizedStart(v.zStart, v.nSlices, size[2], extent[2]);
        v.nWidth = size[0];
        v.nHeight = size[1];
        v.nSlices = size[2];
    }
    return true;
}
