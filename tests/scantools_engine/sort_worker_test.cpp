#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/engine/slice_block_reader.h"
#include "formats/tif_file.h"
#include "scantools/engine/sort_record.h"
#include "scantools/engine/sort_worker.h"
#include "tests/scantools_engine/listmode_scan.h"
#include "tests/support/run_python.h"

namespace {

using tq::test::ListmodeScan;
using tq::test::RunPython;
namespace fs = std::filesystem;

constexpr int kSteps = 6, kFrames = 6, kBins = 4;

// Levels of every frame: step 0 tests the edges, step 1 an empty lowest bin whose nearest frame
// is excluded, step 2 a step whose frames are all excluded.
std::vector<float> SortLevels() {
    std::vector<float> levels;
    const float rows[kSteps][kFrames] = {
        {100, 75, 74.99f, 50, 25, 0},  // 100 in the last bin; a boundary in the upper bin
        {-0.1f, 30, 40, 60, 80, 100},  // bin 0 empty: its middle 12.5 is nearest to -0.1
        {-0.1f, -0.1f, -0.1f, -0.1f, -0.1f, -0.1f},
        {10, 20, 30, 60, 70, 90},
        {5, 95, 5, 95, 55, 35},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& row : rows) levels.insert(levels.end(), row, row + kFrames);
    return levels;
}

struct Sorted {
    ListmodeScan scan{kSteps, kFrames, 4, 4, 24};
    std::string folder = scan.dir.file("sorted");
    std::string prefix = folder + "/lung";
    std::vector<float> levels = SortLevels();
    uint8_t included[kBins] = {1, 1, 1, 1};
    std::string message;
    int32_t emptyBins = -1;

    Sorted() { fs::create_directories(folder); }
    ListmodeSortRequest Request(bool recordOnly = false) {
        ListmodeSortRequest r;
        r.scanPath = scan.Frame(2, 3);
        r.outputPrefix = prefix;
        r.levels = levels.data();
        r.bins = kBins;
        r.included = included;
        r.steps = kSteps;
        r.frames = kFrames;
        r.recordOnly = recordOnly;
        return r;
    }
    int32_t Run(const ListmodeSortRequest& r) {
        return SortListmodeImageBased(r, message, emptyBins);
    }
};

// Checks every gate image with tifffile against the rounded mean of its frames, or for an empty
// bin the frame whose level is nearest to the bin's middle (among the frames not excluded when
// there are any); prints the mismatches.
constexpr const char* kGateScript = R"(
import sys, tifffile, numpy as np
f32 = np.float32
folder, prefix, steps, frames, bins = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:6])
levels = np.array(list(map(float, sys.argv[6].split())), f32).reshape(steps, frames)
T = [f32(b * f32(100) / f32(bins)) for b in range(bins)] + [f32(100.1)]
def frame(s, k):
    return tifffile.imread(f'{folder}/lung~{k:04d}~{s:04d}.tif').astype(np.int64)
def nearest(s, b):
    mid = (T[b] + (f32(100) if b == bins - 1 else T[b + 1])) / f32(2)
    for any_frame in (False, True):
        best, dist = -1, f32(1000)
        for k in range(frames):
            if not any_frame and levels[s, k] < 0: continue
            if abs(levels[s, k] - mid) < dist: best, dist = k, abs(levels[s, k] - mid)
        if best >= 0: return best
for s in range(steps):
    for b in range(bins):
        out = tifffile.imread(f'{prefix}~#{b:02d}{bins:02d}~{s:04d}.tif').astype(np.int64)
        members = [k for k in range(frames) if T[b] <= levels[s, k] < T[b + 1]]
        if members:
            expected = np.floor(sum(frame(s, k) for k in members) / len(members) + 0.5)
        else:
            expected = frame(s, nearest(s, b))
        if not np.array_equal(out, expected):
            print('mismatch', s, b, members)
print('checked')
)";

std::string Joined(const std::vector<float>& values) {
    std::string text;
    for (float v : values) text += std::to_string(v) + " ";
    return text;
}

std::string Check(const Sorted& sort) {
    return RunPython(kGateScript,
                     {sort.scan.fixture.folder, sort.prefix, std::to_string(kSteps),
                      std::to_string(kFrames), std::to_string(kBins), Joined(sort.levels)});
}

TEST(ListmodeSort, GateImagesAreTheRoundedMeansOfTheirFrames) {
    Sorted sort;
    ASSERT_EQ(sort.Run(sort.Request()), kSteps) << sort.message;
    EXPECT_EQ(sort.emptyBins, 0) << sort.message;
    EXPECT_EQ(Check(sort), "checked\n");
    // Step 1's empty bin 0 took the frame of 30, not the excluded frame nearer to its middle;
    // step 2, all excluded, the first frame.
    EXPECT_EQ(tq::test::ReadFileBytes(GateImageName(sort.prefix, 0, 4, 1, 4)),
              tq::test::ReadFileBytes(sort.scan.Frame(1, 1)));
    EXPECT_EQ(tq::test::ReadFileBytes(GateImageName(sort.prefix, 2, 4, 2, 4)),
              tq::test::ReadFileBytes(sort.scan.Frame(2, 0)));
    EXPECT_TRUE(fs::exists(SortRecordPath(sort.prefix)));
}

