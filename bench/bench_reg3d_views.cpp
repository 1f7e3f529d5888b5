// One manual step of the 3D registration panel on two single-channel 256^3 previews: the
// target's planes cut again through the turned pose and the three windows composed
// (RetrieveViews + UpdateViews), beside ExtractRegistrationViews alone on the same preview, in
// the same run. The step must fit one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/qt_bench_main.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/engine/registration_views.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

// Measures redrawing the registration views after a small turn, with the cutting of the planes
// timed separately for comparison. One Session, built on first use and shared by both benchmarks,
// fills the panel from generated voxels in memory instead of loading files. Both loops turn the
// target by the same sequence of angles with the same shift, and the second cuts into the panel's
// own plane buffers, so the two times describe like work.
constexpr int kSize = 256;

// A smooth 8-bit pattern with edges, so that every plane differs with the pose.
std::vector<uint8_t> Pattern(int seed) {
    // Blocks of 32 voxels alternate in their top bit, which makes the edges. With seed 0 and y = z
    // = 0, x = 31 gives 93, while x = 32 gives 96 ^ 0x80 = 224.
    std::vector<uint8_t> v(size_t(kSize) * kSize * kSize);
    size_t k = 0;
    for (int z = 0; z < kSize; ++z)
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                v[k++] = uint8_t((x * 3 + y * 5 + z * 7 + seed) ^ ((x / 32 + y / 32 + z / 32) % 2 ? 0x80 : 0));
    return v;
}

// Member order matters: the panel takes the addresses of doc and frame, and its records point into
// the voxel vectors, so it is declared after them all and destroyed before them.
struct Session {
    tq::test::RecordingFrame frame;
    ImageWindowModel windows[3];
    CTarvelDoc doc;
    std::vector<uint8_t> target = Pattern(0), reference = Pattern(41);
    ImgDscpGlobal description;
    C3DRegDlg panel{&doc, &frame};

    Session() {
        const ImageWindowId ids[3] = {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                      ImageWindowId::Sagittal};
        for (int k = 0; k < 3; ++k) {
            windows[k].iViewType = k;
            frame.view.windows[ids[k]] = &windows[k];
        }
        doc.SetFrame(&frame);
        doc.bShowCoronal = doc.bShowSagittal = 1;
        description.width = description.height = description.NrSlice = kSize;
        description.pixelSizeX = description.pixelSizeY = description.pixelSizeZ = 0.02f;
        panel.pCommonPixel = std::make_unique<ImgDscpGlobal>(description);
        panel.pTargetDscp = std::make_unique<ImgDscpGlobal>(description);
        panel.pReferenceDscp = std::make_unique<ImgDscpGlobal>(description);
        // The target's record goes to slot 0 and the reference's to slot 8. Each record borrows
        // its description from the panel, so the descriptions are made first.
        for (int side = 0; side < 2; ++side) {
            auto r = std::make_unique<Img3DRecord>();
            r->pImgDscpGlobal = side == 0 ? panel.pTargetDscp.get() : panel.pReferenceDscp.get();
            r->width = r->height = r->depth = kSize;
            r->outputKind = 1;
            // One byte per voxel, so a row takes 256 bytes.
            r->stride = kSize;
            r->pixelSizeX = r->pixelSizeY = r->pixelSizeZ = 0.02f;
            r->startX = r->startY = kSize * 0.5f;
            r->memoryOutput = side == 0 ? target.data() : reference.data();
            panel.pImg3D[side * 8] = std::move(r);
        }
        panel.strTargetName[0] = "/bench/target0000.bmp";
        panel.strReferenceName[0] = "/bench/reference0000.bmp";
        panel.nTargetChannels = panel.nReferenceChannels = 101;
        panel.bLoaded = 1;
        panel.AllocatePlaneBuffers(1);
        std::string message;
        const int centre[3] = {kSize / 2, kSize / 2, kSize / 2};
        // This first call gives the centre and no pose; the timed steps then pass a null centre
        // and only a new pose.
        panel.RetrieveViews(message, centre, nullptr, nullptr, 1);
    }
    // This body runs before the members are destroyed, so the records still exist when their
    // pointers are cleared.
    ~Session() {
        // The voxels are the session's own vectors, not the records' blocks.
        for (int slot : {0, 8}) panel.pImg3D[slot]->memoryOutput = nullptr;
    }
};

Session& TheSession() {
    static Session s;
    return s;
}

void BM_ManualStep(benchmark::State& state) {
    Session& s = TheSession();
    std::string message;
    float angle = 0;
    for (auto _ : state) {
        // Each iteration gets a new angle, so no step repeats the pose before it. The rotation and
        // the parameters must carry the same three angles; the shift is only in the parameters.
        angle += 0.5f;
        RegPose turned;
        turned.SetEulerAngles(angle, 10, -5);
        RigidTransParams pose;
        pose.angle[0] = angle;
        pose.angle[1] = 10;
        pose.angle[2] = -5;
        pose.shift[0] = 1.5f;
        // Set again before each call, so that the target's planes count as out of date.
        s.panel.bTargetViewsStale = 1;
        s.panel.RetrieveViews(message, nullptr, &turned, &pose, 1);
        benchmark::DoNotOptimize(s.windows[0].dib.GetBytesPerLine());
    }
}
BENCHMARK(BM_ManualStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractRegistrationViewsAlone(benchmark::State& state) {
    Session& s = TheSession();
    // Only the first of eight entries is set; the rest are null, which leaves one channel.
    const Img3DRecord* volumes[8] = {s.panel.pImg3D[0].get()};
    void* xy[8] = {s.panel.pTargetPlane[2][0].data()};
    void* xz[8] = {s.panel.pTargetPlane[0][0].data()};
    void* zy[8] = {s.panel.pTargetPlane[1][0].data()};
    float angle = 0;
    const vec3 shift(1.5f, 0, 0);
    for (auto _ : state) {
        angle += 0.5f;
        RegPose turned;
        turned.SetEulerAngles(angle, 10, -5);
        ExtractRegistrationViews(vec3(kSize / 2, kSize / 2, kSize / 2), volumes, &turned, xy, xz,
                                 zy, &shift, nullptr, 0);
        benchmark::DoNotOptimize(xy[0]);
    }
}
BENCHMARK(BM_ExtractRegistrationViewsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
