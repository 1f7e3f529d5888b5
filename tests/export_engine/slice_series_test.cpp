// The slice series writer on small volumes whose every voxel is a known function of its place:
// the plan's sizes and numbers, the stretch, and series read back by PIL and tifffile.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "export/engine/slice_file_queue.h"
#include "export/engine/slice_series.h"
#include "platform/c_locale.h"
#include "tests/support/run_python.h"
#include "tests/support/stop_after.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_volumes.h"

namespace {

using tq::test::FillVolume8;
using tq::test::RunPython;
using tq::test::TempDir;
using tq::test::Value16;
using tq::test::Value8;

// Gives the volume a voxel of 0.01 along x, with y and z as ratios to it. It changes the volume
// passed in and returns that same object, so a later call on it overrides the scales of an earlier
// one.
VolumeBuffer& Scaled(VolumeBuffer& v, float zRatio, float yRatio = 1.0f) {
    v.scaleX = 0.01f;
    v.scaleY = yRatio;
    v.scaleZ = zRatio;
    return v;
}

TEST(SliceSeriesPlan, SizesNumbersAndPlaneSteps) {
    // 10 slices of 120 x 200 voxels; the coronal file numbers below count back from the 200 rows.
    VolumeBuffer v(10, 120, 200);
    SliceSeriesPlan plan;
    std::string message;
    ASSERT_TRUE(
        PlanSliceSeries(Scaled(v, 1.0f), vec3(101, 50, 10), vec3(0, 0, 0), 0, 0, plan, message));
    EXPECT_EQ(plan.width, 104);  // rows of whole 4-byte words
    EXPECT_EQ(plan.height, 50);
    // The voxel of 0.01 comes out as 10, a factor of 1000.
    EXPECT_FLOAT_EQ(plan.pixelSize, 10.0f);

    ASSERT_TRUE(
        PlanSliceSeries(Scaled(v, 2.6f), vec3(8, 8, 10), vec3(0, 0, 0), 0, 0, plan, message));
    // With slices 2.6 voxels apart each gap gets a plane in between: 10 slices give 20 planes,
    // half a slice apart. At a ratio of 1.9, below, it stays at one plane per slice.
    EXPECT_EQ(plan.last - plan.first + 1, 20);
    EXPECT_FLOAT_EQ(plan.advance, 0.5f);
    ASSERT_TRUE(
        PlanSliceSeries(Scaled(v, 1.9f), vec3(8, 8, 10), vec3(0, 0, 0), 0, 0, plan, message));
    EXPECT_EQ(plan.last - plan.first + 1, 10);
    EXPECT_FLOAT_EQ(plan.advance, 1.0f);

    ASSERT_TRUE(
        PlanSliceSeries(Scaled(v, 1.0f), vec3(8, 10, 10), vec3(0, 10, 0), 1, 0, plan, message));
    // Coronal files are numbered against the y direction. The first plane, y = 10, gets 200 - 1 -
    // 10 = 189 and the last, y = 19, gets 180. FirstIndex is the lowest number, which here belongs
    // to the last plane.
    EXPECT_EQ(plan.FileNumber(plan.first), 189);
    EXPECT_EQ(plan.FileNumber(plan.last), 180);
    EXPECT_EQ(plan.FirstIndex(), 180);

    // Sagittal: the width runs along y, the pixel is the y voxel.
    ASSERT_TRUE(PlanSliceSeries(Scaled(v, 2.0f, 2.0f), vec3(8, 30, 10), vec3(0, 0, 0), 2, 0, plan,
                                message));
    // The 30 voxels along y are rounded up to 32, again for rows of whole 4-byte words.
    EXPECT_EQ(plan.width, 32);
    // The z and y ratios are both 2, so the 10 slices need no stretching to keep the pixels
    // square.
    EXPECT_EQ(plan.height, 10);
    // 0.01 * 2 * 1000, the y voxel instead of the x voxel.
    EXPECT_FLOAT_EQ(plan.pixelSize, 20.0f);

    EXPECT_FALSE(PlanSliceSeries(Scaled(v, 1.0f), vec3(8, 8, 8), vec3(), 3, 0, plan, message));
    EXPECT_EQ(message, "Unknown orientation required: 3");
    // Without a voxel size no pixel size can be worked out, so the plan is refused with a message
    // rather than carried on with zero.
    v.scaleX = 0;
    EXPECT_FALSE(PlanSliceSeries(v, vec3(8, 8, 8), vec3(), 0, 0, plan, message));
    EXPECT_EQ(message, "Pixel size is unknown! ");
}

// Values up to the lower bound become 0, those from the upper bound on become 255, and those
// between are spread evenly and rounded: 140 gives (140 - 50) * 255 / 100 = 229.5, so 230.
TEST(SliceSeries, ContrastStretch) {
    const auto t = ContrastStretchTable(50, 150);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[50], 0);
    EXPECT_EQ(t[100], 128);
    EXPECT_EQ(t[140], 230);
    EXPECT_EQ(t[150], 255);
    EXPECT_EQ(t[200], 255);
    // Equal bounds leave no range to divide by; the table then maps every value to itself.
    const auto same = ContrastStretchTable(80, 80);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(same[v], v);
}

