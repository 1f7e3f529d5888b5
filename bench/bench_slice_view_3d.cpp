// The 3D slice view on the X display (Xvfb with Mesa's llvmpipe here): three slice bitmaps made
// into textures beside three bare glTexImage2D uploads of the same RGB bytes, three 1000 x 1000
// bitmaps that must be rescaled, and a drag step with the view shown (NavigateTo, textures, one
// render) on a 512^3 volume beside NavigateTo alone.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "display/CImageWinEx.h"
#include "display/engine/CDib.h"
#include "document/CTarvelDoc.h"
#include "navigation/CImgGLwin.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

constexpr int kSide = 512;

void FillDib(CDib& dib, int width, int height, int seed) {
    dib.Create({width, height}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    uint8_t* bits = dib.GetBits();
    const size_t bytes = size_t(dib.GetBytesPerLine()) * size_t(height);
    for (size_t i = 0; i < bytes; ++i) bits[i] = uint8_t(i * 31 + size_t(seed) * 7 + (i >> 10));
}

// One shown view for the whole run; its context stays the program's.
CImgGLwin& View() {
    static CImgGLwin* view = [] {
        auto* v = new CImgGLwin;
        v->resize(600, 500);
        v->show();
        for (int i = 0; i < 1000 && !v->isValid(); ++i) QApplication::processEvents();
        v->SetVolume(kSide, kSide, kSide, 1, 1, 1);
        v->SetSlicePositions(kSide / 2, kSide / 2, kSide / 2, 1, 1, 1);
        return v;
    }();
    return *view;
}

void Textures(benchmark::State& state) {
    CImgGLwin& view = View();
    if (!view.bGLReady) return state.SkipWithError("no OpenGL context");
    const int side = int(state.range(0));
    CDib dibs[3];
    for (int i = 0; i < 3; ++i) FillDib(dibs[i], side, side, i);
    for (auto _ : state) {
        view.SetTexturesFromDibs(&dibs[0], &dibs[1], &dibs[2], 0, 0);
        view.makeCurrent();
        glFinish();
        view.doneCurrent();
    }
}
BENCHMARK(Textures)->ArgName("side")->Arg(1024)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the RGB bytes of the same bitmaps handed to the driver as they are.
void BareTexImage(benchmark::State& state) {
    CImgGLwin& view = View();
    if (!view.bGLReady) return state.SkipWithError("no OpenGL context");
    constexpr int side = 1024;
    std::unique_ptr<uint8_t[]> rgb[3];
    for (int i = 0; i < 3; ++i) {
        CDib dib;
        FillDib(dib, side, side, i);
        SIZE size{};
        rgb[i] = dib.CopyBitsRgb(&size);
    }
    view.makeCurrent();
    GLuint names[3];
    glGenTextures(3, names);
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_2D, names[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         rgb[i].get());
        }
        glFinish();
    }
    glDeleteTextures(3, names);
    view.doneCurrent();
}
BENCHMARK(BareTexImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// A document over a 512^3 8-bit volume with three real windows; the 3D view shown or not.
class DragBench {
public:
    explicit DragBench(bool withView) {
        const size_t voxels = size_t(kSide) * kSide * kSide;
        volume.reset(new uint8_t[voxels]);
        for (size_t i = 0; i < voxels; ++i) volume[i] = uint8_t(i * 13 + (i >> 9) * 3 + (i >> 18));
        frame.view.windows[ImageWindowId::Transaxial] = &windows[0];
        frame.view.windows[ImageWindowId::Coronal] = &windows[1];
        frame.view.windows[ImageWindowId::Sagittal] = &windows[2];
        frame.sliceViewPanel = &View();
        frame.barsVisible[ControlBar::Navigation3D] = withView;
        doc.SetFrame(&frame);
        doc.pImg3D = std::make_unique<VolumeBuffer>();
        doc.pImg3D->Wrap8(volume.get(), kSide, kSide, kSide, 1, 1);
        doc.bImg3DInRam = 1;
        doc.nVolWidth = doc.nVolHeight = doc.nVolSlices = kSide;
        doc.bVolumeLoaded = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        for (auto& window : windows) {
            window.bExtended = 1;
            window.dib.Create(SIZE{kSide, kSide}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
            window.CreateDisplayImage(1);
        }
    }
    ~DragBench() { doc.ClearDocument(1, 1, 0); }

    std::unique_ptr<uint8_t[]> volume;
    tq::test::RecordingFrame frame;
    CImageWinEx windows[3];
    CTarvelDoc doc;
};

// Arg 1: the 3D bar shown, so each step also makes the textures and renders once.
void DragStep(benchmark::State& state) {
    if (!View().bGLReady) return state.SkipWithError("no OpenGL context");
    DragBench bench(state.range(0) != 0);
    int step = 0;
    for (auto _ : state) {
        ++step;
        bench.doc.iUpdateMask = 7;
        bench.frame.log.clear();
        if (!bench.doc.NavigateTo(kSide / 2 + step % 7, kSide / 2 - step % 5, kSide / 2 + step % 3,
                                  0, 255, 0))
            state.SkipWithError("navigation failed");
    }
}
BENCHMARK(DragStep)->ArgName("view3d")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The view needs the X display: no offscreen platform here.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
