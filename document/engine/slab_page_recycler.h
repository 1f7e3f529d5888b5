#pragma once
// The memory of a volume read slice after slice, in rising order, while it is sampled behind the
// reading: the pages of slices no longer sampled are moved ahead, under the slices read next. A
// fresh page is zeroed by the system at its first touch, which costs more than reading into it,
// so a long volume read this way touches about a window of fresh pages instead of all of them.
// The unit is a huge page: the volume's block starts on one (platform/virtual_memory.h).
#include <cstddef>
#include <cstdint>

class SlabPageRecycler {
public:
    // Nothing is moved.
    SlabPageRecycler() = default;
    // The volume's block (its first voxel and its bytes) and its slices of `sliceBytes`. Only
    // whole huge pages of the block are moved: none when it does not start on one.
    SlabPageRecycler(uint8_t* data, size_t blockBytes, size_t sliceBytes, int32_t slices);

    // Whether pages are moved at all: not for a block off a huge page, nor once the system
    // refused to move them.
    bool Moving() const { return data_ != nullptr; }
    // Slices below `below` are sampled no more.
    void Release(int32_t below);
    // Whether released pages are there for every untouched page that reading slices
    // [first, end) would touch. Slices below `first` are read.
    bool Covers(int32_t first, int32_t end) const;
    // Before slices [first, end) are read: moves released pages under their untouched pages,
    // as many as there are. Slices below `first` are read, none from `first` on.
    void Prepare(int32_t first, int32_t end);

private:
    // The units that reading [first, end) touches first: from the first one starting in slice
    // `first` (or after the units prepared already) to the last one starting before `end`.
    int64_t FirstUnit(int32_t first) const;
    int64_t EndUnit(int32_t end) const;
    // Units wholly below the released slices and the slices read, not moved away yet.
    int64_t Spare(int32_t first) const;
    bool Touched(int64_t unit) const;

    uint8_t* data_ = nullptr;
    int64_t units_ = 0;  // whole huge pages of the block
    size_t sliceBytes_ = 0;
    int32_t slices_ = 0;
    int32_t released_ = 0;
    int64_t taken_ = 0;     // units below have been moved away
    int64_t prepared_ = 0;  // units below have been given pages, or had them
};
