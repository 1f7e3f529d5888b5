// The SPR navigation image from series written by the fixture library, cross-checked with
// tifffile and PIL: each SPR read back equals the per-row maximum of the slices read by the same
// tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/engine/slice_block_reader.h"
#include "export/engine/spr_image.h"
#include "formats/bmp_file.h"
#include "formats/tif_file.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

using tq::test::RunPython;
using tq::test::TempDir;

// Reads the SPR and the slices with tifffile (TIFF) or PIL (others) and rebuilds the image by
// its definition; prints "ok" or what differs. argv: spr, height, digits, then the slice paths.
constexpr const char* kCheck = R"(
import re, sys
import numpy as np
def read(path):
    if path.lower().endswith(".tif"):
        import tifffile
        return tifffile.imread(path)
    from PIL import Image
    return np.asarray(Image.open(path).convert("L"))
spr = read(sys.argv[1]).astype(np.int64)
height, digits = int(sys.argv[2]), int(sys.argv[3])
slices = sys.argv[4:]
first = read(slices[0])
limit = 65534 if first.dtype == np.uint16 else 254
width = first.shape[0] // 4 * 4
rows = np.zeros((height, first.shape[0]), np.int64)
for path in slices:
    number = int(re.search(r"(\d{%d})\.[^.]+$" % digits, path).group(1))
    s = read(path).astype(np.int64)
    rows[number] = np.where(s < limit, s, 0).max(axis=1)
expected = rows[::-1, ::-1][:, :width]
peak = expected.max()
if 1 <= peak <= (32767 if limit == 65534 else 127):
    expected = (expected * ((52428 if limit == 65534 else 204) / peak) + 0.5).astype(np.int64)
if spr.shape != expected.shape:
    print("shape", spr.shape, expected.shape)
elif not (spr == expected).all():
    print("differs at", np.argwhere(spr != expected)[:3].tolist())
else:
    print("ok")
)";

// Keeps what the writer reports and can ask it to stop after a set number of checks.
class RecordingProgress : public BlockReadProgress {
public:
    // The default of -1 means the run is never stopped.
    explicit RecordingProgress(int stopAfter = -1) : stopAfter_(stopAfter) {}
    // The count goes up after the comparison: with stopAfter 5 the first five checks answer false
    // and the sixth answers true. A negative limit ends the test early and leaves the counter
    // alone.
    bool Stopped() override { return stopAfter_ >= 0 && checks_++ >= stopAfter_; }
    void SetPos(int percent) override { positions.push_back(percent); }
    void SetText(const std::string& text) override { texts.push_back(text); }
    std::vector<int> positions;
    std::vector<std::string> texts;

private:
    int stopAfter_;
    int checks_ = 0;
};

// Passes the arguments in the order the script unpacks them and returns its raw output, which is
// "ok" with a line break when the images agree. The script puts each slice's row maxima at the
// slice's own number, flips both directions and applies the stretch, so it rebuilds the result
// without using the code under test.
std::string CheckWithPython(const std::string& spr, int height, int digits,
                            const std::vector<std::string>& slices) {
    std::vector<std::string> args{spr, std::to_string(height), std::to_string(digits)};
    args.insert(args.end(), slices.begin(), slices.end());
    return RunPython(kCheck, args);
}

// Slices of 8-bit values whose rows hold `value` in one column and `label` in another.
std::vector<std::string> WriteLabelledSeries(const std::string& folder, FixtureFormat format,
                                             int count, uint16_t value, uint16_t label) {
    DatasetFixture f;
    f.folder = folder;
    f.format = format;
    f.width = 16;
    f.height = 12;
    std::vector<std::string> paths;
    std::filesystem::create_directories(folder);
    // The fixture takes 16-bit pixels for every format. For 8-bit files the value goes into the
    // high byte: 100 becomes 25600.
    const uint16_t scale = format == FixtureFormat::Tif16 ? 1 : 256;
    for (int i = 0; i < count; ++i) {
        std::vector<uint16_t> pixels(16 * 12, 0);
        for (int y = 0; y < 12; ++y) {
            // The value falls by 0, 1 or 2 from row to row, so image columns in the wrong order
            // would be noticed. It has to be at least 2, or the subtraction would wrap round in
            // the cast.
            pixels[y * 16 + 3] = static_cast<uint16_t>((value - (y % 3)) * scale);
            // The label is the same in every row and lies above the value, so a maximum that
            // failed to leave it out would return it.
            pixels[y * 16 + 9] = static_cast<uint16_t>(label * scale);
        }
        // FixtureImagePath numbers the file by i, so the paths come back in sequence order from 0.
        paths.push_back(FixtureImagePath(f, i));
        WriteFixtureImage(paths.back(), format, pixels.data(), 16, 12, 10.0f, 0, 0);
    }
    return paths;
}

