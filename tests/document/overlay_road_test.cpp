// A two-channel micro-XRF dataset opened and laid over an optical primary through the overlay
// dialog: the "2D" window's bitmap equals a numpy composition of the very files (read back with
// PIL and tifffile), through a turned, zoomed and shifted transform, in every combination mode;
// the series saved from it holds the same pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "platform/profile_file.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// Runs the whole overlay path on real files and compares its pixels with a separate numpy
// calculation. SetUp writes the primary slices and two channel series, then loads the recording
// dialog with the set-up it will hand over. The test opens a channel, recomposes the "2D" bitmap
// in several modes, copies each result to disk with Keep and saves a series; one script run at the
// end compares them all. The set-up's numbers are repeated inside kCompose, so the two must change
// together.
constexpr int kPrimaryWidth = 30, kPrimaryHeight = 22;  // 90-byte rows: the bitmap pads them
// kCompose has its own copies of these as w_in, h_in and count, and kWritePrimary spells out the
// primary's size as (22, 30).
constexpr int kChannelWidth = 24, kChannelHeight = 18, kChannelSlices = 4;

// The primary: 8-bit BMP slices optical0000 .. optical0007, pseudo-random with black pixels.
const char* const kWritePrimary = R"(
import sys, os, numpy as np
from PIL import Image
rng = np.random.default_rng(11)
for n in range(8):
    a = rng.integers(0, 256, (22, 30), dtype=np.uint8)
    a[rng.random(a.shape) < 0.1] = 0
    Image.fromarray(a, 'L').save(os.path.join(sys.argv[1], 'optical%04d.bmp' % n))
)";

// The composition in numpy, in single precision as the program computes it, in the buffers'
// bottom-up rows. Arguments: folder, then "name:slice:mode" for each shown bitmap
// (shown_<name>.raw, blue-green-red rows packed) or, for names beginning "saved", each file
// ov<slice>.bmp of the saved series; mode "none" composes without the primary.
// Prints each name with the count of pixels that differ.
const char* const kCompose = R"(
import sys, os, math, numpy as np, tifffile
sys.stderr = sys.stdout
from PIL import Image
f32 = np.float32
root = sys.argv[1]
W, H, w_in, h_in, count = 30, 22, 24, 18, 4
shift_x, shift_y, shift_z = f32(1.5), f32(-2), f32(0.5)
zoom_x, zoom_y, zoom_z = f32(0.8), f32(0.8), f32(2)
rotation, pcx, pcy, scx, scy = f32(7.5), f32(15), f32(11), f32(12), f32(9)
weights = [2, 3, 1]
windows = [(1000, 50000), (0, 65535)]          # the second has none: the full range
colours = [(10, 40, 200), (240, 180, 20)]      # blue, green, red
def up(a): return np.flipud(a)
def narrow(v, lo, hi):
    g = f32(255) / (f32(hi) - f32(lo))
    t = np.maximum(f32(0), (v.astype(f32) - f32(lo)) * g)
    return np.where(v >= hi, 255, t.astype(np.int64)).astype(np.uint8)
channels = [[up(tifffile.imread(os.path.join(root, 'xrf~#0%d02~_rec%04d.tif' % (k, s))))
             for s in range(count)] for k in range(2)]

