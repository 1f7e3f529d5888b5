// The overlaid series over files written by PIL and tifffile: the BMPs Tarvel writes, read back
// by PIL, equal a numpy composition of the same slices; the masks lie beside the output; missing
// files and ranges are reported as they should be.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "platform/qt/CSimProgDlg.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Primary p0000 .. p0020 (step 2, 8-bit BMP, 22 x 16); secondaries "sec" and "tra" 0000 .. 0009
// (16-bit TIFF, 20 x 14), pseudo-random.
const char* const kWriteInputs = R"(
import sys, os, numpy as np, tifffile
from PIL import Image
root = sys.argv[1]
rng = np.random.default_rng(7)
for d in ('prim', 'secA', 'secB', 'out'): os.makedirs(os.path.join(root, d), exist_ok=True)
for n in range(0, 21, 2):
    Image.fromarray(rng.integers(0, 256, (16, 22), dtype=np.uint8), 'L').save(os.path.join(root, 'prim', 'p%04d.bmp' % n))
for folder, name in (('secA', 'sec'), ('secB', 'tra')):
    for s in range(10):
        tifffile.imwrite(os.path.join(root, folder, '%s%04d.tif' % (name, s)), rng.integers(0, 65536, (14, 20), dtype=np.uint16))
)";

// The same composition in numpy, float32 as Tarvel computes it, in the files' bottom-up rows;
// prints the slices whose BMP differs from it and the largest mask difference.
const char* const kCheck = R"(
import sys, os, numpy as np, tifffile
from PIL import Image
root = sys.argv[1]
numbers = [int(a) for a in sys.argv[2].split(',')]
f32 = np.float32
shift_x, shift_y, shift_z, zoom_z = 2, -1, f32(-1), f32(2)
windows = [(1000, 50000), (0, 65535)]
colours = [(10, 200, 30), (200, 20, 100)]  # blue, green, red
ratio = f32(100) / f32(50)
def up(a): return np.flipud(a)
def narrow(v, lo, hi):
    g = f32(255) / (f32(hi) - f32(lo))
    out = ((v.astype(f32) - f32(lo)) * g).astype(np.int64)
    out[v >= hi] = 255; out[v <= lo] = 0
    return out.astype(f32)
sec = [[up(tifffile.imread(os.path.join(root, f, '%s%04d.tif' % (nm, s)))) for s in range(10)] for f, nm in (('secA', 'sec'), ('secB', 'tra'))]
bad, mask_diff = [], 0
for n in numbers:
    p = up(np.asarray(Image.open(os.path.join(root, 'prim', 'p%04d.bmp' % n)))).astype(np.int64)
    d = f32(f32(n) - shift_z) / zoom_z
    i = int(d); t = f32(d - f32(np.trunc(d)))
    between = d < 11 - 1
    chans = []
    for k in range(2):
        lo = narrow(sec[k][i], *windows[k]) if i < 10 else np.zeros((14, 20), f32)
        hi = narrow(sec[k][i + 1], *windows[k]) if i + 1 < 10 else lo
        v = lo * (f32(1) - t) + hi * t if between else lo
        v = (v + f32(0.5)).astype(np.int64)
        c = np.zeros(p.shape, np.int64)
        ys, xs = np.mgrid[0:16, 0:22]
        sx, sy = xs + shift_x, ys + shift_y
        inside = (sx >= 0) & (sx < 20) & (sy >= 0) & (sy < 14)
        c[inside] = v[sy[inside], sx[inside]]
        chans.append(c)
    g = (p * p).astype(f32) / f32(4096)
    out = np.zeros(p.shape + (3,), np.int64)
    for b in range(3):
        acc = (f32(255) * p.astype(f32) * ratio).astype(np.int64)
        for k in range(2):
            add = ((f32(colours[k][b]) * chans[k].astype(f32)) * g + acc.astype(f32)).astype(np.int64)
            acc = np.where(chans[k] != 0, add, acc)
        out[..., b] = np.minimum(255, acc // 256)
    got = up(np.asarray(Image.open(os.path.join(root, 'out', 'ov%04d.bmp' % n)).convert('RGB')))[..., ::-1]
    if not (got == out).all(): bad.append(n)
    for k, nm in enumerate(('sec', 'tra')):
        if not os.path.exists(os.path.join(root, 'out', '%s_mask_%04d.jpg' % (nm, n))): continue
        m = np.where((p != 0) & (chans[k] != 0), np.minimum(255, (chans[k].astype(f32) * g).astype(np.int64)), 0)
        jpg = up(np.asarray(Image.open(os.path.join(root, 'out', '%s_mask_%04d.jpg' % (nm, n))).convert('L'))).astype(np.int64)
        mask_diff = max(mask_diff, int(np.abs(jpg - m).mean() + 0.999))
print('differ', bad, 'mask', mask_diff)
)";