// In 8-bit rows 254 and 255 are skipped and 253 still counts; in 16-bit rows the limit lies at
// 65534. A row with nothing but zeros and a label gives 0. The function both returns the largest
// maximum and writes one per row, which are the same for a single row.
TEST(SprImage, RowMaximaLeaveOutTheTopTwoValues) {
    // Rows of 37 samples (no multiple of a vector's width), the value of interest last.
    struct Case {
        uint16_t value, label;
        int expected;
    };
    for (const Case& c : {Case{0, 255, 0}, Case{1, 254, 1}, Case{253, 255, 253}}) {
        std::vector<uint8_t> row(37, 0);
        row[3] = static_cast<uint8_t>(c.label);
        row[36] = static_cast<uint8_t>(c.value);
        // Starts at a value no case expects, so an output that was never written cannot pass for a
        // 0.
        uint8_t out = 99;
        EXPECT_EQ(RowMaxima8(row.data(), 37, 37, 1, &out), c.expected) << c.value;
        EXPECT_EQ(out, c.expected);
    }
    for (const Case& c : {Case{0, 65535, 0}, Case{2, 65534, 2}, Case{65533, 65535, 65533}}) {
        std::vector<uint16_t> row(37, 0);
        // Here the label is the very first sample and the value the last, so both ends of the row
        // are covered.
        row[0] = c.label;
        row[36] = c.value;
        uint16_t out = 99;
        EXPECT_EQ(RowMaxima16(row.data(), 37, 37, 1, &out), c.expected) << c.value;
        EXPECT_EQ(out, c.expected);
    }
}

// Runs the whole path on 60 slices of 64 x 50: plan, write, read the header back, then compare the
// pixels with an independent reader.
TEST(SprImage, SixteenBitTiffSeriesGivesTheSideViewTifffileAgrees) {
    TempDir dir;
    DatasetFixture f;
    f.folder = dir.path().string();
    f.format = FixtureFormat::Tif16;
    f.width = 64;
    f.height = 50;
    f.count = 60;
    f.pixelSizeUm = 12.5f;
    const std::vector<std::string> slices = WriteDataset(f);
    SprPlan plan;
    // The plan is made from the eighth slice, so the series must be found from any of its files,
    // not just the first.
    ASSERT_TRUE(PlanSprImage(slices[7], 4, 0, plan));
    // The image's width comes from the slice height of 50, cut down to a multiple of 4; its height
    // is one row per slice number.
    EXPECT_EQ(plan.width, 48);
    EXPECT_EQ(plan.height, 60);
    EXPECT_EQ(plan.bytesPerSample, 2);
    EXPECT_EQ(plan.outputPath, dir.file("scan_spr.tif"));
    RecordingProgress progress;
    ASSERT_NE(CreateSprImage(plan, &progress), 0);
    // One text per slice. Slice 30 of 60 gives the 50% checked below.
    ASSERT_EQ(progress.texts.size(), 60u);
    EXPECT_EQ(progress.texts[0], "Please wait:   busy at file 0, 0% done");
    EXPECT_EQ(progress.texts[30], "Please wait:   busy at file 30, 50% done");

    int width = 0, height = 0;
    float pixelX = 0, pixelY = 0;
    BITMAPINFOHEADER header{};
    int error = 0;
    ASSERT_TRUE(ReadTifHeader(plan.outputPath.c_str(), 0, &width, &height, &pixelX, &pixelY,
                              &header, nullptr, nullptr, &error, nullptr, nullptr, nullptr));
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 60);
    EXPECT_EQ(header.biBitCount, 16);
    // The pixel size passes through the TIFF's resolution fields, so a small rounding difference
    // is allowed.
    EXPECT_NEAR(pixelX, 12.5f, 0.01f);
    EXPECT_EQ(CheckWithPython(plan.outputPath, 60, 4, slices), "ok\n");
}

