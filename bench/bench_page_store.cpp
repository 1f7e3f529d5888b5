// The page store beside the plain file calls it stands on, in one run: creating a store (its
// space reserved) beside growing a sparse file of the same size, and passes through its pages by
// views beside reading or writing the same pages with pread and pwrite into one buffer; the
// column copy a load makes beside a pread and pwrite of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/page_store_fill.h"
#include "platform/temp_folder.h"

namespace {

constexpr int kPages = 256;  // of 1 MiB: a 256 MiB volume
constexpr size_t kPageBytes = kMiBPage;

MemManager& FilledStore() { return FilledPageStore(kPages); }

void BM_CreateStore(benchmark::State& state) {
    for (auto _ : state) {
        MemManager store;
        benchmark::DoNotOptimize(store.Create(kPages, SIZE{1024, 1024}, 1, 1, nullptr));
    }
}
BENCHMARK(BM_CreateStore)->Unit(benchmark::kMillisecond);

// Baseline: the sparse file the store used to be (no space taken until pages are written).
void BM_CreateSparseFileBaseline(benchmark::State& state) {
    const std::string pattern = TarvelTempFolder() + "/KorXXXXXX";
    for (auto _ : state) {
        std::string name = pattern;
        const int fd = mkstemp(name.data());
        unlink(name.c_str());
        benchmark::DoNotOptimize(ftruncate(fd, off_t(kPageBytes) * kPages));
        close(fd);
    }
}
BENCHMARK(BM_CreateSparseFileBaseline)->Unit(benchmark::kMillisecond);

void BM_ReadPassViews(benchmark::State& state) {
    MemManager& store = FilledStore();
    MemPageView view;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int p = 0; p < kPages; ++p) {
            view.AttachPage(&store, p, 1, 0, 0, nullptr);
            sum += SumBytes(view.plane8.rows[0], kPageBytes);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPages * int64_t(kPageBytes));
}
BENCHMARK(BM_ReadPassViews)->Unit(benchmark::kMillisecond);

void BM_ReadPassPreadBaseline(benchmark::State& state) {
    MemManager& store = FilledStore();
    std::vector<uint8_t> buffer(store.pageSize);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int p = 0; p < kPages; ++p) {
            off_t at = 0;
            const int file = store.PageFile(p, &at);
            benchmark::DoNotOptimize(pread(file, buffer.data(), store.pageSize, at));
            sum += SumBytes(buffer.data(), kPageBytes);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPages * int64_t(kPageBytes));
}
BENCHMARK(BM_ReadPassPreadBaseline)->Unit(benchmark::kMillisecond);

void BM_WritePassViews(benchmark::State& state) {
    MemManager& store = FilledStore();
    MemPageView view;
    for (auto _ : state) {
        for (int p = 0; p < kPages; ++p) {
            view.AttachPage(&store, p, 0, 0, 0, nullptr);
            std::memset(view.plane8.rows[0], p, kPageBytes);
        }
        view.Detach();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPages * int64_t(kPageBytes));
}
BENCHMARK(BM_WritePassViews)->Unit(benchmark::kMillisecond);

// Baseline: what a writable view does at the least, read the page, fill it, write it back.
void BM_WritePassPreadPwriteBaseline(benchmark::State& state) {
    MemManager& store = FilledStore();
    std::vector<uint8_t> buffer(store.pageSize);
    for (auto _ : state) {
        for (int p = 0; p < kPages; ++p) {
            off_t at = 0;
            const int file = store.PageFile(p, &at);
            benchmark::DoNotOptimize(pread(file, buffer.data(), store.pageSize, at));
            std::memset(buffer.data(), p, kPageBytes);
            benchmark::DoNotOptimize(pwrite(file, buffer.data(), kPageBytes, at));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPages * int64_t(kPageBytes));
}
BENCHMARK(BM_WritePassPreadPwriteBaseline)->Unit(benchmark::kMillisecond);

// The x-ordered copy of the store's pages (a second file of the same size).
void BM_BuildColumns(benchmark::State& state) {
    MemManager& store = FilledStore();
    for (auto _ : state)
        if (!store.BuildColumns(1)) state.SkipWithError("the column copy failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kPages * int64_t(kPageBytes));
}
BENCHMARK(BM_BuildColumns)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: every page read and written once more, in place, on one thread.
void BM_CopyPassPreadPwriteBaseline(benchmark::State& state) {
    MemManager& store = FilledStore();
    std::vector<uint8_t> buffer(store.pageSize);
    for (auto _ : state) {
        for (int p = 0; p < kPages; ++p) {
            off_t at = 0;
            const int file = store.PageFile(p, &at);
            benchmark::DoNotOptimize(pread(file, buffer.data(), store.pageSize, at));
            benchmark::DoNotOptimize(pwrite(file, buffer.data(), store.pageSize, at));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPages * int64_t(kPageBytes));
}
BENCHMARK(BM_CopyPassPreadPwriteBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// A side^3 8-bit volume written into a fresh store a page at a time, as a load writes it,
// beside the same pages pwritten into a plain unlinked file of the same reserved size: where a
// load into the store spends its time as the volume grows. Arg: the side.
void FillBySide(benchmark::State& state, bool store) {
    const int side = int(state.range(0));
    std::vector<uint8_t> page(size_t(side) * size_t(side), 7);
    for (auto _ : state) {
        MemManager pages;
        if (!pages.Create(side, SIZE{side, side}, 1, 1, nullptr)) {
            state.SkipWithError("the store could not be made");
            return;
        }
        std::string name = TarvelTempFolder() + "/KorXXXXXX";
        const int fd = store ? -1 : mkstemp(name.data());
        if (!store) {
            unlink(name.c_str());
            if (fd < 0 || fallocate(fd, 0, 0, off_t(pages.pageSize) * side) != 0)
                state.SkipWithError("the plain file could not be made");
        }
        for (int z = 0; z < side; ++z) {
            if (store)
                pages.TransferPage(z, 0, 0, page.data(), 1, nullptr);
            else
                benchmark::DoNotOptimize(
                    pwrite(fd, page.data(), pages.pageSize, off_t(z) * pages.pageSize));
        }
        if (fd >= 0) close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * int64_t(side));
}
void BM_FillStoreBySide(benchmark::State& state) { FillBySide(state, true); }
void BM_FillPlainFileBySide(benchmark::State& state) { FillBySide(state, false); }
BENCHMARK(BM_FillStoreBySide)
    ->ArgName("side")
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Arg(1536)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FillPlainFileBySide)
    ->ArgName("side")
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Arg(1536)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
