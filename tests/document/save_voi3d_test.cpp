// A turned VOI saved from the files of a real series in runs that fit the memory the test
// reports: the runs, their bytes against the one-run save from memory and against scipy, the
// questions, Stop, the failures and the mirrored slices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "document/CTarvelDoc.h"
#include "export/engine/voi_save_runs.h"
#include "formats/jpg_png_file.h"
#include "platform/qt/CSimProgDlg.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tests/support/value_series.h"

namespace {

namespace fs = std::filesystem;

// SaveVoi3D is handed a function that takes nothing and tells the free memory, so the amount has
// to sit in a global. It keeps its value from one test to the next; each test sets it before Save.
uint64_t gAvailable = 0;
uint64_t InjectedMemory() { return gAvailable; }

// 64 x 48 pixels, 120 slices, values that change along every axis, up to 236.
uint16_t Value(int x, int y, int s) { return uint16_t((x * 3 / 2 + y + s * 2 / 3) << 8); }

// dir must stay above files: members are built in this order and the series is written into dir.
struct Series {
    tq::test::TempDir dir;
    std::vector<std::string> files;
    explicit Series(FixtureFormat format = FixtureFormat::Bmp8, int count = 120)
        : files(tq::test::WriteValueSeries(dir.file("src/scan"), format, 64, 48, count, Value)) {}
    std::string Out(const std::string& stem) const { return dir.file("out/" + stem); }
};

// The defaults take whole slices, 10 to 109 of the 120, without turning or binning, from the
// files. Format 3 gives PNG and format 1 TIFF.
struct Call {
    vec3 size{64, 48, 100}, origin{0, 0, 10}, resize{1, 1, 1};
    RegPose pose;
    int format = 3;
    int inMemory = 0;
    uint16_t low = 0, high = 255;
    int flip = 0;
    uint8_t orientation = 0;
    uint8_t messages = 0;
};

// The -1 values show whether SaveVoi3D has set an output at all, since 0 is a valid answer for
// each of them.
struct Outcome {
    int result = -1;
    int first = -1, last = -1, cancelled = -1;
    std::vector<std::pair<int, int>> runs;
};

Outcome Save(CTarvelDoc& doc, const std::string& source, const std::string& stem,
             const Call& c, const std::function<void(CSimProgDlg*, int, int)>& atRun = {}) {
    fs::create_directories(fs::path(stem).parent_path());
    Outcome o;
    // The hook refers to the local o and to atRun, so it is good only during this call. Each Save
    // puts in a new one before it starts.
    doc.onVoiSaveRun = [&](CSimProgDlg* window, int first, int count) {
        // Noted before atRun is called, so a run that the test stops is in the list too.
        o.runs.emplace_back(first, count);
        if (atRun) atRun(window, first, count);
    };
    o.result = doc.SaveVoi3D(source, stem, c.format, c.size, c.origin, c.resize, c.pose,
                             c.orientation, c.inMemory, c.low, c.high, nullptr, nullptr, 0,
                             c.flip, &o.first, &o.last, c.messages, nullptr, nullptr,
                             &o.cancelled, 0, InjectedMemory);
    return o;
}

std::vector<std::string> Listed(const std::string& folder, const std::string& ext) {
    std::vector<std::string> names;
    // Iterating over a missing folder would throw; an empty list is what the tests for "nothing
    // written" compare with.
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ext) names.push_back(e.path().filename().string());
    // Directory order is not defined. The file numbers have a fixed width, so sorting by name is
    // also sorting by slice.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that can't be opened gives an empty string, and two of those would be equal; callers
// compare the lists of names first.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The usable memory that plans the VOI of `c` in `runs` runs, as free memory.
uint64_t MemoryForRuns(const Call& c, int runs) {
    // The geometry of the test series: 64 x 48 x 120, turned about its middle (32, 24, 60), the
    // same centre as in the scipy script below.
    VoiSaveGeometry g;
    g.pose = c.pose;
    g.rotated = true;
    g.size = c.size;
    g.origin = c.origin;
    g.width = 64;
    g.height = 48;
    g.count = 120;
    g.centre = vec3(32, 24, 60);
    vec3 bo, b;
    EXPECT_TRUE(VoiSlabBounds(g, c.origin, c.size, bo, b));
    // A turned VOI needs a larger upright block of the source than its own volume; q is that block
    // divided by the VOI, and it grows with the angles.
    const double q = double(b.x) * b.y * b.z / (double(c.size.x) * c.size.y * c.size.z);
    // Dividing by 0.8 turns usable memory into free memory, as the save plans with 80 per cent of
    // it: 100000 usable bytes are 125000 free ones.
    return uint64_t(VoiBinnedVoxels(g, b) * q / runs / 0.8);
}

TEST(SaveVoi3D, ThreeRunsWriteEveryFileOnce) {
    Series series;
    CTarvelDoc doc;
    Call c;
    gAvailable = 125000;  // usable 0.1 MB: 307200 bytes in three runs
    const Outcome o = Save(doc, series.files[0], series.Out("voi"), c);
    ASSERT_EQ(o.result, 1);
    // The 100 slices are shared out as 34, 34 and the remaining 32. Each run starts where the one
    // before ended, so nothing is written twice or left out.
    EXPECT_EQ(o.runs, (std::vector<std::pair<int, int>>{{0, 34}, {34, 34}, {68, 32}}));
    // first is the number of the first file, while last counts from the start of the VOI: the last
    // file is 10 + 99 = 109.
    EXPECT_EQ(o.first, 10);
    EXPECT_EQ(o.last, 99);
    EXPECT_EQ(o.cancelled, 0);
    const auto files = Listed(series.dir.file("out"), ".png");
    ASSERT_EQ(files.size(), 100u);
    EXPECT_EQ(files.front(), "voi0010.png");
    EXPECT_EQ(files.back(), "voi0109.png");
}

TEST(SaveVoi3D, TurnedRunsGiveTheBytesOfTheOneRunSaveAndScipysValues) {
    Series series;
    CTarvelDoc doc;
    Call c;
    // The VOI's middle is 12 + 20, 8 + 16, 30 + 30, which is the centre of the series, so turning
    // it leaves it in place.
    c.size = vec3(40, 32, 60);
    c.origin = vec3(12, 8, 30);
    c.pose.SetEulerAngles(30, 20, 10);

    // The one run: the whole series held in memory as the document holds a loaded volume.
    doc.pImg3D = std::make_unique<VolumeBuffer>(120, 64, 48, 4, 0, 0, 0, 64, 48, 120, 1);
    doc.pImg3D->scaleX = 0.01f;
    std::string message;
    ASSERT_EQ(doc.ReadSlicesInto3D(message, series.files[0], 120, 0, 0, doc.pImg3D.get(), nullptr,
                                   0, 255, 1, nullptr, 0, nullptr, nullptr, 0),
              1)
        << message;
    c.inMemory = 1;
    // With the volume already in memory no free memory is needed; even 0 gives a single run over
    // all 60 slices.
    gAvailable = 0;
    const Outcome whole = Save(doc, series.files[0], series.Out("one/voi"), c);
    ASSERT_EQ(whole.result, 1);
    EXPECT_EQ(whole.runs, (std::vector<std::pair<int, int>>{{0, 60}}));

    c.inMemory = 0;
    // Now the same VOI from the files, with memory for about three runs. The exact number is left
    // to the planner, so the check below asks for three or more.
    gAvailable = MemoryForRuns(c, 3);
    const Outcome parts = Save(doc, series.files[0], series.Out("runs/voi"), c);
    ASSERT_EQ(parts.result, 1);
    ASSERT_GE(parts.runs.size(), 3u);
    EXPECT_EQ(parts.last, 59);
    const auto names = Listed(series.dir.file("out/one"), ".png");
    ASSERT_EQ(names.size(), 60u);
    // Names before contents: a missing file is reported as such and not as a difference in bytes.
    ASSERT_EQ(Listed(series.dir.file("out/runs"), ".png"), names);
    // Equal bytes for every slice mean that the borders between runs leave no mark, such as a
    // slice interpolated without its neighbour from the next run.
    for (const std::string& name : names)
        ASSERT_EQ(Bytes(series.dir.file("out/runs/" + name)),
                  Bytes(series.dir.file("out/one/" + name)))
            << name;

    // scipy's linear interpolation at the points the pose puts each output pixel on; the
    // images are read by PIL (rows top-down, so turned upright to the volume's bottom-up rows).
    const char* script = R"(
import sys, glob, numpy as np
from PIL import Image
from scipy.ndimage import map_coordinates
src, out = sys.argv[1], sys.argv[2]
vol = np.stack([np.asarray(Image.open(f))[::-1].astype(float) for f in sorted(glob.glob(src + '/*.bmp'))])
ax = np.array([float(v) for v in sys.argv[3:12]]).reshape(3, 3).T   # columns: the pose axes
c = np.array([32.0, 24.0, 60.0]); o = np.array([12.0, 8.0, 30.0])
worst, counted = 0, 0
for k, f in enumerate(sorted(glob.glob(out + '/*.png'))):
    img = np.asarray(Image.open(f))[::-1].astype(float)
    h, w = img.shape
    j, i = np.mgrid[0:h, 0:40]
    d = np.stack([o[0] + i - c[0], o[1] + j - c[1], np.full(i.shape, o[2] + k - c[2])])
    p = c[:, None, None] + np.tensordot(ax, d, 1)
    ref = map_coordinates(vol, [p[2], p[1], p[0]], order=1, cval=0)
    # Only points within the series' outer layer of voxels count: on that layer the sampler
    # takes the voxel itself (and 0 beyond it) where scipy interpolates towards its border.
    inside = np.all([(p[a] >= 1) & (p[a] < vol.shape[2 - a] - 1) for a in range(3)], axis=0)
    worst = max(worst, (np.abs(ref - img[:, :40]) * inside).max())
    counted += inside.sum()
print('worst', worst, counted)
)";
    const RegPose& p = c.pose;
    int status = -1;
    // The axes go over one after another; the script puts them into the columns of its matrix.
    // to_string keeps six decimals, far finer than the tolerance of one grey level.
    const std::string printed = tq::test::RunPython(
        script,
        {series.dir.file("src/scan"), series.dir.file("out/runs"), std::to_string(p.axis0.x),
         std::to_string(p.axis0.y), std::to_string(p.axis0.z), std::to_string(p.axis1.x),
         std::to_string(p.axis1.y), std::to_string(p.axis1.z), std::to_string(p.axis2.x),
         std::to_string(p.axis2.y), std::to_string(p.axis2.z)},
        &status);
    ASSERT_EQ(status, 0) << printed;
    std::istringstream in(printed);
    std::string word;
    // If the script prints nothing, worst stays at 99 and counted at 0, and both checks fail.
    double worst = 99;
    int counted = 0;
    in >> word >> worst >> counted;
    // One grey level leaves room for the rounding of the saved pixels to whole numbers.
    EXPECT_LE(worst, 1.0) << printed;
    // Guards the check above: a mask that left out nearly all points would make worst small
    // without proving anything. 51200 of the 76800 points are asked for.
    EXPECT_GT(counted, 40 * 32 * 40) << printed;  // most of the 60 x 32 x 40 points
}

