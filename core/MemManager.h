#pragma once
// A volume too large for memory, kept in a temporary file of equally sized pages (one per
// slice) that are mapped into memory one at a time.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "platform/win_types.h"

class MemManager {
public:
    int hMapping = -1;        // descriptor of the page file; -1 when the store has no backing
    uint32_t granularity = 0; // pages start at multiples of it, so any page can be mapped alone
    int32_t pageCount = 0;
    uint32_t pageSize = 0;    // bytes per page in the file, a multiple of granularity
    char fileName[260] = {};  // the page file while it has a name (see CreateBacking)
    int32_t width = 0;        // pixels per row
    int32_t height = 0;       // rows per page
    uint32_t alignment = 0;
    uint32_t bytesPerPixel = 0;
    uint32_t stride = 0;

    MemManager() = default;
    MemManager(const MemManager&) = delete;
    MemManager& operator=(const MemManager&) = delete;
    ~MemManager() { Release(); }

    int Create(int32_t pageCount, SIZE size, uint32_t alignment, uint32_t bytesPerPixel,
               const char* folder);
    int CreateBacking(int32_t pageCount, uint32_t pageBytes, const char* folder);
    // A view of a whole page, or of blockCount granularity blocks from firstBlock; unmap it with
    // UnmapView. errorText, when given, holds 512 characters.
    void* MapPage(int32_t page, int readOnly, uint32_t firstBlock, uint32_t blockCount,
                  char* errorText);
    // Copies a whole page, or blockCount granularity blocks from firstBlock, between the file
    // and buffer (into the file when toFile is set). 1 on success; errorText as for MapPage.
    int TransferPage(int32_t page, uint32_t firstBlock, uint32_t blockCount, void* buffer,
                     int toFile, char* errorText);
    int Close();
    void Release() { Close(); }

private:
    // The file range of a whole page or of a run of its blocks; false (with the message) for a
    // store without backing or a page out of range.
    bool LocatePage(int32_t page, uint32_t firstBlock, uint32_t blockCount, off_t& offset,
                    size_t& length, char* errorText) const;
};

// The allocation granularity of page files: 64 KiB, a multiple of every page size here.
constexpr uint32_t kPageGranularity = 65536;
