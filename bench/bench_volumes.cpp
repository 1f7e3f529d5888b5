// Oblique-plane sampling, plane copies, volume allocation and page-file passes beside their
// plain baselines, in one run. The numpy and scipy peers are in bench/peers_volumes.py.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/page_store_fill.h"
#include "core/MemManager.h"
#include "core/MemPageView.h"
#include "core/VolumeBuffer.h"
#include "core/oblique_plane.h"
#include "platform/virtual_memory.h"

namespace {

constexpr int kN = 512;

const VolumeBuffer& Volume16() {
    static VolumeBuffer v;
    if (!v.rows) {
        AllocateVolume16(&v, kN, kN, kN, 1, 0, 0, 0, 0, 0, 0, 1);
        for (int z = 0; z < kN; ++z)
            for (int y = 0; y < kN; ++y) {
                uint16_t* row = v.Row16(z, y);
                for (int x = 0; x < kN; ++x) row[x] = static_cast<uint16_t>(x * 7 + y * 3 + z);
            }
    }
    return v;
}

// The plane of bench/peers_volumes.py: 1024 x 1024 pixels of half a voxel, tilted about two axes.
void PlaneAxes(vec3& u, vec3& v) {
    u = vec3(std::cos(0.5f), std::sin(0.5f), 0);
    const vec3 t(0, std::cos(0.3f), std::sin(0.3f));
    v = (t - u * vec3::Dot(t, u)).Normalized();
}

void BM_SampleObliquePlane16(benchmark::State& state) {
    const VolumeBuffer& vol = Volume16();
    vec3 u, v;
    PlaneAxes(u, v);
    const SIZE size{1024, 1024};
    std::vector<uint16_t> out(1024 * 1024);
    for (auto _ : state) {
        SampleObliquePlane16(&vol, vec3(256, 256, 256), u, v, out.data(), &size, nullptr, nullptr,
                             0.5f, 0.5f, 1, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(1024.0 * 1024.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SampleObliquePlane16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AxialSliceCopy16(benchmark::State& state) {
    const VolumeBuffer& vol = Volume16();
    std::vector<uint16_t> out(kN * kN);
    for (auto _ : state) {
        std::memcpy(out.data(), vol.Row16(kN / 2, 0), out.size() * 2);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AxialSliceCopy16)->Unit(benchmark::kMillisecond);

// A full read pass over a 1 GiB volume of 1024 slices of 1024 x 1024 bytes.
constexpr int kPages = 1024;

// The 1024^3 8-bit volume of the plane copies and the full pass, every voxel touched once.
const VolumeBuffer& Volume8() {
    static VolumeBuffer v;
    if (!v.rows) {
        AllocateVolume8(&v, kPages, 1024, 1024, 1, 0, 0, 0, 0, 0, 0, 1);
        auto* bytes = static_cast<uint8_t*>(v.data);
        for (size_t k = 0; k < size_t(v.totalBytes); ++k) bytes[k] = uint8_t(1 + k % 251);
    }
    return v;
}

// Baseline of the plane copies: one memcpy of a plane's bytes out of the volume.
void BM_PlaneMemcpy8(benchmark::State& state) {
    const VolumeBuffer& vol = Volume8();
    std::vector<uint8_t> out(1024 * 1024, 1);
    for (auto _ : state) {
        std::memcpy(out.data(), vol.Row8(300, 0), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlaneMemcpy8)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Axial (0), coronal (1) and sagittal (2) planes at index 300 through the samplers, with
// interpolation on (the second argument 1) or off; the numpy peers copy vol[300],
// vol[:, 300, :] and vol[:, :, 300].
void BM_AxisPlane8(benchmark::State& state) {
    const VolumeBuffer& vol = Volume8();
    const int orientation = int(state.range(0));
    const vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const vec3 centre = orientation == 0   ? vec3(512, 512, 300)
                        : orientation == 1 ? vec3(512, 300, 512)
                                           : vec3(300, 512, 512);
    const vec3 u = orientation == 2 ? y : x;
    const vec3 v = orientation == 0 ? y : z;
    const SIZE size{1024, 1024};
    std::vector<uint8_t> out(1024 * 1024, 1);
    for (auto _ : state) {
        SampleObliquePlane8(&vol, centre, u, v, out.data(), &size, nullptr, nullptr, 1, 1,
                            int(state.range(1)), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AxisPlane8)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Allocation of a 1024^3 8-bit volume (block and row table) beside the block alone.
void BM_AllocateVolume8(benchmark::State& state) {
    for (auto _ : state) {
        VolumeBuffer v;
        AllocateVolume8(&v, kPages, 1024, 1024, 1, 0, 0, 0, 0, 0, 0, 1);
        benchmark::DoNotOptimize(v.rows);
    }
}
BENCHMARK(BM_AllocateVolume8)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_VirtualAllocBlock1GiB(benchmark::State& state) {
    for (auto _ : state) {
        void* block = VirtualAllocBlock(size_t{1} << 30);
        benchmark::DoNotOptimize(block);
        VirtualFreeBlock(block);
    }
}
BENCHMARK(BM_VirtualAllocBlock1GiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FullPassInMemory(benchmark::State& state) {
    const VolumeBuffer& v = Volume8();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int z = 0; z < kPages; ++z) sum += SumBytes(v.Row8(z, 0), 1024 * 1024);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPages * 1024 * 1024);
}
BENCHMARK(BM_FullPassInMemory)->Unit(benchmark::kMillisecond);

void BM_FullPassPageFile(benchmark::State& state) {
    MemManager& store = FilledPageStore(kPages);
    MemPageView view;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int p = 0; p < kPages; ++p) {
            view.AttachPage(&store, p, 1, 0, 0, nullptr);
            sum += SumBytes(view.plane8.rows[0], 1024 * 1024);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPages * 1024 * 1024);
}
BENCHMARK(BM_FullPassPageFile)->Unit(benchmark::kMillisecond);

}  // namespace