TEST(SaveVoi3D, LowMemoryQuestionAndAllocationThatNeverFits) {
    Series series;
    CTarvelDoc doc;
    Call c;
    c.messages = 1;
    // 800 usable bytes stand against 64 x 48 = 3072 for one slice.
    gAvailable = 1000;  // not one slice fits

    {  // Cancel: a stop, not a save; nothing written.
        ScriptedUser user;
        user.AnswerMessageBox(IDCANCEL);
        const Outcome o = Save(doc, series.files[0], series.Out("cancel/voi"), c);
        EXPECT_EQ(o.result, 0);
        // result is 0 for a stop as well as for a failure; only cancelled tells them apart.
        EXPECT_EQ(o.cancelled, 1);
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Attention");
        EXPECT_TRUE(user.shown()[0].text.startsWith(
            "Maximum amount of memory available for use is about 0.0MB. "));
        EXPECT_TRUE(Listed(series.dir.file("out/cancel"), ".png").empty());
        EXPECT_TRUE(Listed(series.dir.file("out/cancel"), ".log").empty());
    }
    {  // OK: every slab count down to one is tried, then the allocation message.
        // A new user for the second half, so shown() starts empty again.
        ScriptedUser user;
        // Three boxes in this order: the memory question, the allocation error and the debug
        // details.
        user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
        const Outcome o = Save(doc, series.files[0], series.Out("ok/voi"), c);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.cancelled, 0);
        // The hook is not reached, as no slab could be allocated.
        EXPECT_TRUE(o.runs.empty());
        ASSERT_EQ(user.shown().size(), 3u);
        EXPECT_EQ(user.shown()[1].caption, "Error");
        EXPECT_TRUE(user.shown()[1].text.startsWith("\nFailed to allocate 0MB memory. "));
        EXPECT_TRUE(user.shown()[1].text.endsWith("note down the rotation angles and VOI dimensions!"));
        // 1000 x 0.8 = 800 bytes, printed as 0.000800MB.
        EXPECT_TRUE(user.shown()[2].text.startsWith(
            "Additional debug info: \nMaximum usable memory: 0.000800MB. VOI: 64 x 48 x 100"));
    }
}

