#pragma once
// A volume too large for memory, kept in temporary files of equally sized pages (one per
// slice) that are read into memory one at a time. The pages are dealt over a few files in
// turn: writes into one file wait for each other (the file system locks the file for each, and
// a writer the system holds back until the disk catches up holds every other one with it), and
// a load writes pages from every core at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

#include "platform/win_types.h"

class ColumnPages;

// The bytes of one page while views are attached to it. Every view of the page sees this one
// buffer, so a reader attached during a write sees the writer's bytes and two writers of one page
// (or of one granularity block) do not undo each other. Owned by its store.
struct SharedPage {
    int32_t page = -1;
    unsigned char* bytes = nullptr;     // pageSize bytes; only loaded blocks hold the page
    std::vector<uint8_t> loadedBlocks;  // per granularity block: read from the file
    std::vector<uint8_t> dirtyRows;     // rows handed to writable views since the last write-back
    int views = 0;                      // guarded by the store's lock
    int writers = 0;                    // guarded by `lock`
    std::atomic<bool> orphaned{false};  // the store closed while views held it: nothing goes back
    std::mutex lock;                    // loading, dirty rows and write-back
};

class MemManager {
public:
    int hMapping = -1;         // descriptor of the first page file; -1 when the store has no backing
    uint32_t granularity = 0;  // pages start at multiples of it, so any page can be read alone
    int32_t pageCount = 0;
    uint32_t pageSize = 0;    // bytes per page in the file, a multiple of granularity
    int32_t width = 0;        // pixels per row
    int32_t height = 0;       // rows per page
    uint32_t alignment = 0;
    uint32_t bytesPerPixel = 0;
    uint32_t stride = 0;

    MemManager();
    MemManager(const MemManager&) = delete;
    MemManager& operator=(const MemManager&) = delete;
    ~MemManager();

    // The files' space is reserved here: a store that does not fit on its disk fails (0) at once
    // rather than losing pages when they are written. `files` as CreateBacking takes it.
    int Create(int32_t pageCount, SIZE size, uint32_t alignment, uint32_t bytesPerPixel,
               const char* folder, int files = 0);
    // `files`: how many files the pages are dealt over (0: one for each core that writes, at
    // most eight, for a store from 256 MiB on, else one; never more than the pages).
    int CreateBacking(int32_t pageCount, uint32_t pageBytes, const char* folder, int files = 0);
    // The descriptor of the file holding `page` and the page's offset in it; -1 for a page
    // outside the store or a store without backing.
    int PageFile(int32_t page, off_t* offset) const;
    int PageFileCount() const { return int(files_.size()); }
    // Copies a whole page, or blockCount granularity blocks from firstBlock, between the file
    // and buffer (into the file when toFile is set). 1 on success; errorText, when given, holds
    // 512 characters.
    int TransferPage(int32_t page, uint32_t firstBlock, uint32_t blockCount, void* buffer,
                     int toFile, char* errorText);
    // The first `bytes` bytes (at most a row's stride) of row `row` of a page, read straight from
    // the file as TransferPage reads, for a caller that needs one row of many pages. 1 on
    // success; errorText, when given, holds 512 characters.
    int ReadRowBytes(int32_t page, int32_t row, uint32_t bytes, void* buffer, char* errorText);
    // Asks the system to start reading the first `bytes` bytes of row `row` of `count` pages from
    // `first` before ReadRowBytes takes them one by one, so that the disk gets them all at once
    // rather than one a reading thread. Only for a store that outgrows the memory, whose rows
    // are seldom in it; nothing for rows or pages outside the store.
    void AdviseRowBytes(int32_t first, int32_t count, int32_t row, uint32_t bytes);
    // `length` bytes from byte `offset` of a page to or from buffer (into the file when toFile
    // is set). 1 on success; 0 (with the message) for a range beyond the page.
    int TransferBytes(int32_t page, uint64_t offset, size_t length, void* buffer, int toFile,
                      char* errorText);

