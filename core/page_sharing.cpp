// How the views of one page store share a page: one buffer per page, read from the file a
// granularity block at a time as views need them, written back row by row when the last writer
// lets go.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <thread>

#include "core/MemManager.h"
#include "platform/virtual_memory.h"

namespace {

// Detached pages kept with their buffers, so that a worker stepping from page to page reuses its
// buffer instead of faulting fresh memory in for every page.
size_t SparePagesKept() {
    // Asking the system reads files under /sys: once is enough.
    static const size_t kept = std::max(2u, std::thread::hardware_concurrency());
    return kept;
}

void DeleteSharedPage(SharedPage* shared) {
    VirtualFreeBlock(shared->bytes);
    delete shared;
}

// A page record with its buffer and its block and row marks; null when memory is short.
SharedPage* NewSharedPage(uint32_t pageBytes, uint32_t blocks, int32_t rows) {
    auto* shared = new (std::nothrow) SharedPage;
    if (!shared) return nullptr;
    shared->bytes = static_cast<unsigned char*>(VirtualAllocBlock(pageBytes));
    try {
        shared->loadedBlocks.resize(blocks);
        shared->dirtyRows.resize(size_t(rows));
    } catch (const std::bad_alloc&) {
        DeleteSharedPage(shared);
        return nullptr;
    }
    if (shared->bytes) return shared;
    DeleteSharedPage(shared);
    return nullptr;
}

}  // namespace

SharedPage* MemManager::AcquirePage(int32_t page, uint32_t firstBlock, uint32_t blockCount,
                                    uint32_t firstRow, uint32_t rowCount, bool writable,
                                    char* errorText) {
    if (errorText) errorText[0] = '\0';
    SharedPage* shared = nullptr;
    {
        std::lock_guard<std::mutex> hold(pagesLock_);
        for (SharedPage* candidate : attached_)
            if (candidate->page == page) shared = candidate;
        if (!shared) {
            if (!spare_.empty()) {
                shared = spare_.back();
                spare_.pop_back();
            } else if (!(shared = NewSharedPage(pageSize, pageSize / granularity, height))) {
                if (errorText)
                    std::snprintf(errorText, 512, "Failed mapping view at %d, code %d.", page, 12);
                return nullptr;
            }
            // Every spare page has the sizes of this store's pages (Close frees them).
            shared->page = page;
            std::fill(shared->loadedBlocks.begin(), shared->loadedBlocks.end(), 0);
            std::fill(shared->dirtyRows.begin(), shared->dirtyRows.end(), 0);
            shared->writers = 0;
            attached_.push_back(shared);
        }
        ++shared->views;
    }
    std::unique_lock<std::mutex> hold(shared->lock);
    if (!LoadBlocks(*shared, firstBlock, blockCount, errorText)) {
        // Nothing was handed out: give the share back without a write-back of its own.
        hold.unlock();
        ReleasePage(shared, false, nullptr);
        return nullptr;
    }
    if (writable) {
        ++shared->writers;
        // A band may reach into the slack after the last row, which holds no pixels.
        const auto begin = size_t(std::min<uint64_t>(firstRow, uint64_t(height)));
        const auto end =
            size_t(std::min<uint64_t>(uint64_t(firstRow) + rowCount, uint64_t(height)));
        std::fill(shared->dirtyRows.begin() + begin, shared->dirtyRows.begin() + end, 1);
    }
    return shared;
}

int MemManager::LoadBlocks(SharedPage& shared, uint32_t firstBlock, uint32_t blockCount,
                           char* errorText) {
    const uint32_t end = firstBlock + blockCount;
    for (uint32_t block = firstBlock; block < end;) {
        if (shared.loadedBlocks[block]) {
            ++block;
            continue;
        }
        uint32_t run = block;
        while (run < end && !shared.loadedBlocks[run]) ++run;
        if (!TransferPage(shared.page, block, run - block,
                          shared.bytes + size_t(block) * granularity, 0, errorText))
            return 0;
        std::fill(shared.loadedBlocks.begin() + block, shared.loadedBlocks.begin() + run, 1);
        block = run;
    }
    return 1;
}