TEST(ListmodeSort, GateLogsAndNames) {
    Sorted sort;
    ASSERT_EQ(sort.Run(sort.Request()), kSteps);
    EXPECT_EQ(GateImageName("/o/lung", 1, 4, 17, 8), "/o/lung~#0104~00000017.tif");
    EXPECT_EQ(GateLogName("/o/lung", 1, 4), "/o/lung~#0104~.log");
    const std::string out = RunPython(R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(sys.argv[1])
s = c['Sorting']
print(s['Sorted by'], s['Number of bins'], s['PM channel'], len(s['Sorted at'].split()))
print(c['Acquisition']['Number of Rows'], c['Acquisition']['Number of Columns'])
)",
                                      {GateLogName(sort.prefix, 3, 4)});
    EXPECT_EQ(out, "TQ 4 Software-based 4\n24 24\n");
    // Nothing lands outside the output folder: all 4 x 6 images, 4 logs and the record.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(sort.folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 4u * kSteps + 4 + 1);
}

TEST(ListmodeSort, RecordOnlyAndASecondSortReplacing) {
    Sorted sort;
    EXPECT_EQ(sort.Run(sort.Request(true)), 0);
    EXPECT_EQ(sort.message, "");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sort.folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"lung_ImageBased_SortRecord.lst"}));

    ASSERT_EQ(sort.Run(sort.Request()), kSteps);
    const std::string gate = GateImageName(sort.prefix, 0, 4, 3, 4);
    const std::string before = tq::test::ReadFileBytes(gate);
    for (float& level : sort.levels) level = level < 0 ? level : 100 - level;
    ASSERT_EQ(sort.Run(sort.Request()), kSteps);
    EXPECT_NE(tq::test::ReadFileBytes(gate), before);
    SortRecordConstraint record;
    std::string reason;
    ASSERT_TRUE(ReadSortRecordFile(SortRecordPath(sort.prefix), kSteps, kFrames, record, reason));
    EXPECT_FLOAT_EQ(record.levels[3 * kFrames], 90);
    EXPECT_EQ(Check(sort), "checked\n");
}

// Presses Stop at its n-th look.
class StopAfter : public BlockReadProgress {
public:
    explicit StopAfter(int n) : left_(n) {}
    bool Stopped() override { return --left_ < 0; }
    void SetPos(int) override {}

private:
    int left_;
};

TEST(ListmodeSort, StopKeepsPartialOutputAndFailuresAreReported) {
    Sorted sort;
    StopAfter stop(1 + 5 + 5);  // the start, step 0 and its 4 bins, step 1 and its 4 bins
    ListmodeSortRequest request = sort.Request();
    request.progress = &stop;
    EXPECT_EQ(sort.Run(request), kSteps + 1 + 2);
    EXPECT_TRUE(fs::exists(GateImageName(sort.prefix, 3, 4, 1, 4)));
    EXPECT_FALSE(fs::exists(GateImageName(sort.prefix, 0, 4, 2, 4)));

    // A copy into an empty bin that fails leaves the bin reported as not filled.
    fs::create_directories(GateImageName(sort.prefix, 0, 4, 1, 4));
    EXPECT_EQ(sort.Run(sort.Request()), kSteps);
    EXPECT_EQ(sort.emptyBins, 1);
    EXPECT_EQ(sort.message, "\nEmpty bin at view 1 bin 0 could not be filled. ");

    const std::string cut = sort.scan.Frame(3, 4);
    fs::resize_file(cut, 100);
    EXPECT_EQ(sort.Run(sort.Request()), 3);
    EXPECT_EQ(sort.message, "Failed reading file: " + cut + ". \n");
}

TEST(ListmodeSort, StoredShiftTagsTravelToTheGateImages) {
    Sorted sort;
    sort.scan.fixture.shiftTags = true;
    sort.scan.paths = WriteDataset(sort.scan.fixture);
    ASSERT_EQ(sort.Run(sort.Request()), kSteps);
    TifShiftRecord shift{};
    TifExtraShift extra{};
    int presence = -1, extraPresent = 0;
    ASSERT_TRUE(ReadWriteTifPrivateTags(GateImageName(sort.prefix, 2, 4, 4, 4).c_str(), &shift,
                                        nullptr, 1, 0, &presence, &extraPresent, &extra));
    EXPECT_EQ(presence, 0);
    EXPECT_EQ(shift.rowShift, kListmodeRowShift);
    EXPECT_EQ(shift.columnShift, kListmodeColumnShift);
    EXPECT_EQ(extraPresent, 1);
    EXPECT_FLOAT_EQ(extra.rowShift, kListmodeExtraRow);
    EXPECT_FLOAT_EQ(extra.columnShift, kListmodeExtraColumn);
    // The pixels are the frames' own, not shifted: the mean check holds as without tags.
    EXPECT_EQ(Check(sort), "checked\n");
}

}  // namespace
