// The registrations and the registration views, on the pairs that bench/peers_registration.py
// writes (folder in TARVEL_REG_PAIR) and times beside elastix, OpenCV and scipy. The found
// parameters are reported as counters, for the script to judge the errors of both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/reg_pair_file.h"
#include "core/RegPose.h"
#include "document/engine/reslice_rotated.h"
#include "registration2d/engine/cRigidReg.h"
#include "registration3d/engine/registration_views.h"
#include "registration3d/engine/rigid_reg3d.h"

namespace {

// The 128^3 pair as volumes; false, with the benchmark skipped, when the script wrote none.
bool LoadPair128(benchmark::State& state, VolumeBuffer& reference, VolumeBuffer& target) {
    constexpr int n = 128;
    for (auto [name, volume] : {std::pair{"ref128.raw", &reference}, {"tar128.raw", &target}}) {
        const std::vector<uint8_t> voxels = ReadPairFile(name, size_t(n) * n * n);
        if (voxels.empty()) {
            state.SkipWithError("TARVEL_REG_PAIR holds no 128^3 pair");
            return false;
        }
        AllocateVolume8(volume, n, n, n, 1, 0, 0, 0, 0, 0, 0, 1);
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                std::copy_n(voxels.data() + (size_t(z) * n + y) * n, n, volume->Row8(z, y));
    }
    return true;
}

// Init to the end of Run6 as the true-3D run does it, from pose zero.
void BM_Register3D128(benchmark::State& state) {
    VolumeBuffer reference, target;
    if (!LoadPair128(state, reference, target)) return;
    float result[9] = {};
    float cost = 0;
    int computed = 0;
    for (auto _ : state) {
        RigidReg3DRun run;
        RigidReg3D_ClearStatic(&run);
        RigidReg3D_Init(&run, &target, nullptr, &reference, nullptr, 80, 80, 80);
        const float bounds[12] = {-50, -50, -50, -360, -360, -360, 50, 50, 50, 360, 360, 360};
        RigidReg3D_SetParameters(&run, 1, nullptr, nullptr, bounds);
        std::string log;
        RigidReg3D_Run6(&run, log, result, &cost, nullptr, &run.iteration, &run.progress,
                        &run.costTimes1000, 1);
        computed = RigidReg3D_Status().computed;
        RigidReg3D_Reset(&run);
    }
    state.counters["evaluations"] = computed;
    const char* names[6] = {"sx", "sy", "sz", "alpha", "beta", "gamma"};
    for (int k = 0; k < 6; ++k) state.counters[names[k]] = result[k];
    state.counters["cost"] = cost;
}
BENCHMARK(BM_Register3D128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One evaluation of the cost at a turned pose: the planes of the central 80 % sampled and compared.
void BM_Cost3D128(benchmark::State& state) {
    VolumeBuffer reference, target;
    if (!LoadPair128(state, reference, target)) return;
    RigidReg3DRun run;
    RigidReg3D_Init(&run, &target, nullptr, &reference, nullptr, 80, 80, 80);
    RigidReg3D_SetParameters(&run, 1, nullptr, nullptr, nullptr);
    const RigidReg3DStatus voi = RigidReg3D_Status();
    for (auto _ : state) {
        float pose[6] = {1.5f, -2, 0.5f, 10, 5, -3}, cost = 0;
        RigidReg3D_Cost(cost, pose);
        benchmark::DoNotOptimize(cost);
    }
    state.counters["Msamples/s"] = benchmark::Counter(
        double(voi.width) * voi.height * voi.depth * state.iterations(),
        benchmark::Counter::kIsRate);
    RigidReg3D_Reset(&run);
}
BENCHMARK(BM_Cost3D128)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 2D registration run's set-up: the central 80 %, shifts within 20 pixels, the angle within
// 10 degrees, scale not searched. Found parameters in x, y, a.
void Register2D512(const std::vector<uint8_t>& ref, const std::vector<uint8_t>& tar, float& x,
                   float& y, float& a) {
    constexpr int n = 512;
    cRigidReg reg;
    reg.Initialize(tar.data(), ref.data(), 1, n, n, 1, n, n, 1, 0, 0);
    const int w = int(0.8 * n + 0.5), o = int(0.1 * n + 0.5);
    reg.SetActiveRegion(w, w, o, o, 1, 0);
    reg.Set4XYT(n / 2 - 0.5f, n / 2 - 0.5f, n / 2 - 0.5f, n / 2 - 0.5f, 1, 1);
    const double start6[6] = {0, 0, 0, 1, 0, 0};
    const uint8_t frozen[6] = {0, 0, 0, 0, 0, 0};
    const float ranges[12] = {-20, -20, -10, 0, 0, 0, 20, 20, 10, 0, 0, 0};
    reg.InitSearch(start6, frozen, ranges);
    std::string log;
    x = y = a = 0;
    float value = 0;
    reg.RegXYT(log, x, y, a, 20, 20, 10, &value);
}

// One timed run after one untimed, as the peer's: the script starts this program once per run,
// alternating with the peer, and takes the best and the median of both sides.
void BM_Register2D512(benchmark::State& state) {
    constexpr int n = 512;
    const std::vector<uint8_t> ref = ReadPairFile("ref512.raw", size_t(n) * n),
                               tar = ReadPairFile("tar512.raw", size_t(n) * n);
    if (ref.empty() || tar.empty()) {
        state.SkipWithError("TARVEL_REG_PAIR holds no 512^2 pair");
        return;
    }
    float x = 0, y = 0, a = 0;
    Register2D512(ref, tar, x, y, a);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Register2D512(ref, tar, x, y, a);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["sx"] = x;
    state.counters["sy"] = y;
    state.counters["angle"] = a;
}
BENCHMARK(BM_Register2D512)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// One comparison of the 2D run's region at a turned, shifted pose.
void BM_Cost2D512(benchmark::State& state) {
    constexpr int n = 512;
    const std::vector<uint8_t> ref = ReadPairFile("ref512.raw", size_t(n) * n),
                               tar = ReadPairFile("tar512.raw", size_t(n) * n);
    if (ref.empty() || tar.empty()) {
        state.SkipWithError("TARVEL_REG_PAIR holds no 512^2 pair");
        return;
    }
    cRigidReg reg;
    reg.Initialize(tar.data(), ref.data(), 1, n, n, 1, n, n, 1, 0, 0);
    const int w = int(0.8 * n + 0.5), o = int(0.1 * n + 0.5);
    reg.SetActiveRegion(w, w, o, o, 1, 0);
    for (auto _ : state) {
        float cost = 0;
        reg.Cost(cost, 5.1f, -3.2f, 3.7f, 1, 1, false, false);
        benchmark::DoNotOptimize(cost);
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(w) * w * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Cost2D512)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A 256^3 preview seen through a turned pose: the three planes, the same planes cut directly,
// and the projections.
struct Preview {
    static constexpr int n = 256;
    std::vector<uint8_t> voxels;
    Img3DRecord record;
    RegPose pose;
    Preview() {
        voxels = ReadPairFile("preview256.raw", size_t(n) * n * n);
        record.width = record.height = record.depth = n;
        record.outputKind = 1;
        record.stride = n;
        record.pixelSizeX = record.pixelSizeY = record.pixelSizeZ = 20;
        record.memoryOutput = voxels.data();
        pose.SetEulerAngles(20, 15, -10);
    }
};

const Preview& ThePreview() {
    static Preview p;
    return p;
}

void BM_ExtractViews256(benchmark::State& state) {
    const Preview& p = ThePreview();
    if (p.voxels.empty()) {
        state.SkipWithError("TARVEL_REG_PAIR holds no 256^3 preview");
        return;
    }
    const int mode = int(state.range(0));
    std::vector<uint8_t> xy(size_t(p.n) * p.n), xz(xy.size()), zy(xy.size());
    const Img3DRecord* volumes[8] = {&p.record};
    void* t[8] = {xy.data()};
    void* c[8] = {xz.data()};
    void* s[8] = {zy.data()};
    for (auto _ : state) {
        ExtractRegistrationViews(vec3(128, 128, 128), volumes, &p.pose, t, c, s, nullptr, nullptr,
                                 mode);
        benchmark::DoNotOptimize(xy.data());
    }
}
BENCHMARK(BM_ExtractViews256)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResliceRotated256(benchmark::State& state) {
    const Preview& p = ThePreview();
    if (p.voxels.empty()) {
        state.SkipWithError("TARVEL_REG_PAIR holds no 256^3 preview");
        return;
    }
    ResliceVolume v;
    v.width = v.height = v.slices = p.n;
    v.centreX = v.centreY = p.n * 0.5f;
    v.pixelX = v.pixelY = v.pixelZ = 20;
    v.data = const_cast<uint8_t*>(p.voxels.data());
    std::vector<uint8_t> xy(size_t(p.n) * p.n), xz(xy.size()), zy(xy.size());
    std::string message;
    for (auto _ : state) {
        ResliceRotated(v, message, vec3(128, 128, 128), p.pose, RigidTransParams{}, xy.data(),
                       xz.data(), zy.data(), nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(xy.data());
    }
}
BENCHMARK(BM_ResliceRotated256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