TEST(SprImage, RowsAreSequenceNumbersAndWidthDropsTheTopRows) {
    TempDir dir;
    DatasetFixture f;
    f.folder = dir.path().string();
    f.format = FixtureFormat::Bmp8;
    f.width = 20;
    f.height = 23;
    // The series starts at 10 and ends at 69.
    for (int i = 10; i < 70; ++i) f.indices.push_back(i);
    const std::vector<std::string> slices = WriteDataset(f);
    SprPlan plan;
    ASSERT_TRUE(PlanSprImage(slices[0], 4, 0, plan));
    // 23 slice rows cut down to a multiple of 4, which drops three of them.
    EXPECT_EQ(plan.width, 20);
    // The height is the last number plus one, not the count of 60 files, so that a row can be
    // found by its slice number.
    EXPECT_EQ(plan.height, 70);
    EXPECT_EQ(plan.firstSeq, 10);
    ASSERT_NE(CreateSprImage(plan, nullptr), 0);
    const std::string spr = dir.file("scan_spr.bmp");
    BITMAPINFOHEADER header{};
    ASSERT_TRUE(ReadBmpHeader(spr.c_str(), &header, nullptr, nullptr, nullptr));
    EXPECT_EQ(header.biBitCount, 8);
    // 20 is a multiple of 4, so the 8-bit rows carry no padding and 20 * 70 bytes hold the
    // picture.
    std::vector<uint8_t> pixels(20 * 70);
    ASSERT_TRUE(ReadBmp(spr.c_str(), pixels.data(), nullptr, nullptr, nullptr, 0, nullptr, 0, 0));
    // No slice has the numbers 0 to 9; their rows stay black. Row 0 is the first in the buffer,
    // which the script sees as the bottom of the picture.
    for (int row = 0; row < 10; ++row)
        for (int i = 0; i < 20; ++i) ASSERT_EQ(pixels[row * 20 + i], 0) << row;
    EXPECT_EQ(CheckWithPython(spr, 70, 4, slices), "ok\n");
}

TEST(SprImage, ContrastIsStretchedOnlyBelowHalfTheRangeAndLabelsNeverCount) {
    struct Case {
        FixtureFormat format;
        uint16_t value, label;
        int expectedTop;
    };
    for (const Case& c :
         {Case{FixtureFormat::Bmp8, 100, 254, 204}, Case{FixtureFormat::Png8, 200, 255, 200},
          Case{FixtureFormat::Tif8, 100, 255, 204}, Case{FixtureFormat::Tif16, 30000, 65534, 52428},
          Case{FixtureFormat::Tif16, 40000, 65535, 40000}}) {
        TempDir dir;
        const std::vector<std::string> slices =
            WriteLabelledSeries(dir.path().string(), c.format, 5, c.value, c.label);
        SprPlan plan;
        ASSERT_TRUE(PlanSprImage(slices[0], 4, 0, plan));
        ASSERT_NE(CreateSprImage(plan, nullptr), 0);
        // Five slices numbered from 0 make a height of 5, and the file names carry four digits.
        EXPECT_EQ(CheckWithPython(plan.outputPath, 5, 4, slices), "ok\n") << c.value;
        // The brightest pixel of the image is the stretched value, never a label.
        const std::string check =
            "import numpy as np, sys\n"
            "p = sys.argv[1]\n"
            "if p.endswith('.tif'):\n"
            "    import tifffile; a = tifffile.imread(p)\n"
            "else:\n"
            "    from PIL import Image; a = np.asarray(Image.open(p))\n"
            "print(int(a.max()))\n";
        // Checks the peak as a plain number, apart from the script that works out the stretch
        // itself.
        EXPECT_EQ(RunPython(check, {plan.outputPath}), std::to_string(c.expectedTop) + "\n")
            << c.value;
    }
}