// A job over the whole 8-bit volume with origin and pose at their defaults. It holds a bare
// pointer, so the volume must outlive the job. Tests for 16-bit data must clear volume8 and set
// volume16 themselves.
SliceSeriesJob Job(const VolumeBuffer& volume, const std::string& prefix, int format) {
    SliceSeriesJob job;
    job.volume8 = &volume;
    job.prefix = prefix;
    job.format = format;
    job.size = vec3(static_cast<float>(volume.width), static_cast<float>(volume.height),
                    static_cast<float>(volume.slices));
    return job;
}

// Every file of the series against the bytes the test expects, read by PIL (8-bit) or tifffile
// (16-bit); the expected pictures are dumped bottom-up, as the writers take them.
void ExpectFilesHold(const std::vector<std::string>& files, const std::vector<std::string>& dumps,
                     int width, int height, bool sixteen) {
    // The script reads three settings first and then file and dump in turn, so both lists need the
    // same length and order.
    std::vector<std::string> args = {std::to_string(width), std::to_string(height),
                                     sixteen ? "16" : "8"};
    for (size_t i = 0; i < files.size(); ++i) {
        args.push_back(files[i]);
        args.push_back(dumps[i]);
    }
    int status = 0;
    const std::string out = RunPython(R"(
import sys, numpy as np
w, h, bits = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
for f, d in zip(sys.argv[4::2], sys.argv[5::2]):
    if bits == 16:
        import tifffile
        img = tifffile.imread(f)
        want = np.fromfile(d, dtype='<u2').reshape(h, w)[::-1]
    else:
        from PIL import Image
        img = np.asarray(Image.open(f).convert('L'))
        want = np.fromfile(d, dtype=np.uint8).reshape(h, w)[::-1]
    print('ok' if img.shape == want.shape and (img == want).all() else 'differs ' + f)
)",
                                      args, &status);
    EXPECT_EQ(status, 0) << out;
    std::string expected;
    for (size_t i = 0; i < files.size(); ++i) expected += "ok\n";
    // One "ok" per file. A file that differs prints its path instead, so the failure names it, and
    // a missing line fails as well.
    EXPECT_EQ(out, expected);
}

// With no turn and no offset each file must hold exactly one slice of the volume. The width of 16
// is already a multiple of 4, so no padding columns come into the comparison.
TEST(SliceSeries, IdentityPoseWritesTheSlices) {
    TempDir dir;
    VolumeBuffer v;
    FillVolume8(v, 16, 12, 4);
    Scaled(v, 1.0f);
    SliceSeriesResult result;
    std::string message;
    ASSERT_EQ(WriteSliceSeries(Job(v, dir.file("axial"), 3), nullptr, result, message), 1)
        << message;
    EXPECT_EQ(result.firstIndex, 0);
    EXPECT_EQ(result.lastIndex, 3);
    std::vector<std::string> files, dumps;
    for (int z = 0; z < 4; ++z) {
        std::vector<uint8_t> slice;
        // Row y = 0 goes first into the dump; ExpectFilesHold flips the rows, so it ends up at the
        // bottom of the picture.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) slice.push_back(Value8(x, y, z));
        dumps.push_back(dir.file(FormatC("want%d", z)));
        // The temporary stream closes at the end of the statement, so the dump is complete on disk
        // before Python opens it.
        std::ofstream(dumps.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(slice.data()), std::streamsize(slice.size()));
        files.push_back(dir.file(FormatC("axial%04d.png", z)));
    }
    ExpectFilesHold(files, dumps, 16, 12, false);
}

