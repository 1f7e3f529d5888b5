/*
 * Finds, in whole huge pages, which units behind the sampling can go under the slices about to be
 * read. Release raises the limit, Spare counts the units below it that are not yet moved, and
 * Prepare spends them from the lowest up, raising taken_ and prepared_. Covers weighs the same
 * units without changing anything.
 */
#include "document/engine/slab_page_recycler.h"

#include <algorithm>
#include <cstdint>

#include "platform/virtual_memory.h"

SlabPageRecycler::SlabPageRecycler(uint8_t* data, size_t blockBytes, size_t sliceBytes,
                                   int32_t slices)
    : data_(data),
      units_(int64_t(blockBytes / kHugePageBytes)),
      sliceBytes_(sliceBytes),
      slices_(std::max(slices, 0)) {
    if (reinterpret_cast<uintptr_t>(data) % kHugePageBytes != 0 || sliceBytes == 0) data_ = nullptr;
}

// The present mark is the lower bound, so a smaller value never takes a release back.
void SlabPageRecycler::Release(int32_t below) { released_ = std::clamp(below, released_, slices_); }

int64_t SlabPageRecycler::FirstUnit(int32_t first) const {
    const uint64_t start = uint64_t(std::max(first, 0)) * sliceBytes_;
    // Rounded up: with slices of 1.5 units, slice 1 starts inside unit 1, which reading slice 0
    // touched, so its own units start at 2.
    return std::max(prepared_, int64_t((start + kHugePageBytes - 1) / kHugePageBytes));
}

int64_t SlabPageRecycler::EndUnit(int32_t end) const {
    const uint64_t stop = uint64_t(std::clamp(end, 0, slices_)) * sliceBytes_;
    return std::min(units_, int64_t((stop + kHugePageBytes - 1) / kHugePageBytes));
}

int64_t SlabPageRecycler::Spare(int32_t first) const {
    // A unit that holds a byte of a slice still sampled, or not read yet, stays.
    const uint64_t free =
        uint64_t(std::clamp(std::min(released_, first), 0, slices_)) * sliceBytes_;
    // Rounded down, so a unit shared with a slice still needed is not counted.
    return std::max<int64_t>(int64_t(free / kHugePageBytes) - taken_, 0);
}

bool SlabPageRecycler::Touched(int64_t unit) const {
    return PagesResident(data_ + unit * int64_t(kHugePageBytes), kHugePageBytes);
}

bool SlabPageRecycler::Covers(int32_t first, int32_t end) const {
    if (data_ == nullptr) return false;
    int64_t wanted = 0;
    for (int64_t unit = FirstUnit(first); unit < EndUnit(end); ++unit)
        if (!Touched(unit)) ++wanted;
    return wanted <= Spare(first);
}

void SlabPageRecycler::Prepare(int32_t first, int32_t end) {
    if (data_ == nullptr) return;
    const int64_t last = EndUnit(end);
    for (int64_t unit = FirstUnit(first); unit < last; ++unit) {
        // Advanced even when nothing is moved: the coming read touches this unit, so it must not
        // be a target later.
        prepared_ = unit + 1;
        if (Spare(first) == 0) continue;
        if (Touched(unit)) continue;
        uint8_t* to = data_ + unit * int64_t(kHugePageBytes);
        if (!MoveBlockPages(data_ + taken_ * int64_t(kHugePageBytes), to, kHugePageBytes)) {
            // The system moves no pages: none are moved from now on.
            data_ = nullptr;
            return;
        }
        ++taken_;
    }
}
