#pragma once
// An x-ordered copy of a page store: page x of the copy holds column x of every slice, slice
// after slice, so that a sagittal plane is one read of adjacent bytes instead of a pass over every
// page of the store. It costs the volume's size again on disk, in a few files: the columns are
// split into runs, each in a file of its own, because writes into one file wait for each other
// (the file system locks the file for each) and every core writes the copy at once.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MemManager.h"

class ColumnPages {
public:
    // Fills the copy from every page of `pages`, a voxel being `elementBytes` bytes of a row, in
    // files in `folder` (the temporary folder when it is none). 0 when the copy's files cannot be
    // had, would leave less free on their disk than their own size, or a page cannot be read.
    int Build(MemManager& pages, uint32_t elementBytes, const char* folder);
    // Slices first ... first + count - 1 of column x (count x height voxels) into buffer. 0 for a
    // column or slices outside the copy, or a failed read.
    int Read(int32_t x, int32_t first, int32_t count, void* buffer);
    uint32_t ElementBytes() const { return elementBytes_; }
    uint64_t BytesRead() const;

private:
    // Files for runs of `perPart` columns (the last one shorter) of `columnBytes` each, the ones
    // there already when they fit. False when one cannot be had.
    bool MakeFiles(int32_t columns, int32_t perPart, uint32_t columnBytes, const char* folder);

    std::vector<std::unique_ptr<MemManager>> files_;  // file p: columns p x perPart_ ...
    int32_t perPart_ = 0;
    uint32_t elementBytes_ = 0;
    int32_t columns_ = 0;
    int32_t slices_ = 0;
    int32_t height_ = 0;
};
