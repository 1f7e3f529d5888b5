/*
 * Allocates, grows, frees and converts the record array of a VOI list. Each list owns its array
 * alone, so geometry is copied between lists without the pointer, and records are copied one by
 * one. ReleaseVoiList is the common way back to an empty list; InitVoiList starts with it, and
 * CopyVoiList empties its target and gets new room from ResizeVoiArray. New arrays are
 * zero-filled, and a failed allocation shows as a null pointer, not an exception.
 */
#include "document/engine/voi_list_ops.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

VoiRecord* NewRecords(int n) { return new (std::nothrow) VoiRecord[static_cast<size_t>(n)](); }

// Every header field but the counts and the records.
void CopyGeometry(const VoiList& from, VoiList& to) {
    // The assignment below also copies the counts and the pointer. Without putting the target's
    // own back, two lists would own one array and free it twice.
    const int32_t capacity = to.nCapacity, count = to.nVoi;
    VoiRecord* records = to.pVoi;
    to = from;
    to.nCapacity = capacity;
    to.nVoi = count;
    to.pVoi = records;
}

bool HasGeometry(const VoiList& list) {
    return list.nGlobalWidth >= 1 && list.nCurWidth >= 1 && list.iDownX >= 1 &&
           list.fPixelX >= 1e-6f && list.fPixelY >= 1e-6f;
}

// The tolerance is a share of the target and the comparison is strict, so a target of 0 never
// matches, not even a source of 0. CopyVoiList then takes its last branch, where a missing voxel
// size leaves the ratio of the factors.
bool Within1Percent(float source, float target) {
    return std::fabs(target - source) < 0.01f * target;
}

// Rounds to the nearest voxel, 7 * 0.5 = 3.5 to 4, and puts negative starts at 0.
int32_t ScaleStart(int32_t start, float r) {
    const float v = float(start) * r;
    return v > 0.0f ? static_cast<int32_t>(v + 0.5f) : 0;
}

// Moves a box back into [0, length), cutting it when it is longer than the axis.
void ClipAxis(int32_t& start, int32_t& size, int32_t length) {
    // On an axis of 100, a box at 90 of size 20 moves to 80; a box at 0 of size 120 stays there
    // and is cut to 100.
    if (start + size <= length) return;
    if (size <= length)
        start = length - size;
    else
        size = length - start;
}

}  // namespace

// pVoi must be null or come from new[]. It is null afterwards, so a second release does no harm.
void ReleaseVoiList(VoiList& list) {
    delete[] list.pVoi;
    list = VoiList{};
}

// `geometry` must not be the list itself, whose header is cleared first. nVoi stays 0 after
// allocating; the caller sets it once the records are filled.
int InitVoiList(VoiList& list, int n, const VoiList* geometry) {
    ReleaseVoiList(list);
    if (geometry != nullptr) CopyGeometry(*geometry, list);
    if (n <= 0) return 0;
    list.pVoi = NewRecords(n);
    if (list.pVoi == nullptr) return 0;
    list.nCapacity = n;
    return n;
}

int ResizeVoiArray(VoiList& list, int n) {
    if (list.nCurWidth < 1 || list.nCurWidth > list.nGlobalWidth || n < 1) return -1;
    if (list.nVoi <= 0) {
        VoiRecord* records = NewRecords(n);
        if (records == nullptr) return 0;
        delete[] list.pVoi;
        list.pVoi = records;
        list.nCapacity = n;
        return n;
    }
    if (list.pVoi == nullptr) return -1;
    // Grows by n on top of the present capacity, not the present count: 64 records and n = 10 give
    // 74. Added in 64 bits so that the limit can be tested before narrowing.
    const int64_t capacity = int64_t{list.nCapacity} + n;
    if (capacity > INT32_MAX) return 0;
    VoiRecord* records = NewRecords(int(capacity));
    if (records == nullptr) return 0;
    // The old array is freed only after the new one exists and holds the VOIs, so a failed
    // allocation leaves the list intact.
    std::copy(list.pVoi, list.pVoi + list.nVoi, records);
    delete[] list.pVoi;
    list.pVoi = records;
    list.nCapacity = int32_t(capacity);
    return 0;
}

