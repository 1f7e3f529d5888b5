// The orthogonal series writer: its numbers, steps, turn and history, and whole series from a
// volume in memory and from the page store, each file read back by tifffile or PIL and compared
// with numpy's own cut of the same voxels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export/engine/orthogonal_series.h"
#include "platform/c_locale.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_volumes.h"

namespace {

using tq::test::RunPython;
using tq::test::TempDir;

// A third argument smaller than the other two gives step 0, so the function itself does not raise
// the step to 1. The history part builds one text per set of options and compares it whole, which
// also fixes the order of the parts and the trailing space.
TEST(OrthogonalSeries, IndexStepTurnAndHistory) {
    EXPECT_EQ(OrthogonalIndexStep(10, 10, 25), 2);
    EXPECT_EQ(OrthogonalIndexStep(10, 8, 20), 3);
    EXPECT_EQ(OrthogonalIndexStep(10, 10, 5), 0);

    RegPose pose;
    pose.SetEulerAngles(30, 0, 0);
    const float turn = TransaxialTurn(pose);
    // Only the size of the turn is checked, not its sign.
    EXPECT_NEAR(std::fabs(turn), 30.0f, 1e-3f);
    OrthogonalHistory h;
    // The text shows the turn with its sign reversed: -30 is written as 30.000.
    h.turn = -30.0f;
    EXPECT_EQ(OrthogonalHistoryText(h), "...Rotated around Z by 30.000 deg. ");
    // Starts afresh so the turn does not carry over into the next text.
    h = OrthogonalHistory{};
    h.orientation = 1;
    h.resize[2] = 2;
    h.meanIn3D = true;
    h.smoothFilter = 3;
    // The Gauss text shows 5 for a stored size of 7, while the box-car case below shows its 3
    // unchanged. The number in the history is thus not always the stored one.
    h.smoothSize = 7;
    EXPECT_EQ(OrthogonalHistoryText(h), "...COR. Resized(1x1x2):3D mean. Smoothed(Gauss,5). ");
    h.orientation = 2;
    // The resize and 3D mean settings are still on from the case above, yet the expected text has
    // no Resized part: the viewed VOI takes its place.
    h.voiViewing = true;
    h.voiWidth = 5;
    h.voiHeight = 6;
    h.voiSlices = 7;
    h.smoothFilter = 0;
    h.smoothSize = 3;
    EXPECT_EQ(OrthogonalHistoryText(h), "...SAG. VOI(5,6,7). Smoothed(BoxCar,3). ");
}

// Coronal numbers count down while the image index counts up. With height 200 and step 1 image 0
// is 199 and image 199 is 0; with step 2 image 0 becomes 200 x 2 - 1 = 399. Transaxial numbers
// count up from firstNumber: 10 + 3 x 2 = 16.
TEST(OrthogonalSeries, CoronalSeriesRunsFromTheBottomUp) {
    OrthogonalSeriesJob job;
    job.orientation = 1;
    job.volume.width = 8;
    job.volume.height = 200;
    job.volume.slices = 4;
    job.fullHeight = 200;
    EXPECT_EQ(OrthogonalFileNumber(job, 0), 199);
    EXPECT_EQ(OrthogonalFileNumber(job, 199), 0);
    job.step = 2;
    EXPECT_EQ(OrthogonalFileNumber(job, 0), 399);
    job.orientation = 0;
    job.firstNumber = 10;
    EXPECT_EQ(OrthogonalFileNumber(job, 3), 16);
}

TEST(OrthogonalSeries, GreyMappingOfTheDisplayWindow) {
    // A full window with the neutral gamma of 50 needs no mapping, and the table made from such a
    // plan is the identity, so a caller may apply it either way.
    const GreyMappingPlan copy = PlanOrthogonalMapping(2, 2, 0, 65535, 0, 255, 0, 50);
    EXPECT_FALSE(copy.needed);
    EXPECT_EQ(GreyMappingTable(copy, 2)[40000], 40000);

    // The window's low end maps to 0 and its high end to 255; values between are truncated, not
    // rounded.
    const GreyMappingPlan low = PlanOrthogonalMapping(1, 1, 0, 255, 10, 255, 0, 50);
    ASSERT_TRUE(low.needed);
    EXPECT_FLOAT_EQ(low.low, 10);
    const std::vector<uint16_t> t = GreyMappingTable(low, 1);
    EXPECT_EQ(t[10], 0);
    EXPECT_EQ(t[11], 1);  // trunc(1 x 255 / 245)
    EXPECT_EQ(t[255], 255);

    // The exponent is the gamma percentage over 50, here 25 / 50 = 0.5. The exact result is about
    // 180.7, so 180 also shows the truncation.
    const GreyMappingPlan gamma = PlanOrthogonalMapping(1, 1, 0, 255, 0, 255, 20, 25);
    ASSERT_TRUE(gamma.needed);
    EXPECT_EQ(GreyMappingTable(gamma, 1)[128], 180);  // (128/255)^0.5 x 255, truncated
}

// The volume's voxels dumped for numpy: Value8 or Value16 of (x, y, z) as z, y, x.
std::string DumpVolume(const TempDir& dir, int w, int h, int s, int bytes) {
    // x runs fastest and z slowest, which is the order the script's reshape to (s, h, w) relies
    // on.
    std::vector<uint8_t> raw;
    for (int z = 0; z < s; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (bytes == 1) {
                    raw.push_back(tq::test::Value8(x, y, z));
                } else {
                    const uint16_t v = tq::test::Value16(x, y, z);
                    // Low byte first by hand, to match the script's little-endian type whatever
                    // the host's byte order.
                    raw.push_back(static_cast<uint8_t>(v & 0xFF));
                    raw.push_back(static_cast<uint8_t>(v >> 8));
                }
            }
    const std::string path = dir.file("volume.raw");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
    return path;
}

// numpy's cut of each image (rows top-down in the file: transaxial rows bottom-up as stored,
// coronal and sagittal the first slice on top) against every file.
std::string CheckWithNumpy(const std::string& raw, int w, int h, int s, int bytes, int orientation,
                           const std::string& pattern, int count) {
    // Arguments go over as text in the order the script unpacks them. The script compares shape
    // before pixels and counts an image as bad on either, so a full match returns "bad 0" with a
    // newline.
    int status = 0;
    const std::string out = RunPython(
        R"(
import sys, numpy as np
raw, w, h, s, b, o, pattern, n = sys.argv[1], *map(int, sys.argv[2:7]), sys.argv[7], int(sys.argv[8])
vol = np.fromfile(raw, dtype=np.uint8 if b == 1 else '<u2').reshape(s, h, w)
bad = 0
for k in range(n):
    f = pattern % k
    if f.endswith('.tif'):
        import tifffile
        img = tifffile.imread(f)
    else:
        from PIL import Image
        img = np.asarray(Image.open(f).convert('L'))
    if o == 0:
        want = vol[k][::-1]
    elif o == 1:
        want = vol[:, k, :]
    else:
        want = vol[:, :, k]
    if img.shape != want.shape or not (img == want).all():
        bad += 1
print('bad', bad)
)",
        {raw, std::to_string(w), std::to_string(h), std::to_string(s), std::to_string(bytes),
         std::to_string(orientation), pattern, std::to_string(count)},
        &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// One whole series to write. The memory branch of the test fills 8-bit voxels only, so 16-bit rows
// must use the page store.
struct SeriesCase {
    const char* name;
    int orientation;
    int bytes;  // of the voxels; the output keeps them (no mapping)
    bool pages;
    // Limits how much image data one pass over the pages gathers.
    size_t batchBytes;
};

class OrthogonalWholeSeries : public testing::TestWithParam<SeriesCase> {};

TEST_P(OrthogonalWholeSeries, EqualsNumpysCut) {
    const SeriesCase& c = GetParam();
    // Declared first and so destroyed last, after the page store that was given this directory.
    TempDir dir;
    // Three different sizes, so an image cut along the wrong axis has the wrong shape and cannot
    // match by chance.
    const int w = 12, h = 10, s = 6;
    VolumeBuffer memory;
    MemManager pages;
    OrthogonalSeriesJob job;
    if (c.pages) {
        ASSERT_TRUE(tq::test::FillPages(pages, w, h, s, static_cast<uint32_t>(c.bytes),
                                        dir.path().string()));
        job.volume.pages = &pages;
    } else {
        tq::test::FillVolume8(memory, w, h, s);
        job.volume.memory = &memory;
    }
    job.volume.width = w;
    job.volume.height = h;
    job.volume.slices = s;
    job.volume.bytes = c.bytes;
    job.orientation = c.orientation;
    // 16-bit voxels go to TIFF and 8-bit ones to PNG, so the files keep every bit and can be
    // compared exactly.
    job.format = c.bytes == 2 ? 1 : 3;
    job.pixelX = job.pixelY = 10;
    // The full window and neutral gamma leave the voxels as they are; any mapping would make the
    // files differ from numpy's cut.
    job.mapping = PlanOrthogonalMapping(c.bytes, c.bytes, 0, 65535, 0, 255, 0, 50);
    job.stem = dir.file("cut");
    job.fullHeight = h;
    job.batchBytes = c.batchBytes;
    OrthogonalSeriesResult result;
    std::string message;
    ASSERT_EQ(WriteOrthogonalSeries(job, nullptr, result, message), 1) << message;
    const int count = OrthogonalImageCount(job);
    EXPECT_EQ(result.written, count);
    // Coronal files are numbered from the bottom: image k is file h - 1 - k; link them by k.
    for (int k = 0; k < count; ++k)
        std::filesystem::rename(
            dir.file(FormatC("cut%04d.%s", OrthogonalFileNumber(job, k),
                             job.format == 1 ? "tif" : "png")),
            dir.file(FormatC("image%d.%s", k, job.format == 1 ? "tif" : "png")));
    const std::string raw = DumpVolume(dir, w, h, s, c.bytes);
    // The name pattern is passed with its %d unfilled, because the script fills in the image
    // number itself.
    EXPECT_EQ(CheckWithNumpy(raw, w, h, s, c.bytes, c.orientation,
                             dir.file(job.format == 1 ? "image%d.tif" : "image%d.png"), count),
              "bad 0\n");
}

// The 1 << 20 budget exceeds the whole volume (12 x 10 x 6 x 2 = 1440 bytes). The last row allows
// 432 bytes, three coronal images of 12 x 6 x 2 = 144 bytes, so its ten images take four passes,
// the last with one image.
INSTANTIATE_TEST_SUITE_P(Volumes, OrthogonalWholeSeries,
                         testing::Values(SeriesCase{"TransaxialMemory", 0, 1, false, 1 << 20},
                                         SeriesCase{"CoronalMemory", 1, 1, false, 1 << 20},
                                         SeriesCase{"SagittalMemory", 2, 1, false, 1 << 20},
                                         SeriesCase{"TransaxialPages16", 0, 2, true, 1 << 20},
                                         SeriesCase{"CoronalPages16", 1, 2, true, 1 << 20},
                                         SeriesCase{"SagittalPages8", 2, 1, true, 1 << 20},
                                         // Three images a pass over the pages.
                                         SeriesCase{"CoronalPagesInBatches", 1, 2, true,
                                                    12 * 6 * 2 * 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