def resample(k, n):
    d = (f32(n) - shift_z) / zoom_z
    i = int(d)
    t = f32(d - np.trunc(d))
    lower = narrow(channels[k][i], *windows[k]).astype(f32)
    upper = narrow(channels[k][min(i + 1, count - 1)], *windows[k]).astype(f32)
    tap = lower * (f32(1) - t) + upper * t if d < count - 1 else lower
    theta = rotation * f32(3.1415926) / f32(180)
    cz = f32(math.cos(theta)) / zoom_x
    sz = f32(math.sin(theta)) / zoom_y
    row_x = scx + shift_x / zoom_x - pcx * cz + pcy * sz
    row_y = scy + shift_y / zoom_y - pcx * sz - pcy * cz
    xs = np.empty((H, W), f32); ys = np.empty((H, W), f32)
    rows = np.arange(H, dtype=f32)
    xs[:, 0] = row_x - rows * sz
    ys[:, 0] = row_y + rows * cz
    for j in range(1, W):          # along a row by repeated steps
        xs[:, j] = xs[:, j - 1] + cz
        ys[:, j] = ys[:, j - 1] + sz
    out = np.zeros((H, W), np.int64)
    inside = (xs >= 0) & (xs < w_in) & (ys >= 0) & (ys < h_in)
    for r, c in zip(*np.nonzero(inside)):
        x, y = xs[r, c], ys[r, c]
        X, Y = int(x), int(y)
        fx, fy = f32(x - f32(X)), f32(y - f32(Y))
        one = f32(1)
        if X < w_in - 1 and Y < h_in - 1:
            v = (tap[Y, X] * (one - fx) * (one - fy) + tap[Y, X + 1] * fx * (one - fy)
                 + tap[Y + 1, X] * (one - fx) * fy + tap[Y + 1, X + 1] * fx * fy)
        elif X < w_in - 1:
            v = tap[Y, X] * (one - fx) + tap[Y, X + 1] * fx
        elif Y < h_in - 1:
            v = tap[Y, X] * (one - fy) + tap[Y + 1, X] * fy
        else:
            v = tap[Y, X]
        out[r, c] = int(f32(v) + f32(0.5))
    return out