    // Makes the x-ordered copy of the pages as they are now (core/column_pages.h) in `folder`
    // (as Create takes it), a voxel being `elementBytes` bytes of a row. Any later write to the
    // pages retires the copy. 0, and no copy, when its file cannot be had.
    int BuildColumns(uint32_t elementBytes, const char* folder = nullptr);
    // Slices first ... first + count - 1 of column x of the copy (count x height voxels of
    // `elementBytes`) into buffer. 0 when no copy of such voxels is current: the caller cuts the
    // column from the pages.
    int ReadColumns(int32_t x, uint32_t elementBytes, int32_t first, int32_t count, void* buffer);
    int Close();
    void Release() { Close(); }
    // Bytes read from the page file and its column copy since the store was made: what a cut
    // cost in reads, for the caller that weighs one road against another.
    uint64_t BytesRead() const;
    // Whether every write goes to the disk at once (without being waited for). Create sets it for
    // a store that outgrows the memory; the column copy sets it for its files by the whole copy.
    bool WritesBackAtOnce() const { return writeBackAtOnce_; }
    void SetWriteBackAtOnce(bool atOnce) { writeBackAtOnce_ = atOnce; }

    // The bytes of a whole page, or of blockCount granularity blocks from firstBlock (both 0 for
    // the whole page), shared with every other view of the page: read from the file as needed
    // and, unless readOnly, written back when the last writer unmaps. Null with the message
    // (errorText, when given, holds 512 characters) for a store without backing, a page out of
    // range or blocks beyond the page. Give it back with UnmapView before the store closes.
    void* MapPage(int32_t page, int readOnly, uint32_t firstBlock, uint32_t blockCount,
                  char* errorText);
    // Gives back what MapPage returned, with the same readOnly. 0 (with the message) when this
    // was the page's last writer and its rows could not be written back, or the pointer is not
    // a mapped view of this store.
    int UnmapView(void* view, int readOnly, char* errorText);

    // A view's share of a page: the page's shared buffer with blocks firstBlock ...
    // firstBlock + blockCount - 1 read from the file. A writable share marks rows firstRow ...
    // firstRow + rowCount - 1 for writing back. Null (with the message) when reading fails.
    SharedPage* AcquirePage(int32_t page, uint32_t firstBlock, uint32_t blockCount,
                            uint32_t firstRow, uint32_t rowCount, bool writable, char* errorText);
    // Gives a share back. The last writable share writes the marked rows back; 0 (with the
    // message) when that fails.
    int ReleasePage(SharedPage* shared, bool writable, char* errorText);

private:
    // The file range of a whole page or of a run of its blocks; false (with the message) for a
    // store without backing or a page out of range.
    bool LocatePage(int32_t page, uint32_t firstBlock, uint32_t blockCount, int& file,
                    off_t& offset, size_t& length, char* errorText) const;
    // length bytes at offset of `file` to or from buffer; page names the page in the message.
    int TransferRange(int32_t page, int file, off_t offset, size_t length, void* buffer,
                      bool toFile, char* errorText);
    int LoadBlocks(SharedPage& shared, uint32_t firstBlock, uint32_t blockCount, char* errorText);
    int WriteBackDirtyRows(SharedPage& shared, char* errorText);
    void FreeSharedPages();

    std::vector<int> files_;  // page p in files_[p % size] at (p / size) pages; [0] is hMapping
    std::mutex pagesLock_;               // attached_ and spare_, and every SharedPage::views
    std::vector<SharedPage*> attached_;  // pages with views
    std::vector<SharedPage*> spare_;     // detached pages whose buffers are kept for reuse

    std::unique_ptr<ColumnPages> columns_;  // made once, kept until Close
    // Writes to the pages so far, and their count when the copy was last made: the copy is
    // current while the two agree.
    std::atomic<uint64_t> writes_{0};
    std::atomic<uint64_t> columnsAt_{UINT64_MAX};
    std::atomic<uint64_t> bytesRead_{0};
    bool writeBackAtOnce_ = false;
};

// Whether a store of `bytes` outgrows the memory the process can still take (half of it, as the
// system and every control group around the process allow): its written pages cannot stay in
// memory, and left to pile up they would be flushed only once they crowd it, when every writer
// and every reader that needs a page freed waits for the disk.
bool OutgrowsMemory(uint64_t bytes);

// The allocation granularity of page files: 64 KiB, a multiple of every page size here.
constexpr uint32_t kPageGranularity = 65536;
