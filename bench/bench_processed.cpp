// SaveProcessedImages over 512 16-bit TIFFs of 512 x 512 opened in 2D, with a display window and
// a 3 x 3 box-car, written as 16-bit TIFFs. The peer (tifffile, numpy and scipy's uniform_filter
// over the same files) is timed by peers_processed.py on the folder this program writes
// (TARVEL_BENCH_PROCESSED_DIR, else a temporary one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/qt_bench_main.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "document/engine/file_type_index.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "platform/temp_folder.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

// Times saving a whole image series through a real document. SeriesFolder puts the source TIFFs on
// disk and returns their folder; the benchmark opens the first one, sets the display window and
// saves into an out subfolder. Writing the sources and opening them come before the timed loop, so
// neither counts.
constexpr int kSide = 512, kCount = 512;

// The static string keeps the folder, so later calls return at once. Files already there are kept
// unopened, and only absent ones are written.
const std::string& SeriesFolder() {
    static std::string folder;
    if (!folder.empty()) return folder;
    const char* given = std::getenv("TARVEL_BENCH_PROCESSED_DIR");
    folder = given != nullptr ? given : TarvelTempFolder() + "/processed";
    std::filesystem::create_directories(folder);
    std::vector<uint16_t> pixels(size_t(kSide) * kSide);
    for (int k = 0; k < kCount; ++k) {
        const std::string path = folder + FormatC("/src_rec%04d.tif", k);
        if (std::filesystem::exists(path)) continue;
        // k offsets the sequence so that slices differ. With k = 0, pixel 1 is 2654435761 >> 7 =
        // 20737779, and the cast keeps its low 16 bits, 28403.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint16_t>((i * 2654435761u + size_t(k) * 40503u) >> 7);
        int error = 0;
        WriteTif(path.c_str(), pixels.data(), 2, kSide, kSide, 10, 10, 0, nullptr, nullptr, nullptr,
                 &error, nullptr, 0, 0, 0, nullptr);
    }
    return folder;
}

void BM_SaveProcessedImagesWindowBoxCar(benchmark::State& state) {
    const std::string& folder = SeriesFolder();
    tq::test::RecordingFrame frame;
    CImageWinEx windows[4];
    frame.view.windows[ImageWindowId::TwoD] = &windows[3];
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    if (doc.LoadDataset(folder + "/src_rec0000.tif", -1, 0, 4, 0, 0) != 0) {
        state.SkipWithError("the series did not open in 2D");
        return;
    }
    doc.fWindowMin = 1000;
    doc.fWindowMax = 40000;
    std::filesystem::create_directories(folder + "/out");
    for (auto _ : state) {
        std::string message;
        if (!doc.SaveProcessedImages(message, (folder + "/out/tarvel_rec").c_str(), kFileTif, 0, 0,
                                     3, 1))
            state.SkipWithError(message.c_str());
    }
    // Source pixels count once, at two bytes each: 268435456 bytes per iteration. The leading
    // int64_t keeps the product in 64 bits.
    state.SetBytesProcessed(int64_t(state.iterations()) * kCount * kSide * kSide * 2);
    // The document is emptied while its frame is still attached.
    doc.ClearDocument(1, 1, 0);
    doc.SetFrame(nullptr);
}
BENCHMARK(BM_SaveProcessedImagesWindowBoxCar)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
