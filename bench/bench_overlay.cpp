// One 1024 x 1024 overlay slice with four secondaries (16-bit, zoom 1.3, turned 10 degrees,
// between two secondary slices) through SaveOverlaidImages' memory road: the primary and eight
// secondary files read, narrowed, resampled and blended into a caller's RGB buffer. The peer
// (PIL, tifffile, numpy and scipy.ndimage.map_coordinates of order 1 with the same weighted
// blend over the same files) is timed by peers_overlay.py on the folder this program writes
// (TARVEL_BENCH_OVERLAY_DIR, else a temporary one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/qt_bench_main.h"
#include "document/CTarvelDoc.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "platform/temp_folder.h"

namespace {

constexpr int kPrimary = 1024, kSecondary = 800, kSecondaries = 4;

// The files and the overlay description the peer rebuilds from the same numbers.
OverlaySetup Setup() {
    OverlaySetup s;
    for (int k = 0; k <= kSecondaries; ++k) s.weight[k] = uint8_t(100 + 30 * k);
    s.primaryBytes = 1;
    s.blendMode = 0;
    s.secondaryCount = kSecondaries;
    s.secondaryBytes = 2;
    s.primaryWidth = s.primaryHeight = kPrimary;
    s.secondaryWidth = s.secondaryHeight = kSecondary;
    s.secondarySliceCount = 2;
    for (int k = 1; k <= kSecondaries; ++k) {
        s.low[k] = uint16_t(2000 * k);
        s.high[k] = uint16_t(50000 + 2000 * k);
    }
    s.primaryCentreX = s.primaryCentreY = kPrimary / 2.0f;
    s.secondaryCentreX = s.secondaryCentreY = kSecondary / 2.0f;
    s.pixelSizeX = s.pixelSizeY = s.pixelSizeZ = 10;
    s.zoomX = s.zoomY = s.zoomZ = 1.3f;
    s.rotation = 10;
    return s;
}

const std::string& Folder() {
    static std::string folder;
    if (!folder.empty()) return folder;
    const char* given = std::getenv("TARVEL_BENCH_OVERLAY_DIR");
    folder = given != nullptr ? given : TarvelTempFolder() + "/overlay";
    std::filesystem::create_directories(folder);
    std::vector<uint8_t> primary(size_t(kPrimary) * kPrimary);
    for (size_t i = 0; i < primary.size(); ++i) primary[i] = uint8_t((i * 2654435761u) >> 13);
    int error = 0;
    WriteTif((folder + "/p0001.tif").c_str(), primary.data(), 1, kPrimary, kPrimary, 10, 10, 0,
             nullptr, nullptr, nullptr, &error, nullptr, 0, 0, 0, nullptr);
    std::vector<uint16_t> plane(size_t(kSecondary) * kSecondary);
    for (int k = 0; k < kSecondaries; ++k)
        for (int s = 0; s < 2; ++s) {
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = uint16_t((i * 40503u + size_t(k * 2 + s) * 977u) >> 3);
            WriteTif(FormatC("%s/s%d_%04d.tif", folder.c_str(), k, s).c_str(), plane.data(), 2,
                     kSecondary, kSecondary, 10, 10, 0, nullptr, nullptr, nullptr, &error, nullptr,
                     0, 0, 0, nullptr);
        }
    return folder;
}

void BM_OverlaySliceFourSecondaries(benchmark::State& state) {
    const std::string& folder = Folder();
    CTarvelDoc doc;
    const OverlaySetup setup = Setup();
    doc.InitOverlay(setup);
    doc.strFilePath = folder + "/p0001.tif";
    doc.dsInfo.iFirstSeq = 1;
    doc.dsInfo.iSeqStep = 1;
    doc.dsInfo.iTotalSeq = 1;
    for (int k = 0; k < kSecondaries; ++k) {
        doc.strOverlayFile[k] = FormatC("%s/s%d_0000.tif", folder.c_str(), k);
        doc.pOverlayColors[k] = RGBQUAD{uint8_t(60 * k), uint8_t(200 - 40 * k), 220, 0};
    }
    doc.pOverlayDsInfo->iFirstSeq = 0;
    doc.pOverlayDsInfo->iSeqStep = 1;
    doc.pOverlayDsInfo->iTotalSeq = 2;
    std::vector<uint8_t> rgb(size_t(kPrimary) * kPrimary * 3);
    for (auto _ : state) {
        std::string report;
        if (!doc.SaveOverlaidImages(report, setup, 1, 2, nullptr, rgb.data(), 0, 0))
            state.SkipWithError(report.c_str());
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_OverlaySliceFourSecondaries)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