TEST(SliceSeries, QuarterTurnAboutZWritesTurnedSixteenBitSlices) {
    TempDir dir;
    const int n = 12, depth = 3;
    std::vector<uint16_t> voxels(size_t(n) * n * depth);
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) voxels[(size_t(z) * n + y) * n + x] = Value16(x, y, z);
    VolumeBuffer v;
    ASSERT_TRUE(v.Wrap16(voxels.data(), n, n, depth, 1, 1));
    v.SetGeometry(depth, n, n, 0, 0, 0, n, n, depth, 1);
    Scaled(v, 1.0f);
    SliceSeriesJob job = Job(v, dir.file("turned"), 1);
    // Job has set volume8 to this 16-bit volume; it must be cleared so that the job has one
    // source, of the right type.
    job.volume8 = nullptr;
    job.volume16 = &v;
    // The picture's columns now run along +y and its rows along -x, which is a quarter turn about
    // z.
    job.pose.axis0 = vec3(0, 1, 0);
    job.pose.axis1 = vec3(-1, 0, 0);
    SliceSeriesResult result;
    std::string message;
    ASSERT_EQ(WriteSliceSeries(job, nullptr, result, message), 1) << message;
    // Pixel (i, j) shows the point P + i A0 + j A1, P = C + pose(origin - C).
    const float cx = v.centreX, cy = v.centreY;
    // With the origin at 0, pose(-C) is -cx * (0, 1) - cy * (-1, 0) = (cy, -cx). Adding C gives
    // (cx + cy, cy - cx), the point shown by pixel (0, 0).
    const float px = cx + cy, py = cy - cx;
    std::vector<std::string> files, dumps;
    for (int z = 0; z < depth; ++z) {
        std::vector<uint16_t> want;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // Stepping j goes back along x and stepping i goes forward along y, as the two
                // axes say. Rounding guards against a float just below a whole number being cut to
                // the voxel before it.
                const int x = static_cast<int>(std::lround(px - static_cast<float>(j)));
                const int y = static_cast<int>(std::lround(py + static_cast<float>(i)));
                // A turned plane can reach past the volume, depending on where its centre lies;
                // such pixels are expected to be 0.
                want.push_back(x >= 0 && x < n && y >= 0 && y < n ? Value16(x, y, z) : 0);
            }
        dumps.push_back(dir.file(FormatC("want%d", z)));
        // Two bytes per voxel in the machine's own order. The script reads them as little-endian.
        std::ofstream(dumps.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(want.data()), std::streamsize(want.size() * 2));
        files.push_back(dir.file(FormatC("turned%04d.tif", z)));
    }
    ExpectFilesHold(files, dumps, n, n, true);
}

