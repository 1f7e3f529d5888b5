#include "core/column_pages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <sys/statvfs.h>
#include <thread>

#include "core/band_pool.h"
#include "core/pixel_transpose.h"
#include "platform/virtual_memory.h"

namespace {

// Pages read at once; every core then gathers the columns of its own files from them. Enough
// pages that each column's piece of a block is one sizeable write, few enough that the block stays
// small beside a capped memory.
constexpr size_t kBlockBytes = size_t(64) << 20;
constexpr int32_t kMaxBlockSlices = 64;
// The columns of a file transposed before their pieces are written.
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

// Huge-page memory: fresh small pages would cost more to touch than the gathering itself.
using Block = std::unique_ptr<uint8_t, void (*)(void*)>;
Block MakeBlock(size_t bytes) {
    return Block(static_cast<uint8_t*>(VirtualAllocBlock(bytes)), VirtualFreeBlock);
}

}  // namespace

bool ColumnPages::MakeFiles(int32_t columns, int32_t perPart, uint32_t columnBytes,
                            const char* folder) {
    const size_t parts = size_t((columns + perPart - 1) / perPart);
    bool fit = perPart_ == perPart && files_.size() == parts;
    for (size_t p = 0; fit && p < parts; ++p)
        fit = files_[p]->hMapping >= 0 && files_[p]->pageSize >= columnBytes &&
              files_[p]->pageCount == std::min(perPart, columns - int32_t(p) * perPart);
    if (fit) return true;
    files_.clear();
    perPart_ = perPart;
    uint64_t total = 0;
    for (size_t p = 0; p < parts; ++p) {
        files_.push_back(std::make_unique<MemManager>());
        MemManager& file = *files_.back();
        // One writer to each file: the split into files is the parts themselves.
        if (!file.CreateBacking(std::min(perPart, columns - int32_t(p) * perPart), columnBytes,
                                folder, 1)) {
            files_.clear();
            return false;
        }
        total += uint64_t(file.pageSize) * uint64_t(file.pageCount);
    }
    // The copy is a convenience: it must not take the room that saving needs.
    struct statvfs disk;
    if (fstatvfs(files_.back()->hMapping, &disk) != 0 ||
        uint64_t(disk.f_bavail) * disk.f_frsize < total) {
        files_.clear();
        return false;
    }
    const bool atOnce = OutgrowsMemory(total);
    for (const auto& file : files_) file->SetWriteBackAtOnce(atOnce);
    return true;
}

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
    // A file for each core that writes, so that no write waits for another's.
    const int32_t writers = int32_t(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int32_t perPart = (g.columns + writers - 1) / writers;
    if (!MakeFiles(g.columns, perPart, uint32_t(columnBytes), folder)) return 0;
    const int parts = int(files_.size());

    const int32_t blockSlices = int32_t(std::clamp<size_t>(
        kBlockBytes / g.pageSize, 1, size_t(std::min(kMaxBlockSlices, g.slices))));
    // A cache line past each column's piece: pieces a power of two apart would share the few
    // cache sets of their first line, and a tile's columns would push each other out.
    const size_t pitch = size_t(blockSlices) * size_t(g.height) * elementBytes + kLineBytes;
    const int32_t chunkColumns =
        int32_t(std::clamp<size_t>(kChunkBytes / pitch, 1, size_t(perPart)));
    Block block = MakeBlock(size_t(blockSlices) * g.pageSize);
    std::vector<Block> chunks;
    for (int p = 0; p < parts; ++p) chunks.push_back(MakeBlock(size_t(chunkColumns) * pitch));
    if (!block || std::any_of(chunks.begin(), chunks.end(), [](const Block& c) { return !c; }))
        return 0;

    BandPool& pool = BandPool::Shared();
    std::atomic<bool> failed{false};
    for (int32_t z0 = 0; z0 < g.slices && !failed; z0 += blockSlices) {
        const int32_t n = std::min(blockSlices, g.slices - z0);
        pool.Run(n, 1, [&](int s0, int s1) {
            for (int s = s0; s < s1 && !failed; ++s)
                if (!pages.TransferPage(z0 + s, 0, 0, block.get() + size_t(s) * g.pageSize, 0,
                                        nullptr))
                    failed = true;
        });
        if (failed) break;
        const size_t runBytes = size_t(n) * size_t(g.height) * elementBytes;
        const uint64_t at = uint64_t(z0) * uint64_t(g.height) * elementBytes;
        pool.Run(parts, 1, [&](int p0, int p1) {
            for (int p = p0; p < p1 && !failed; ++p) {
                MemManager& file = *files_[size_t(p)];
                uint8_t* chunk = chunks[size_t(p)].get();
                const int32_t first = p * perPart;
                for (int32_t x0 = 0; x0 < file.pageCount && !failed; x0 += chunkColumns) {
                    const int32_t count = std::min(chunkColumns, file.pageCount - x0);
                    Gather(elementBytes, block.get(), g, n, first + x0, count, chunk, pitch);
                    for (int32_t c = 0; c < count; ++c)
                        if (!file.TransferBytes(x0 + c, at, runBytes, chunk + size_t(c) * pitch, 1,
                                                nullptr)) {
                            failed = true;
                            break;
                        }
                }
            }
        });
    }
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
    return files_[size_t(x / perPart_)]->TransferBytes(x % perPart_, uint64_t(first) * run,
                                                       size_t(count) * run, buffer, 0, nullptr);
}

uint64_t ColumnPages::BytesRead() const {
    uint64_t bytes = 0;
    for (const auto& file : files_) bytes += file->BytesRead();
    return bytes;
}