// Fixture that gives each test its own folder of input slices and a document set up to overlay two
// secondaries on them. Run writes the overlaid series into "out", and Check has Python compose the
// same slices again and name those that differ. The constants in the kCheck script repeat the
// settings made in SetUp, so a change to a weight, window, shift, zoom or colour here has to be
// made there too.
class OverlaySeriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on missing
        // inputs.
        int status = 0;
        const std::string out = tq::test::RunPython(kWriteInputs, {dir.path().string()}, &status);
        ASSERT_EQ(status, 0) << out;
        OverlaySetup s;
        // The check script uses the ratio 100 / 50 = 2 for the primary: a primary value of 100
        // contributes 255 * 100 * 2 = 51000, which is 199 after the division by 256.
        s.weight[0] = 100;
        s.weight[1] = 50;
        s.weight[2] = 50;
        s.primaryBytes = 1;
        // In the check this mode scales each secondary by primary * primary / 4096, so a primary
        // value of 128 gives a factor of 4 and a primary value of 0 hides the secondaries.
        s.blendMode = 3;
        s.secondaryCount = 2;
        s.secondaryBytes = 2;
        s.primaryWidth = 22;
        s.primaryHeight = 16;
        s.secondaryWidth = 20;
        s.secondaryHeight = 14;
        // One slice more than the files hold: the last primary slice finds no secondary slice.
        s.secondarySliceCount = 11;
        // Index 1 is the first secondary. Its window maps 1000 to 0, 50000 to 255 and 25500 to
        // 127, while the check takes the whole range 0 to 65535 for the second one, whose limits
        // are not set here.
        s.low[1] = 1000;
        s.high[1] = 50000;
        s.pixelSizeX = s.pixelSizeY = s.pixelSizeZ = 10;
        // With shiftZ = -1 this puts primary slice n at secondary position (n + 1) / 2: slice 0
        // lies at 0.5, an equal blend of two slices, and slice 20 at 10.5.
        s.zoomZ = 2;
        // Primary pixel (x, y) takes secondary pixel (x + 2, y - 1), with rows counted from the
        // bottom. The secondary therefore covers columns 0 to 17 and rows 1 to 14, and the
        // uncovered border must come out as primary alone.
        s.shiftX = 2;
        s.shiftY = -1;
        s.shiftZ = -1;
        // A refused setup ends SetUp here, before the overlay pointers below are dereferenced.
        ASSERT_EQ(doc.InitOverlay(s), 1);
        doc.strFilePath = dir.file("prim/p0000.bmp");
        doc.dsInfo.iFirstSeq = 0;
        doc.dsInfo.iSeqStep = 2;
        // Eleven files in steps of 2 give the slice numbers 0 to 20.
        doc.dsInfo.iTotalSeq = 11;
        doc.strOverlayFile[0] = dir.file("secA/sec0000.tif");
        doc.strOverlayFile[1] = dir.file("secB/tra0000.tif");
        doc.pOverlayDsInfo->iFirstSeq = 0;
        doc.pOverlayDsInfo->iSeqStep = 1;
        // Ten files against the 11 slices of the setup; the difference is what slices 18 and 20
        // exercise.
        doc.pOverlayDsInfo->iTotalSeq = 10;
        doc.pOverlayColors[0] = RGBQUAD{10, 200, 30, 0};
        doc.pOverlayColors[1] = RGBQUAD{200, 20, 100, 0};
    }
    // The range is half open: 0 to 22 ends with slice 20. The output name is a pattern whose
    // digits are replaced by the slice number. The setup passed is the document's own, so a test
    // can alter doc.pOverlaySetup between two runs.
    int Run(int first, int last, int masks = 1) {
        return doc.SaveOverlaidImages(report, *doc.pOverlaySetup, first, last,
                                      dir.file("out/ov0000.bmp").c_str(), nullptr, 0, masks);
    }
    std::string Check(const std::string& numbers) {
        int status = 0;
        const std::string out = tq::test::RunPython(kCheck, {dir.path().string(), numbers}, &status);
        // A fatal assertion cannot be used in a function that returns a value, so a failed script
        // is recorded here and its output is still handed to the caller.
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    // Whether a progress window shows while `run` works.
    bool ProgressShown(const std::function<void()>& run) {
        bool shown = false;
        // The timer fires the first time events are handled, which is inside the run if a progress
        // window pumps them.
        QTimer::singleShot(0, [&shown] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<CSimProgDlg*>(w) != nullptr && w->isVisible()) shown = true;
        });
        run();
        // A run that pumps no events leaves the timer pending. It has to fire before the return
        // because its lambda holds a reference to the local flag.
        QApplication::processEvents();
        return shown;
    }

    // Declared first so that it is destroyed last, after the document that refers to files in it.
    tq::test::TempDir dir;
    CTarvelDoc doc;
    std::string report;
};

}  // namespace