def blend(p, v, mode):
    out = np.zeros((H, W, 3), np.int64)
    w0, ws = weights[0], weights[1:]
    for b in range(3):
        if mode in ('none', '0'):
            if mode == 'none':
                T = f32(sum(ws)); q0 = f32(0)
                q = [f32(f32(wk) / (T * f32(255))) * T for wk in ws]
            else:
                T = f32(sum(weights)); m = (T - f32(w0)) / f32(len(ws))
                q0 = f32(f32(w0) / (T * f32(255))) * m
                q = [f32(f32(wk) / (T * f32(255))) * m for wk in ws]
            acc = np.where(p != 0, f32(255) * p.astype(f32) * q0, f32(0)).astype(f32) \
                if mode == '0' else np.zeros((H, W), f32)
            for k in range(2):
                acc = np.where(v[k] != 0, acc + f32(colours[k][b]) * v[k].astype(f32) * q[k], acc)
            out[..., b] = np.minimum(255, np.trunc(acc + f32(0.5)).astype(np.int64))
        elif mode == '1':
            acc = 255 * p + sum(colours[k][b] * v[k] for k in range(2))
            out[..., b] = np.minimum(255, acc // 256)
        elif mode == '2':
            u = p.astype(f32) / f32(255) + f32(1)
            acc = 255 * p
            for k in range(2):
                acc = (f32(colours[k][b]) * v[k].astype(f32) * u + acc.astype(f32)).astype(np.int64)
            out[..., b] = np.minimum(255, acc // 256)
        else:
            g = (p * p).astype(f32) / f32(4096)
            acc = (f32(255) * p.astype(f32) * (f32(w0) / f32(ws[0]))).astype(np.int64)
            for k in range(2):
                add = (f32(colours[k][b]) * v[k].astype(f32) * g + acc.astype(f32)).astype(np.int64)
                acc = np.where(v[k] != 0, add, acc)
            out[..., b] = np.minimum(255, acc // 256)
    return out

for case in sys.argv[2:]:
    name, n, mode = case.split(':')
    n = int(n)
    p = up(np.asarray(Image.open(os.path.join(root, 'optical%04d.bmp' % n)))).astype(np.int64)
    if mode == 'none': p = np.zeros_like(p)
    expected = blend(p, [resample(k, n) for k in range(2)], mode)
    if name.startswith('saved'):  # a BMP file of the saved series, its colours turned to BGR
        shown = up(np.asarray(Image.open(os.path.join(root, 'ov%04d.bmp' % n)).convert('RGB')))[..., ::-1]
    else:
        shown = np.fromfile(os.path.join(root, 'shown_%s.raw' % name), np.uint8).reshape(H, W, 3)
    print(name, int((shown != expected).any(axis=2).sum()))
)";

// Prepares a folder with all the input files and a dialog that answers OK, so that a test only has
// to call LoadDataset on a channel to get into overlay mode.
class OverlayRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.SetFrame(&frame);
        int status = 0;
        const std::string out =
            tq::test::RunPython(kWritePrimary, {folder.path().string()}, &status);
        // A fatal failure in SetUp keeps the test body from running, so a script that cannot write
        // the primary stops here with its output shown.
        ASSERT_EQ(status, 0) << out;
        for (int bin = 0; bin < 2; ++bin) channelFiles[bin] = WriteChannel(bin);

        OverlaySetup s;
        // Entry 0 weighs the primary, the next ones the channels. In mode 0 kCompose divides each
        // weight by the sum, 6, and multiplies by (6 - 2) / 2 = 2, so the primary counts 2/3, the
        // first channel 1 and the second 1/3.
        s.weight[0] = 2;
        s.weight[1] = 3;
        s.weight[2] = 1;
        s.primaryBytes = 1;
        s.blendMode = 0;
        s.secondaryCount = 2;
        s.secondaryBytes = 2;
        s.primaryWidth = kPrimaryWidth;
        s.primaryHeight = kPrimaryHeight;
        s.secondaryWidth = kChannelWidth;
        s.secondaryHeight = kChannelHeight;
        s.secondarySliceCount = kChannelSlices;
        // Index 1 is the first channel, as in weight. Its values up to 1000 become 0 and those
        // from 50000 become 255; 25500 gives 24500 x 255 / 49000 = 127.5, cut to 127. The second
        // channel gets no window here, and kCompose takes the full 0 to 65535 for it.
        s.low[1] = 1000;
        s.high[1] = 50000;
        // Each centre is half the image size, 30 x 22 and 24 x 18; the rotation turns about these
        // points.
        s.primaryCentreX = 15;
        s.primaryCentreY = 11;
        s.secondaryCentreX = 12;
        s.secondaryCentreY = 9;
        s.pixelSizeX = s.pixelSizeY = s.pixelSizeZ = 12.5f;
        // One primary pixel is a step of 1 / 0.8 = 1.25 channel pixels. The primary's 30 columns
        // would span 37.5 of them and the channel has 24, so the comparison also covers pixels
        // outside the channel, where it adds nothing.
        s.zoomX = s.zoomY = 0.8f;
        s.zoomZ = 2;
        // The shift is divided by the zoom: the primary's centre (15, 11) falls on channel point
        // 12 + 1.5 / 0.8 = 13.875 across and 9 - 2 / 0.8 = 6.5 down.
        s.shiftX = 1.5f;
        s.shiftY = -2;
        // Primary slice n lies at channel depth (n - 0.5) / 2. Slice 3 is at 1.25, so it mixes
        // three quarters of channel slice 1 with one quarter of slice 2.
        s.shiftZ = 0.5f;
        s.rotation = 7.5f;
        frame.overlay.setup = s;
        frame.overlay.result = IDOK;
        frame.overlay.primaryPath = folder.file("optical0000.bmp");
        const char* labels[2] = {"Fe K", "Cu K"};
        // kCompose lists the same colours the other way round: 0xC8280A is red 200, green 40, blue
        // 10 and stands there as (10, 40, 200).
        const uint32_t colours[2] = {0xC8280A, 0x14B4F0};  // red, green, blue from the high byte
        for (int k = 0; k < 2; ++k) {
            frame.overlay.names[k] = channelFiles[k];
            frame.overlay.labels[k] = labels[k];
            frame.overlay.colours[k] = colours[k];
        }
        // The dialog's slice 1 is primary slice round(0.5) + 1 x 2 = 3.
        frame.overlay.shownSlice = 1;
    }

    // Channel `bin` of the micro-XRF scan: 16-bit slices of pseudo-random values with its log.
    std::string WriteChannel(int bin) {
        DatasetFixture fixture;
        fixture.folder = folder.path().string();
        // The digits are the bin number and then the number of bins, giving xrf~#0002~_rec and
        // xrf~#0102~_rec. The single leading zero holds only for bins below 10, and kCompose
        // builds the same names.
        fixture.prefix = "xrf~#0" + std::to_string(bin) + "02~_rec";
        fixture.format = FixtureFormat::Tif16;
        fixture.width = kChannelWidth;
        fixture.height = kChannelHeight;
        fixture.count = kChannelSlices;
        fixture.scanLog = fixture.reconstruction = true;
        // This call settles the file names; the loop below then writes each image again with
        // pixels of its own.
        const std::vector<std::string> files = WriteDataset(fixture);
        // The seed depends on the bin and the state runs on from file to file, so neither the two
        // channels nor the slices of one channel repeat each other, and a mix-up of slices would
        // show as differing pixels.
        uint32_t state = 17u + uint32_t(bin);
        std::vector<uint16_t> pixels(size_t(kChannelWidth) * kChannelHeight);
        for (const std::string& file : files) {
            for (uint16_t& v : pixels) {
                state = state * 1664525u + 1013904223u;
                // Takes the upper half of the state, as the low bits of such a generator repeat
                // after short periods.
                v = uint16_t(state >> 16);
            }
            WriteFixtureImage(file, fixture.format, pixels.data(), kChannelWidth, kChannelHeight,
                              fixture.pixelSizeUm, 0, 0);
        }
        const std::string log = folder.file(fixture.prefix + ".log");
        WritePrivateProfileStringA("Acquisition", "Mode", "micro-XRF", log.c_str());
        WritePrivateProfileStringA("Acquisition", "Characteristic Lines", bin ? "Cu K" : "Fe K",
                                   log.c_str());
        return files.front();
    }

    const ImageWindowModel& TwoD() const { return windows.windows[int(ImageWindowId::TwoD)]; }

    // The "2D" window's bitmap as shown_<name>.raw, its rows without their padding.
    void Keep(const std::string& name) {
        const CDib& dib = TwoD().dib;
        std::ofstream out(folder.file("shown_" + name + ".raw"), std::ios::binary);
        // Bitmap rows are padded to a multiple of four bytes, here from 90 to 92, so the read
        // position moves by GetBytesPerLine while 90 bytes are written. With the padding left in,
        // the script could not reshape the data to 22 x 30 x 3.
        for (int y = 0; y < kPrimaryHeight; ++y)
            out.write(
                reinterpret_cast<const char*>(dib.GetBits() + size_t(y) * dib.GetBytesPerLine()),
                kPrimaryWidth * 3);
    }

    tq::test::TempDir folder;
    std::string channelFiles[2];
    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
};

}  // namespace

