#include "core/column_pages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/statvfs.h>
#include <thread>

#include "core/band_pool.h"
#include "core/pixel_transpose.h"
#include "platform/virtual_memory.h"

namespace {

// Pages read at once: enough that each column's piece of a block is one sizeable write, few
// enough that every worker's block stays small beside a capped memory.
constexpr size_t kBlockBytes = size_t(16) << 20;
constexpr int32_t kMaxBlockSlices = 64;
// The columns of a block transposed before their pieces are written.
constexpr size_t kChunkBytes = size_t(4) << 20;
constexpr size_t kLineBytes = 64;

struct Geometry {
    int32_t columns, slices, height;
    uint32_t stride, pageSize;
};

// Columns x0 ... x0 + count - 1 of `blockSlices` pages at `pages` into out, a column every
// `pitch` bytes, each its slices' runs of `height` voxels of `samples` elements T.
template <class T>
void GatherColumns(const uint8_t* pages, const Geometry& g, int32_t blockSlices, int32_t x0,
                   int32_t count, int samples, uint8_t* out, size_t pitch) {
    const size_t run = size_t(g.height) * size_t(samples);
    for (int32_t s = 0; s < blockSlices; ++s) {
        const auto* page = reinterpret_cast<const T*>(pages + size_t(s) * g.pageSize);
        CopyTransposed(page + size_t(x0) * size_t(samples), g.stride / sizeof(T),
                       reinterpret_cast<T*>(out) + size_t(s) * run, pitch / sizeof(T), count,
                       g.height, samples);
    }
}

void Gather(uint32_t elementBytes, const uint8_t* pages, const Geometry& g, int32_t blockSlices,
            int32_t x0, int32_t count, uint8_t* out, size_t pitch) {
    if (elementBytes % 2 == 0)
        GatherColumns<uint16_t>(pages, g, blockSlices, x0, count, int(elementBytes / 2), out,
                                pitch);
    else
        GatherColumns<uint8_t>(pages, g, blockSlices, x0, count, int(elementBytes), out, pitch);
}

// A block of pages together with the columns gathered from it, in blocks of huge-page memory
// (fresh small pages would cost more to touch than the gathering itself).
struct BlockSpace {
    uint8_t* pages = nullptr;
    uint8_t* chunk = nullptr;
    BlockSpace(size_t pageBytes, size_t chunkBytes)
        : pages(static_cast<uint8_t*>(VirtualAllocBlock(pageBytes))),
          chunk(static_cast<uint8_t*>(VirtualAllocBlock(chunkBytes))) {}
    ~BlockSpace() {
        VirtualFreeBlock(pages);
        VirtualFreeBlock(chunk);
    }
    BlockSpace(const BlockSpace&) = delete;
    BlockSpace& operator=(const BlockSpace&) = delete;
};

}  // namespace

int ColumnPages::Build(MemManager& pages, uint32_t elementBytes, const char* folder) {
    elementBytes_ = 0;
    if (elementBytes == 0 || elementBytes > 6 || pages.hMapping < 0 || pages.pageCount < 1 ||
        pages.height < 1)
        return 0;
    const uint64_t rowBytes = uint64_t(uint32_t(pages.width)) * pages.bytesPerPixel;
    const Geometry g{int32_t(rowBytes / elementBytes), pages.pageCount, pages.height, pages.stride,
                     pages.pageSize};
    const uint64_t columnBytes = uint64_t(g.slices) * uint64_t(g.height) * elementBytes;
    if (g.columns < 1 || columnBytes > UINT32_MAX - kPageGranularity) return 0;
    if (file_.hMapping < 0 || file_.pageCount != g.columns || file_.pageSize < columnBytes) {
        if (!file_.CreateBacking(g.columns, uint32_t(columnBytes), folder)) return 0;
        // The copy is a convenience: it must not take the room that saving needs.
        struct statvfs disk;
        if (fstatvfs(file_.hMapping, &disk) != 0 ||
            uint64_t(disk.f_bavail) * disk.f_frsize < uint64_t(file_.pageSize) * g.columns) {
            file_.Close();
            return 0;
        }
    }
    const int32_t blockSlices = int32_t(std::clamp<size_t>(
        kBlockBytes / g.pageSize, 1, size_t(std::min(kMaxBlockSlices, g.slices))));
    // A cache line past each column's piece: pieces a power of two apart would share the few
    // cache sets of their first line, and a tile's columns would push each other out.
    const size_t pitch = size_t(blockSlices) * size_t(g.height) * elementBytes + kLineBytes;
    const int32_t chunkColumns =
        int32_t(std::clamp<size_t>(kChunkBytes / pitch, 1, size_t(g.columns)));
    const int blocks = (g.slices + blockSlices - 1) / blockSlices;
    // One run of blocks a thread, so that each makes its buffers once.
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::atomic<bool> failed{false};
    BandPool::Shared().Run(
        blocks, std::max(1, (blocks + threads - 1) / threads), [&](int b0, int b1) {
            BlockSpace space(size_t(blockSlices) * g.pageSize, size_t(chunkColumns) * pitch);
            if (space.pages == nullptr || space.chunk == nullptr) {
                failed = true;
                return;
            }
            for (int b = b0; b < b1 && !failed; ++b) {
                const int32_t z0 = b * blockSlices;
                const int32_t n = std::min(blockSlices, g.slices - z0);
                for (int32_t s = 0; s < n; ++s)
                    if (!pages.TransferPage(z0 + s, 0, 0, space.pages + size_t(s) * g.pageSize, 0,
                                            nullptr)) {
                        failed = true;
                        return;
                    }
                const size_t runBytes = size_t(n) * size_t(g.height) * elementBytes;
                const uint64_t at = uint64_t(z0) * uint64_t(g.height) * elementBytes;
                for (int32_t x0 = 0; x0 < g.columns; x0 += chunkColumns) {
                    const int32_t count = std::min(chunkColumns, g.columns - x0);
                    Gather(elementBytes, space.pages, g, n, x0, count, space.chunk, pitch);
                    for (int32_t c = 0; c < count; ++c)
                        if (!file_.TransferBytes(x0 + c, at, runBytes,
                                                 space.chunk + size_t(c) * pitch, 1, nullptr)) {
                            failed = true;
                            return;
                        }
                }
            }
        });
    if (failed) return 0;
    columns_ = g.columns;
    slices_ = g.slices;
    height_ = g.height;
    elementBytes_ = elementBytes;
    return 1;
}

int ColumnPages::Read(int32_t x, int32_t first, int32_t count, void* buffer) {
    if (elementBytes_ == 0 || x < 0 || x >= columns_ || first < 0 || count < 0 ||
        count > slices_ - first)
        return 0;
    const uint64_t run = uint64_t(height_) * elementBytes_;
    return file_.TransferBytes(x, uint64_t(first) * run, size_t(count) * run, buffer, 0, nullptr);
}