TEST(SprImage, StopWritesTheRowsDoneAndTruncatedSlicesStayBlack) {
    TempDir dir;
    const std::vector<std::string> slices =
        WriteLabelledSeries(dir.path().string(), FixtureFormat::Tif16, 10, 40000, 0);
    // Slice 2 loses its last bytes.
    std::filesystem::resize_file(slices[2], std::filesystem::file_size(slices[2]) - 40);
    SprPlan plan;
    ASSERT_TRUE(PlanSprImage(slices[0], 4, 0, plan));
    // Five checks pass, which leaves time for slices 0 to 4; the run still has to write its file
    // and report success.
    RecordingProgress progress(5);
    ASSERT_NE(CreateSprImage(plan, &progress), 0);
    // 12 slice rows by 10 slice numbers: the image keeps its planned height even when the run is
    // stopped.
    std::vector<uint16_t> pixels(12 * 10);
    int error = 0;
    ASSERT_TRUE(ReadTif(plan.outputPath.c_str(), pixels.data(), 2, 12, 10, nullptr, nullptr,
                        nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr));
    for (int row = 0; row < 10; ++row) {
        // Row 2 belongs to the truncated slice, which is left out without ending the run; rows
        // from 5 on were never reached.
        const bool written = row < 5 && row != 2;
        // Column 0 shows the fixture's row y = 0, where nothing is taken off the value. As 40000
        // lies above 32767 there is no stretch, and it appears unchanged.
        EXPECT_EQ(pixels[row * 12 + 0], written ? 40000 : 0) << row;
    }
}

// Each source is turned down at the planning step, before an output file could be opened. The
// series share one folder under different prefixes, so each plan also has to pick out its own
// files.
TEST(SprImage, RefusedSourcesWriteNothing) {
    TempDir dir;
    const std::string folder = dir.path().string();
    // A 16-bit BMP series.
    std::vector<uint16_t> grey(8 * 8, 1000);
    for (int i = 0; i < 3; ++i) {
        const std::string name = folder + "/deep000" + std::to_string(i) + ".bmp";
        ASSERT_TRUE(SaveBmp(name.c_str(), grey.data(), 8, 8, 10, 10, 0, nullptr, nullptr, nullptr,
                            0, 0, 2, 0, 0));
    }
    // An unknown extension.
    for (int i = 0; i < 3; ++i)
        tq::test::WriteFileBytes(folder + "/data000" + std::to_string(i) + ".xyz", "12345678");
    // A series numbered past 65534 (eight digits).
    DatasetFixture f;
    f.folder = folder;
    f.prefix = "big";
    f.format = FixtureFormat::Tif16;
    f.width = 8;
    f.height = 8;
    f.indexLength = 8;
    f.indices = {70000, 70001, 70002};
    WriteDataset(f);

    SprPlan plan;
    EXPECT_FALSE(PlanSprImage(folder + "/deep0001.bmp", 4, 0, plan));
    EXPECT_FALSE(PlanSprImage(folder + "/data0001.xyz", 4, 0, plan));
    EXPECT_FALSE(PlanSprImage(folder + "/big00070001.tif", 8, 0, plan));
    // No file of this name was written, so a missing source has to be refused like an unsuitable
    // one.
    EXPECT_FALSE(PlanSprImage(folder + "/missing0001.tif", 4, 0, plan));
    // Looks through the whole folder, so an output under any of the prefixes would be found.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find("_spr"), std::string::npos) << entry.path();
}

TEST(SprImage, EightDigitSeriesIsRecognisedWithItsDigits) {
    TempDir dir;
    DatasetFixture f;
    f.folder = dir.path().string();
    f.format = FixtureFormat::Tif8;
    f.width = 8;
    f.height = 8;
    f.indexLength = 8;
    f.indices = {3, 4, 5};
    const std::vector<std::string> slices = WriteDataset(f);
    SprPlan plan;
    // The digit count must match the file names; here it is 8 instead of the 4 used elsewhere.
    ASSERT_TRUE(PlanSprImage(slices[1], 8, 0, plan));
    // The last number is 5, so there are six rows, and rows 0 to 2 have no slice.
    EXPECT_EQ(plan.height, 6);
    // All eight digits are taken off the name before "_spr" is added.
    EXPECT_EQ(plan.outputPath, dir.file("scan_spr.tif"));
    ASSERT_NE(CreateSprImage(plan, nullptr), 0);
    EXPECT_EQ(CheckWithPython(plan.outputPath, 6, 8, slices), "ok\n");
}

}  // namespace
