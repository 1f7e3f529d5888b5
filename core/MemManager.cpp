#include "core/MemManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <thread>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/column_pages.h"
#include "platform/available_memory.h"
#include "platform/temp_folder.h"

namespace {

bool IsFolder(const char* folder) {
    struct stat st;
    return folder && *folder && stat(folder, &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes a page file; it is unlinked at once, so that no file is left behind whatever way the
// program ends, and the descriptor keeps it alive until Close.
int OpenPageFile(const char* folder) {
    std::string dir = IsFolder(folder) ? folder : TarvelTempFolder();
    if (!dir.empty()) {
        std::string pattern = dir + "/KorXXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) {
            unlink(pattern.c_str());
            return fd;
        }
    }
    // Without a file the pages live in anonymous shared memory, as a store backed by the
    // system's paging file would.
    return memfd_create("Kor", MFD_CLOEXEC);
}

// One file for each core that writes pages at once, as the loader's readers do; a small store
// is written in a moment either way and keeps to one descriptor.
int DefaultPageFiles(uint64_t bytes) {
    constexpr uint64_t kSplitFrom = uint64_t(256) << 20;
    return bytes < kSplitFrom ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

}  // namespace

MemManager::MemManager() = default;
MemManager::~MemManager() { Release(); }

int MemManager::Create(int32_t count, SIZE pageSizeInPixels, uint32_t rowAlignment,
                       uint32_t pixelBytes, const char* folder, int files) {
    if (pageSizeInPixels.cx <= 0 || pageSizeInPixels.cy <= 0 || rowAlignment == 0) return 0;
    const uint64_t rowBytes = uint64_t(uint32_t(pageSizeInPixels.cx)) * pixelBytes;
    const uint64_t paddedRow =
        rowBytes % rowAlignment ? (rowBytes / rowAlignment + 1) * rowAlignment : rowBytes;
    const uint64_t pageBytes = uint64_t(uint32_t(pageSizeInPixels.cy)) * paddedRow;
    // A page must stay addressable by 32-bit offsets, as the file's layout has it.
    if (pageBytes > UINT32_MAX - kPageGranularity) return 0;
    stride = static_cast<uint32_t>(pageBytes / uint32_t(pageSizeInPixels.cy));
    const int result = CreateBacking(count, static_cast<uint32_t>(pageBytes), folder, files);
    if (result) {
        alignment = rowAlignment;
        bytesPerPixel = pixelBytes;
        width = pageSizeInPixels.cx;
        height = pageSizeInPixels.cy;
    }
    return result;
}

int MemManager::CreateBacking(int32_t count, uint32_t pageBytes, const char* folder, int files) {
    if (count <= 0 || pageBytes == 0) return 0;
    Close();
    granularity = kPageGranularity;
    pageCount = count;
    pageSize = (pageBytes + granularity - 1) / granularity * granularity;

    const uint64_t bytes = uint64_t(pageSize) * uint64_t(pageCount);
    const int fileCount = std::min(files > 0 ? files : DefaultPageFiles(bytes), int(count));
    for (int k = 0; k < fileCount; ++k) {
        const int fd = OpenPageFile(folder);
        if (fd < 0) {
            Close();
            return 0;
        }
        files_.push_back(fd);
        // A sparse file would take its blocks only when pages are written, and on a full disk
        // those writes would fail long after the store was promised.
        const int32_t pagesHere = (count - k + fileCount - 1) / fileCount;
        if (posix_fallocate(fd, 0, off_t(pageSize) * pagesHere) != 0) {
            Close();
            return 0;
        }
    }
    hMapping = files_.front();
    writeBackAtOnce_ = OutgrowsMemory(bytes);
    return 1;
}

int MemManager::PageFile(int32_t page, off_t* offset) const {
    if (files_.empty() || uint32_t(page) >= uint32_t(pageCount)) return -1;
    const auto count = int32_t(files_.size());
    if (offset) *offset = off_t(page / count) * pageSize;
    return files_[size_t(page % count)];
}

bool OutgrowsMemory(uint64_t bytes) {
    const uint64_t room = AvailableProcessMemory();
    return room != UINT64_MAX && bytes > room / 2;
}

bool MemManager::LocatePage(int32_t page, uint32_t firstBlock, uint32_t blockCount, int& file,
                            off_t& offset, size_t& length, char* errorText) const {
    if (errorText) errorText[0] = '\0';
    file = PageFile(page, &offset);
    if (file < 0) {
        if (errorText)
            std::snprintf(errorText, 512,
                          "Failed mapping view at %d (of %d). Invalid file handle or invalid page "
                          "range?",
                          page, pageCount);
        return false;
    }
    length = pageSize;
    if (firstBlock || blockCount) {
        offset += off_t(firstBlock) * granularity;
        length = size_t(blockCount) * granularity;
    }
    return true;
}

int MemManager::TransferPage(int32_t page, uint32_t firstBlock, uint32_t blockCount, void* buffer,
                             int toFile, char* errorText) {
    int file = -1;
    off_t offset = 0;
    size_t length = 0;
    if (!LocatePage(page, firstBlock, blockCount, file, offset, length, errorText)) return 0;
    return TransferRange(page, file, offset, length, buffer, toFile != 0, errorText);
}

int MemManager::ReadRowBytes(int32_t page, int32_t row, uint32_t bytes, void* buffer,
                             char* errorText) {
    int file = -1;
    off_t offset = 0;
    size_t length = 0;
    if (!LocatePage(page, 0, 0, file, offset, length, errorText)) return 0;
    if (row < 0 || row >= height || bytes > stride) {
        if (errorText)
            std::snprintf(errorText, 512, "Failed reading row %d of page %d.", row, page);
        return 0;
    }
    return TransferRange(page, file, offset + off_t(row) * stride, bytes, buffer, false,
                         errorText);
}

void MemManager::AdviseRowBytes(int32_t first, int32_t count, int32_t row, uint32_t bytes) {
    if (!writeBackAtOnce_ || hMapping < 0 || row < 0 || row >= height || bytes > stride ||
        first < 0 || count < 0 || count > pageCount - first)
        return;
    for (int32_t page = first; page < first + count; ++page) {
        off_t offset = 0;
        const int file = PageFile(page, &offset);
        posix_fadvise(file, offset + off_t(row) * stride, off_t(bytes), POSIX_FADV_WILLNEED);
    }
}

int MemManager::TransferBytes(int32_t page, uint64_t offset, size_t length, void* buffer,
                              int toFile, char* errorText) {
    int file = -1;
    off_t start = 0;
    size_t pageBytes = 0;
    if (!LocatePage(page, 0, 0, file, start, pageBytes, errorText)) return 0;
    if (offset > pageBytes || length > pageBytes - offset) {
        if (errorText)
            std::snprintf(errorText, 512, "Failed mapping view at %d, code %d.", page, EINVAL);
        return 0;
    }
    return TransferRange(page, file, start + off_t(offset), length, buffer, toFile != 0,
                         errorText);
}

int MemManager::BuildColumns(uint32_t elementBytes, const char* folder) {
    columnsAt_ = UINT64_MAX;
    const uint64_t before = writes_.load();
    if (!columns_) columns_ = std::make_unique<ColumnPages>();
    if (!columns_->Build(*this, elementBytes, folder)) return 0;
    columnsAt_ = before;
    return 1;
}

int MemManager::ReadColumns(int32_t x, uint32_t elementBytes, int32_t first, int32_t count,
                            void* buffer) {
    const uint64_t at = columnsAt_.load();
    if (!columns_ || at != writes_.load() || columns_->ElementBytes() != elementBytes) return 0;
    if (!columns_->Read(x, first, count, buffer)) return 0;
    // A write that began meanwhile may have been missed by the copy.
    return columnsAt_.load() == at && writes_.load() == at;
}

uint64_t MemManager::BytesRead() const {
    return bytesRead_.load() + (columns_ ? columns_->BytesRead() : 0);
}

int MemManager::TransferRange(int32_t page, int file, off_t offset, size_t length, void* buffer,
                              bool toFile, char* errorText) {
    auto* bytes = static_cast<char*>(buffer);
    const off_t start = offset;
    const size_t total = length;
    // Counted before the bytes change, so that a reader of the column copy sees it either way.
    if (toFile)
        ++writes_;
    else
        bytesRead_.fetch_add(length, std::memory_order_relaxed);
    while (length > 0) {
        const ssize_t done =
            toFile ? pwrite(file, bytes, length, offset) : pread(file, bytes, length, offset);
        if (done <= 0) {
            if (done < 0 && errno == EINTR) continue;
            if (errorText)
                std::snprintf(errorText, 512,
                              toFile ? "Failed writing page %d back, code %d."
                                     : "Failed mapping view at %d, code %d.",
                              page, done < 0 ? errno : EIO);
            return 0;
        }
        bytes += done;
        offset += done;
        length -= size_t(done);
    }
    if (toFile && writeBackAtOnce_)
        sync_file_range(file, start, off_t(total), SYNC_FILE_RANGE_WRITE);
    return 1;
}

int MemManager::Close() {
    {
        // Views still attached keep their buffers, but nothing of theirs may reach the file
        // (nor a file that a later Create opens under the same descriptor).
        std::lock_guard<std::mutex> hold(pagesLock_);
        for (SharedPage* shared : attached_) shared->orphaned = true;
        attached_.clear();
    }
    FreeSharedPages();
    columns_.reset();
    columnsAt_ = UINT64_MAX;
    for (const int file : files_) close(file);
    files_.clear();
    hMapping = -1;
    pageCount = 0;
    pageSize = 0;
    writeBackAtOnce_ = false;
    width = 0;
    height = 0;
    return 1;
}