TEST(SaveVoi3D, StopInTheSecondRunKeepsTheFirstRunsFiles) {
    Series series;
    CTarvelDoc doc;
    Call c;
    c.messages = 1;  // a stop shows no box: an unscripted one would fail the test
    gAvailable = 125000;
    const Outcome o = Save(doc, series.files[0], series.Out("voi"), c,
                           [](CSimProgDlg* window, int first, int) {
                               // Pressed as the second run, which begins at slice 34, is
                               // announced, so no slice of that run is written.
                               if (first > 0) window->OnBnClickedCancel();
                           });
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.cancelled, 1);
    // last is the last slice really written, 33 from the start of the VOI, which is file 10 + 33 =
    // 43.
    EXPECT_EQ(o.last, 33);
    const auto files = Listed(series.dir.file("out"), ".png");
    ASSERT_EQ(files.size(), 34u);
    EXPECT_EQ(files.back(), "voi0043.png");
}

TEST(SaveVoi3D, TruncatedSourceFileFailsTheRead) {
    Series series;
    // Slice 40 lies inside the VOI's 10 to 109, so the save has to read the cut file.
    fs::resize_file(series.files[40], 600);
    CTarvelDoc doc;
    ScriptedUser user;
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
    Call c;
    c.messages = 1;
    // 4 GB, so that memory can't be the cause of the failure.
    gAvailable = 1ull << 32;
    const Outcome o = Save(doc, series.files[0], series.Out("voi"), c);
    EXPECT_EQ(o.result, 0);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].caption, "Error");
    EXPECT_TRUE(user.shown()[0].text.endsWith("\nFailed to read data into memory!"))
        << user.shown()[0].text.toStdString();
}

