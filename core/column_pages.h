#pragma once
// An x-ordered copy of a page store: page x of the copy holds column x of every slice, slice
// after slice, so that a sagittal plane is one read of adjacent bytes instead of a pass over every
// page of the store. It costs a second file of the volume's size.
#include <cstdint>

#include "core/MemManager.h"

class ColumnPages {
public:
    // Fills the copy from every page of `pages`, a voxel being `elementBytes` bytes of a row, in
    // a file in `folder` (the temporary folder when it is none). 0 when the copy's file cannot be
    // had, would leave less free on its disk than its own size, or a page cannot be read.
    int Build(MemManager& pages, uint32_t elementBytes, const char* folder);
    // Slices first ... first + count - 1 of column x (count x height voxels) into buffer. 0 for a
    // column or slices outside the copy, or a failed read.
    int Read(int32_t x, int32_t first, int32_t count, void* buffer);
    uint32_t ElementBytes() const { return elementBytes_; }
    uint64_t BytesRead() const { return file_.BytesRead(); }

private:
    MemManager file_;
    uint32_t elementBytes_ = 0;
    int32_t columns_ = 0;
    int32_t slices_ = 0;
    int32_t height_ = 0;
};