int MemManager::WriteBackDirtyRows(SharedPage& shared, char* errorText) {
    int written = 1;
    const auto rows = static_cast<uint32_t>(shared.dirtyRows.size());
    for (uint32_t row = 0; row < rows;) {
        if (!shared.dirtyRows[row]) {
            ++row;
            continue;
        }
        uint32_t run = row;
        while (run < rows && shared.dirtyRows[run]) ++run;
        const size_t first = size_t(row) * stride;
        off_t offset = 0;
        const int file = PageFile(shared.page, &offset);
        if (written && !TransferRange(shared.page, file, offset + off_t(first),
                                      size_t(run - row) * stride, shared.bytes + first, true,
                                      errorText))
            written = 0;
        row = run;
    }
    std::fill(shared.dirtyRows.begin(), shared.dirtyRows.end(), 0);
    return written;
}

int MemManager::ReleasePage(SharedPage* shared, bool writable, char* errorText) {
    if (errorText) errorText[0] = '\0';
    int written = 1;
    if (writable) {
        std::lock_guard<std::mutex> hold(shared->lock);
        if (--shared->writers == 0 && !shared->orphaned)
            written = WriteBackDirtyRows(*shared, errorText);
    }
    std::lock_guard<std::mutex> hold(pagesLock_);
    if (--shared->views > 0) return written;
    if (shared->orphaned) {
        DeleteSharedPage(shared);
        return written;
    }
    attached_.erase(std::find(attached_.begin(), attached_.end(), shared));
    if (spare_.size() < SparePagesKept())
        spare_.push_back(shared);
    else
        DeleteSharedPage(shared);
    return written;
}

void* MemManager::MapPage(int32_t page, int readOnly, uint32_t firstBlock, uint32_t blockCount,
                          char* errorText) {
    int file = -1;
    off_t offset = 0;
    size_t length = 0;
    if (!LocatePage(page, firstBlock, blockCount, file, offset, length, errorText))
        return nullptr;
    const uint32_t pageBlocks = pageSize / granularity;
    if (firstBlock == 0 && blockCount == 0) blockCount = pageBlocks;
    if (blockCount == 0 || firstBlock >= pageBlocks || blockCount > pageBlocks - firstBlock) {
        if (errorText)
            std::snprintf(errorText, 512, "Failed mapping view at %d, code %d.", page, EINVAL);
        return nullptr;
    }
    // A writer of blocks may change every row that reaches into them.
    uint32_t firstRow = 0, rowCount = 0;
    if (!readOnly && stride > 0) {
        const uint64_t start = uint64_t(firstBlock) * granularity;
        const uint64_t end = start + uint64_t(blockCount) * granularity;
        firstRow = static_cast<uint32_t>(start / stride);
        rowCount = static_cast<uint32_t>((end + stride - 1) / stride - firstRow);
    }
    SharedPage* shared =
        AcquirePage(page, firstBlock, blockCount, firstRow, rowCount, !readOnly, errorText);
    return shared ? shared->bytes + size_t(firstBlock) * granularity : nullptr;
}

int MemManager::UnmapView(void* view, int readOnly, char* errorText) {
    if (errorText) errorText[0] = '\0';
    SharedPage* shared = nullptr;
    {
        std::lock_guard<std::mutex> hold(pagesLock_);
        const auto* bytes = static_cast<const unsigned char*>(view);
        for (SharedPage* candidate : attached_)
            if (bytes >= candidate->bytes && bytes < candidate->bytes + pageSize)
                shared = candidate;
    }
    if (!shared) {
        if (errorText) std::snprintf(errorText, 512, "No mapped view at %p.", view);
        return 0;
    }
    return ReleasePage(shared, !readOnly, errorText);
}

void MemManager::FreeSharedPages() {
    std::lock_guard<std::mutex> hold(pagesLock_);
    for (SharedPage* shared : spare_) DeleteSharedPage(shared);
    spare_.clear();
}