TEST(SaveVoi3D, BinnedSixteenBitTiffKeepsTheSourceRangeUnderANarrowWindow) {
    Series series(FixtureFormat::Tif16, 20);
    // The source's own log lies beside its files before the save; the conversion maximum looked
    // for in the new log comes with it.
    WriteFixtureScanLog(series.dir.file("src/scan/scan.log"), 1.0f, 10.0f, 64, 48, true);
    CTarvelDoc doc;
    doc.fWindowMin = 1000;  // the display window, which a 16-bit TIFF does not take
    doc.fWindowMax = 2000;
    Call c;
    c.format = 1;
    // 32 x 24 pixels in 2 x 2 blocks give 16 x 12, and a factor of 1 along z keeps all 8 slices.
    c.size = vec3(32, 24, 8);
    c.origin = vec3(8, 6, 4);
    c.resize = vec3(2, 2, 1);
    c.low = c.high = 0;
    gAvailable = 1ull << 32;
    ASSERT_EQ(Save(doc, series.files[0], series.Out("voi"), c).result, 1);
    std::ifstream log(series.dir.file("out/voi.log"));
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("VOI(32,24,8) @ (8,6,4). Resized(2x2x1):3D mean. "),
              std::string::npos)
        << text.str();
    // The default pose is no turn, and the log must not speak of one.
    EXPECT_EQ(text.str().find("Rotated"), std::string::npos);
    EXPECT_NE(text.str().find("Maximum for CS to Image Conversion=0.05"), std::string::npos)
        << text.str();

    // tifffile reads 2 x 2 means of the source values, rounded, at full 16-bit range.
    const char* script = R"(
