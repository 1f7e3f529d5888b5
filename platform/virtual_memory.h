#pragma once
// The page allocator behind every image's and volume's pixel block and row table.
// Blocks are anonymous, page-aligned and zero-filled; large ones ask for transparent huge pages,
// because the first touch of fresh 4 KiB pages costs about forty times more than of huge pages.
// A block is released by its address alone, so callers need not remember its size.
#include <cstddef>

// Blocks of this size or more are placed on a huge-page boundary and marked for huge pages; their
// last huge page is mapped whole.
constexpr size_t kHugePageBytes = size_t{2} << 20;

// The size to ask for a block of `bytes`: a block of half a huge page or more is filled out to a
// whole one, which is touched for less than the 4 KiB pages of the half.
constexpr size_t FilledToHugePage(size_t bytes) {
    return bytes >= kHugePageBytes / 2 && bytes < kHugePageBytes ? kHugePageBytes : bytes;
}

// Returns a zero-filled block of at least `bytes` bytes, or null when `bytes` is 0 or the
// memory cannot be had. Never throws.
void* VirtualAllocBlock(size_t bytes);

// Releases a block of VirtualAllocBlock; null is ignored.
void VirtualFreeBlock(void* block);