// Bytes may not go to TIF and words may go to nothing else. Both refusals return 0 with a message
// and must come before any file is created, which the empty folder at the end confirms.
TEST(SliceSeries, RefusedFormatsWriteNothing) {
    TempDir dir;
    VolumeBuffer v;
    FillVolume8(v, 8, 8, 3);
    Scaled(v, 1.0f);
    SliceSeriesResult result;
    std::string message;
    EXPECT_EQ(WriteSliceSeries(Job(v, dir.file("bytes"), 1), nullptr, result, message), 0);
    EXPECT_EQ(message, "Only JPG, PNG and BMP are allowed for BYTE data.");
    SliceSeriesJob words = Job(v, dir.file("words"), 3);
    // The same volume moves to the 16-bit slot; with PNG as the format that is enough to be
    // refused.
    words.volume8 = nullptr;
    words.volume16 = &v;
    EXPECT_EQ(WriteSliceSeries(words, nullptr, result, message), 0);
    EXPECT_EQ(message, "Only TIF format is allowed for WORD data.");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SliceSeries, StopAfterTheThirdFileKeepsThreeFiles) {
    TempDir dir;
    VolumeBuffer v;
    FillVolume8(v, 8, 8, 10);
    Scaled(v, 1.0f);
    tq::test::StopAfter stop(2);
    SliceSeriesResult result;
    std::string message;
    SliceSeriesJob job = Job(v, dir.file("cut"), 0);
    // Numbers start at indexBase plus the origin's slice, 100 + 2 = 102, so the third file is 104.
    job.origin = vec3(0, 0, 2);
    // Eight planes from slice 2 reach the end of the volume's ten. They also set the percentages:
    // one of eight done is 12.5, shown as 12.
    job.size.z = 8;
    job.indexBase = 100;
    ASSERT_EQ(WriteSliceSeries(job, &stop, result, message), 1);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.lastIndex, 104);
    // Counts whatever is in the folder, so a half-written or stray file would fail the test too.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 3);
    EXPECT_EQ(stop.texts, (std::vector<std::string>{"Saving images(1/1) .....0% done",
                                                    "Saving images(1/1) .....12% done"}));
}

// Handed to a queue, a series gives the files of one written at once (palette and calibration
// block included, over more than one batch of planes), and a Stop keeps the files before it.
TEST(SliceSeries, AQueuedSeriesGivesTheFilesOfOneWrittenAtOnce) {
    // Both series go into one folder under different prefixes, to be compared file by file.
    TempDir dir;
    VolumeBuffer v;
    FillVolume8(v, 16, 12, 40);
    Scaled(v, 1.0f);
    PrivateImageBlock block{};
    block.low = -500;
    block.high = 2500;
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), 0, 0};
    SliceSeriesJob direct = Job(v, dir.file("direct"), 0);
    // The job stores plain pointers to block and palette, and the copies made from it below share
    // them, so both locals must stay alive until the last series is done.
    direct.block = &block;
    direct.palette = palette;
    SliceSeriesResult result;
    std::string message;
    ASSERT_EQ(WriteSliceSeries(direct, nullptr, result, message), 1) << message;

    SliceFileQueue queue(3, 1 << 20);
    // Starts as a copy so that palette, block and volume are the same; only the prefix and the
    // queue differ.
    SliceSeriesJob queued = direct;
    queued.prefix = dir.file("queued");
    queued.queue = &queue;
    queued.queueSeries = queue.BeginSeries();
    ASSERT_EQ(WriteSliceSeries(queued, nullptr, result, message), 1) << message;
    EXPECT_EQ(result.lastIndex, 39);
    // Has to come before the files are read: the write call may return while slices still wait in
    // the queue.
    EXPECT_TRUE(queue.FinishSeries(queued.queueSeries));
    for (int z = 0; z < 40; ++z) {
        const std::string file = dir.file(FormatC("queued%04d.bmp", z));
        EXPECT_FALSE(tq::test::ReadFileBytes(file).empty()) << file;
        EXPECT_EQ(tq::test::ReadFileBytes(file),
                  tq::test::ReadFileBytes(dir.file(FormatC("direct%04d.bmp", z))))
            << file;
    }

    tq::test::StopAfter stop(2);
    SliceSeriesJob stopped = queued;
    stopped.prefix = dir.file("stopped");
    // The earlier series is finished, so the copied number cannot be used again and a new one is
    // taken.
    stopped.queueSeries = queue.BeginSeries();
    ASSERT_EQ(WriteSliceSeries(stopped, &stop, result, message), 1);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.lastIndex, 2);
    // A stopped series is not a failed one: the files queued before the stop are still written,
    // and finishing reports success.
    EXPECT_TRUE(queue.FinishSeries(stopped.queueSeries));
    for (int z = 0; z < 4; ++z)
        EXPECT_EQ(std::filesystem::exists(dir.file(FormatC("stopped%04d.bmp", z))), z < 3) << z;
}

}  // namespace