import sys, glob, numpy as np, tifffile
vol = np.stack([tifffile.imread(f)[::-1].astype(float) for f in sorted(glob.glob(sys.argv[1] + '/scan0*.tif'))])
out = sorted(glob.glob(sys.argv[2] + '/voi*.tif'))
ok = len(out) == 8
for k, f in enumerate(out):
    img = tifffile.imread(f)[::-1]
    block = vol[4 + k, 6:30, 8:40].reshape(12, 2, 16, 2).mean(axis=(1, 3))
    ok &= img.dtype == np.uint16 and np.array_equal(img[:, :16], np.floor(block + 0.5))
print('same' if ok else 'different')
)";
    int status = -1;
    // The first output pixel averages 5120, 5376, 5376 and 5632 to 5376. That is above the
    // window's end of 2000, so had the window been applied, the pixel would be full white.
    EXPECT_EQ(tq::test::RunPython(script, {series.dir.file("src/scan"), series.dir.file("out")},
                                  &status),
              "same\n");
}

TEST(SaveVoi3D, FlipBitsMirrorEachSlice) {
    Series series(FixtureFormat::Bmp8, 4);
    CTarvelDoc doc;
    Call c;
    // A VOI one slice thick at slice 2, so each save writes one file, numbered 0002. Unequal width
    // and height keep rows and columns apart.
    c.size = vec3(20, 12, 1);
    c.origin = vec3(8, 4, 2);
    gAvailable = 1ull << 32;
    std::vector<std::vector<uint8_t>> slices;
    // Bit 0 mirrors the columns and bit 1 the rows; 3 does both, and 0 is the reference.
    for (int flip = 0; flip < 4; ++flip) {
        c.flip = flip;
        const std::string stem = series.Out("f" + std::to_string(flip) + "_");
        ASSERT_EQ(Save(doc, series.files[0], stem, c).result, 1);
        std::vector<uint8_t> pixels(20 * 12);
        int error = 0;
        ASSERT_TRUE(ReadJpgPng((stem + "0002.png").c_str(), pixels.data(), nullptr, nullptr,
                               nullptr, &error, 0, 0));
        // Pushed in the order of flip, so slices[flip] is the picture saved with that value.
        slices.push_back(pixels);
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint8_t v = slices[0][y * 20 + x];
            // The reference is first checked against the source, as the mirrored pictures are
            // compared only with it. Pixel (0, 0) is 12 + 4 + 1 = 17; it has to turn up in column
            // 19 for flip 1, in row 11 for flip 2 and at both for flip 3.
            ASSERT_EQ(v, Value(8 + x, 4 + y, 2) >> 8);
            EXPECT_EQ(slices[1][y * 20 + 19 - x], v);
            EXPECT_EQ(slices[2][(11 - y) * 20 + x], v);
            EXPECT_EQ(slices[3][(11 - y) * 20 + 19 - x], v);
        }
}

}  // namespace