// JPEG is lossy, so masks are compared by their mean difference, rounded up by adding 0.999: a
// mean of 0.3 is printed as 1. The BMPs have to match exactly.
TEST_F(OverlaySeriesTest, WholeSeriesEqualsTheNumpyCompositionWithMasksBesideTheOutput) {
    ASSERT_EQ(Run(0, 22), 1) << report;
    EXPECT_EQ(report, "");
    // Slice 0 blends secondary slices 0 and 1, 18 uses 9 alone (10 is past the files), and 20
    // finds no secondary slice at all.
    EXPECT_EQ(Check("0,2,4,6,8,10,12,14,16,18,20"), "differ [] mask 1\n");
    // A mask takes its name from the secondary and its number from the primary slice. One is
    // written even for slice 20, where it is all zero.
    EXPECT_TRUE(fs::exists(dir.file("out/sec_mask_0012.jpg")));
    EXPECT_TRUE(fs::exists(dir.file("out/tra_mask_0020.jpg")));
    for (const char* folder : {"secA", "secB"}) {
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir.file(folder))) files += !entry.is_directory();
        EXPECT_EQ(files, 10) << "nothing is written among the secondaries";
    }
}

TEST_F(OverlaySeriesTest, RangesProgressAndShortNames) {
    // One slice asked between grid numbers: the one below.
    ASSERT_EQ(Run(17, 18, 0), 1) << report;
    EXPECT_TRUE(fs::exists(dir.file("out/ov0016.bmp")));
    EXPECT_FALSE(fs::exists(dir.file("out/ov0018.bmp")));
    EXPECT_FALSE(fs::exists(dir.file("out/sec_mask_0016.jpg"))) << "masks only when asked";
    // Only the first nine characters are compared, because without mask files the mask figure says
    // nothing.
    EXPECT_EQ(Check("16").substr(0, 9), "differ []");

    // The range 0 to 10 holds slices 0, 2, 4, 6 and 8; one slice more brings up the window.
    EXPECT_FALSE(ProgressShown([&] { EXPECT_EQ(Run(0, 10, 0), 1); })) << "5 slices";
    EXPECT_TRUE(ProgressShown([&] { EXPECT_EQ(Run(0, 12, 0), 1); })) << "6 slices";

    // A name of 8 characters or fewer is neither written nor reported.
    const fs::path here = fs::current_path();
    // An absolute path into the folder would be longer than 8 characters, so the short name has to
    // be relative. The working directory belongs to the whole process and is put back before the
    // checks.
    fs::current_path(dir.path());
    EXPECT_EQ(doc.SaveOverlaidImages(report, *doc.pOverlaySetup, 4, 5, "o0004.bm", nullptr, 0, 0), 1);
    fs::current_path(here);
    EXPECT_FALSE(fs::exists(dir.file("o0004.bm")));
    EXPECT_EQ(report, "");
}

TEST_F(OverlaySeriesTest, RefusalsAndAMissingSecondaryFile) {
    fs::remove(dir.file("secB/tra0003.tif"));
    // Slice 4 needs secondary slices 2 and 3.
    EXPECT_EQ(Run(0, 22, 0), 0);
    EXPECT_EQ(report, "\nFailed to read " + dir.file("secB/tra0003.tif") +
                          ". \nPossible reason: file not found");
    // Slice 2 lies at 1.5 and needs only secondary slices 1 and 2. What was written before the
    // failure stays on disk.
    EXPECT_TRUE(fs::exists(dir.file("out/ov0002.bmp")));
    EXPECT_FALSE(fs::exists(dir.file("out/ov0004.bmp")));
    // Both secondaries missing a file: the first in their order is the one reported.
    fs::remove(dir.file("secA/sec0003.tif"));
    EXPECT_EQ(Run(4, 6, 0), 0);
    // The report holds the new message alone, so a run replaces the text of the one before.
    EXPECT_EQ(report, "\nFailed to read " + dir.file("secA/sec0003.tif") +
                          ". \nPossible reason: file not found");

    // The faults pile up from here: the slice count stays 0 to the end and the 3 bytes stay
    // through the last run, so the final message also shows that a missing overlay mode takes
    // precedence over a wrong pixel size.
    doc.pOverlayDsInfo->iTotalSeq = 0;
    doc.pOverlaySetup->primaryBytes = 0;
    EXPECT_EQ(Run(0, 2), 0);
    EXPECT_EQ(report, "\nSomething is wrong with the datasets: no proper dataset info! ");
    doc.pOverlaySetup->primaryBytes = 3;
    EXPECT_EQ(Run(0, 2), 0);
    EXPECT_EQ(report, "Primary image has 3 bytes per pixel! ");
    doc.bOverlayMode = 0;
    EXPECT_EQ(Run(0, 2), 0);
    EXPECT_EQ(report, "\nSecondary mode is not initialized! ");
}