TEST_F(OverlayRoadTest, TheShownOverlayEqualsTheNumpyCompositionOfTheFilesInEveryMode) {
    ScriptedUser user;
    doc.LoadDataset(channelFiles[0], -1, 0, 4, 0, 1);
    // A message box here would carry the reason for a refusal. Its text is read only when the
    // assertion fails, so entry 0 then exists.
    ASSERT_TRUE(user.shown().empty()) << user.shown()[0].text.toStdString();
    ASSERT_EQ(doc.bOverlayMode, 1);
    // In overlay mode the document's path is that of the primary, not of the channel that was
    // opened.
    EXPECT_EQ(doc.strFilePath, folder.file("optical0000.bmp"));
    EXPECT_EQ(doc.iCurImage, 3);
    EXPECT_EQ(doc.pOverlayDsInfo->iTotalSeq, kChannelSlices);

    const ImageWindowModel& w = TwoD();
    EXPECT_EQ(w.bRgb, 1);
    ASSERT_EQ(w.nCaptionLines, 2);
    EXPECT_EQ(w.strCaption[0], "Fe K");
    EXPECT_EQ(w.pCaptionValue[0], 0xC8280A);
    EXPECT_EQ(w.strCaption[1], "Cu K");
    EXPECT_EQ(w.pCaptionValue[1], 0x14B4F0);
    EXPECT_EQ(w.fPixelSize[0], 12.5f);
    EXPECT_EQ(w.fPixelSize[1], 12.5f);
    EXPECT_EQ(w.dib.GetHeader()->biWidth, kPrimaryWidth);
    EXPECT_EQ(w.dib.GetHeader()->biBitCount, 24);
    EXPECT_EQ(w.dib.GetHeader()->biXPelsPerMeter, 80000);
    EXPECT_EQ(w.dib.GetHeader()->biYPelsPerMeter, 80000);
    // Each later SetupOverlayDisplay composes into the same window, so a picture has to be kept
    // before the next call.
    Keep("opened");

    // The other modes on the same slice; then the last secondary slice alone (slice 7 lies at
    // 3.25, past the last pair), and no primary at all.
    std::string report;
    // A slice of -1 stays on slice 3, which is why the script is given 3 for the first three
    // names. The last case moves the document to slice 7.
    const struct {
        const char* name;
        int slice, mode;
    } cases[] = {{"add", -1, 1}, {"lit", -1, 2}, {"regulate", -1, 3}, {"last", 7, 0}};
    for (const auto& c : cases) {
        // Changes the document's own copy of the set-up, which the next display call composes
        // from; the dialog is not asked again.
        doc.pOverlaySetup->blendMode = uint8_t(c.mode);
        ASSERT_EQ(doc.SetupOverlayDisplay(c.slice, report), 1) << c.name << report;
        Keep(c.name);
    }
    // Zero bytes per pixel stands for no primary. The mode is still 0 from the last case, and
    // kCompose then expects the channels to count with their plain weights, 3 and 1, clipped at
    // 255.
    doc.pOverlaySetup->primaryBytes = 0;
    // The slice is named because the document now stands on 7.
    ASSERT_EQ(doc.SetupOverlayDisplay(3, report), 1) << report;
    Keep("alone");
    // The same string went through all the display calls, so it is empty only if none of them left
    // a message.
    EXPECT_EQ(report, "");

    // The same overlay saved as a series: slice 2 blends secondary slices 0 and 1.
    doc.pOverlaySetup->primaryBytes = 1;
    doc.pOverlaySetup->blendMode = 0;
    // The files carry the primary's slice numbers, so slice 2 is read back from ov0002.bmp. The
    // three compared below are slice 2 at depth 0.75, slice 5 at 2.25 and slice 7 at 3.25, where
    // the last channel slice stands alone.
    ASSERT_EQ(doc.SaveOverlaidImages(report, *doc.pOverlaySetup, 2, 8,
                                     folder.file("ov0000.bmp").c_str(), nullptr, 0, 0),
              1)
        << report;

    int status = 0;
    // Slice and mode in each argument must repeat what was set when that picture was kept or
    // saved, as the script cannot read them from the files.
    const std::string differ = tq::test::RunPython(
        kCompose,
        {folder.path().string(), "opened:3:0", "add:3:1", "lit:3:2", "regulate:3:3", "last:7:0",
         "alone:3:none", "saved2:2:0", "saved5:5:0", "saved7:7:0"},
        &status);
    // The script sends its error output to standard output, so a Python traceback appears in this
    // message.
    EXPECT_EQ(status, 0) << differ;
    // The match is exact, with no tolerance: a pixel counts as different if one of its three
    // colours is off by 1. This is why kCompose keeps to single precision and steps along each row
    // by repeated addition.
    EXPECT_EQ(differ,
              "opened 0\nadd 0\nlit 0\nregulate 0\nlast 0\nalone 0\nsaved2 0\nsaved5 0\n"
              "saved7 0\n");
}