// Source and target must be different lists, as the target's records are freed before the source's
// are read. A failure after that point leaves the target without VOIs.
int CopyVoiList(const VoiList& source, VoiList& target) {
    if (source.nVoi < 1 || source.pVoi == nullptr || source.nCurWidth == 0) return 0;
    delete[] target.pVoi;
    target.pVoi = nullptr;
    target.nCapacity = 0;
    target.nVoi = 0;

    bool convert = true;
    float r[3] = {1, 1, 1};
    if (!HasGeometry(target)) {
        CopyGeometry(source, target);
        convert = false;
    } else if (source.nGlobalWidth == target.nGlobalWidth &&
               source.nGlobalHeight == target.nGlobalHeight &&
               source.nGlobalSlices == target.nGlobalSlices &&
               Within1Percent(source.fPixelX, target.fPixelX) &&
               Within1Percent(source.fPixelY, target.fPixelY) &&
               Within1Percent(source.fPixelZ, target.fPixelZ)) {
        // Both lists describe the same dataset, so the factors alone give the scale: from 2 to 4
        // the ratio is 0.5. Equal current sizes need no scaling.
        convert = source.nCurWidth != target.nCurWidth ||
                  source.nCurHeight != target.nCurHeight ||
                  source.nCurSlices != target.nCurSlices;
        r[0] = float(source.iDownX) / float(std::max(1, target.iDownX));
        r[1] = float(source.iDownY) / float(std::max(1, target.iDownY));
        r[2] = float(source.iDownZ) / float(std::max(1, target.iDownZ));
    } else {
        // The sizes in micrometres of one voxel of each volume: a VOI keeps its place in space.
        // A list that states no voxel size (a list file without one) is in the volume's own
        // voxels; scaled by nothing, every VOI would shrink to nothing.
        auto ratio = [](int32_t sourceDown, float sourcePixel, int32_t targetDown,
                        float targetPixel) {
            const float to = float(std::max(1, targetDown)) * targetPixel;
            if (!(sourcePixel > 0.0f) || !(to > 0.0f))
                return float(std::max(1, sourceDown)) / float(std::max(1, targetDown));
            return float(std::max(1, sourceDown)) * sourcePixel / to;
        };
        // 2 * 10 micrometres in the source against 1 * 5 in the target give 4, so a width of 15
        // becomes 60.
        r[0] = ratio(source.iDownX, source.fPixelX, target.iDownX, target.fPixelX);
        r[1] = ratio(source.iDownY, source.fPixelY, target.iDownY, target.fPixelY);
        r[2] = ratio(source.iDownZ, source.fPixelZ, target.iDownZ, target.fPixelZ);
    }

    const int wanted = std::max(64, int(source.nVoi));
    // With nVoi at 0, ResizeVoiArray returns the new capacity. Its 0 (no memory) and -1 (target
    // width refused) both end here.
    if (ResizeVoiArray(target, wanted) < source.nVoi || target.nCapacity < source.nVoi) return 0;
    for (int32_t i = 0; i < source.nVoi; ++i) {
        VoiRecord v = source.pVoi[i];
        if (convert) {
            v.nWidth = static_cast<int32_t>(float(v.nWidth) * r[0] + 0.5f);
            v.nHeight = static_cast<int32_t>(float(v.nHeight) * r[1] + 0.5f);
            v.nSlices = static_cast<int32_t>(float(v.nSlices) * r[2] + 0.5f);
            v.xStart = ScaleStart(v.xStart, r[0]);
            v.yStart = ScaleStart(v.yStart, r[1]);
            v.zStart = ScaleStart(v.zStart, r[2]);
        }
        // Done without conversion too, since the source's boxes may reach past the volume.
        ClipAxis(v.xStart, v.nWidth, target.nCurWidth);
        ClipAxis(v.yStart, v.nHeight, target.nCurHeight);
        ClipAxis(v.zStart, v.nSlices, target.nCurSlices);
        target.pVoi[i] = v;
    }
    target.nVoi = source.nVoi;
    return target.nVoi;
}
