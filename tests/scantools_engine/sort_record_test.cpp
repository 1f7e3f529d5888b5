/*
 * Checks the file that records bin thresholds and one level per image, from writing it to using it
 * as a constraint. A layout and a level array go in, Python's configparser confirms the keys, and
 * the reader returns bounds and levels from which the mask and its description are made. The level
 * array runs step by step with 4 frames each, 80 values for 20 steps.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scantools/engine/sort_record.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::RunPython;
using tq::test::TempDir;

SortRecordLayout Layout(int32_t bins, int32_t frameDigits, int32_t sequenceDigits) {
    return SortRecordLayout{"lung", bins, frameDigits, sequenceDigits, 4, 20};
}

std::vector<float> Levels() {
    std::vector<float> levels(80);
    // Entry k holds 1.25 * k, from 0 to 98.75, so a level shows its own index.
    for (size_t k = 0; k < levels.size(); ++k) levels[k] = static_cast<float>(k) * 1.25f;
    levels[3 * 4 + 0] = -0.1f;  // step 3, frame 0
    return levels;
}

TEST(SortRecord, WrittenWholeAndReadWithConfigparser) {
    TempDir dir;
    const std::string path = SortRecordPath(dir.file("lung"));
    EXPECT_EQ(path, dir.file("lung_ImageBased_SortRecord.lst"));
    std::ofstream(path) << "[Old]\r\nstale=1\r\n";  // an earlier file is replaced, not merged
    const float lower[4] = {0, 25, 50, 75};
    std::vector<float> levels = Levels();
    levels[17 * 4 + 3] = 33.333f;
    ASSERT_TRUE(WriteSortRecordFile(path, Layout(4, 4, 4), lower, levels.data()));
    // configparser lowers the case of keys unless optionxform is replaced, and the keys are
    // compared here with their case.
    const std::string out = RunPython(R"(
import configparser, sys
c = configparser.ConfigParser()
c.optionxform = str
c.read(sys.argv[1])
print(c.sections())
s = c['Sorted']
keys = list(s.keys())
print(keys[:9])
print(s['Bin 1 Lower threshold'], s['Maximum level'], s['I~0003~0017'], s['I~0000~0003'], s['I~0002~0000'])
print(len(keys), keys[12], keys[-1])
)",
                                      {path});
    // A key names the frame before the step, though the array index is step * 4 + frame: step 17,
    // frame 3 is I~0003~0017. Values keep two decimals, so 33.333 reads 33.33. Twelve settings
    // precede the 80 levels, which makes 92 keys.
    EXPECT_EQ(out,
              "['Sorted']\n['Scan name', 'PM channel', 'Number of bins', 'Number of frame digit', "
              "'Number of sequence digit', 'Number of frames', 'Number of angular positions', "
              "'Bin 0 Lower threshold', 'Bin 1 Lower threshold']\n25.00 100.00 33.33 -0.10 2.50\n"
              "92 I~0000~0000 I~0003~0019\n");
    EXPECT_EQ(SortRecordLevelKey(Layout(4, 8, 8), 17, 3), "I~00000003~00000017");
}

TEST(SortRecord, ReadBackAsAConstraintWithItsDefaultExclusion) {
    TempDir dir;
    const std::string path = dir.file("r.lst");
    const float lower[4] = {0, 20, 40, 60};
    const std::vector<float> levels = Levels();
    // Frame and sequence numbers get different widths, 8 and 4, so a reader that mixed them up
    // would not find the levels.
    ASSERT_TRUE(WriteSortRecordFile(path, Layout(4, 8, 4), lower, levels.data()));
    SortRecordConstraint record;
    std::string reason;
    ASSERT_TRUE(ReadSortRecordFile(path, 20, 4, record, reason)) << reason;
    // Four bins need five bounds. The closing one lies a little above 100, so a level of exactly
    // 100 is still below it.
    EXPECT_EQ(record.bounds, (std::vector<float>{0, 20, 40, 60, 100 * (1 + 1e-5f)}));
    EXPECT_FLOAT_EQ(record.levels[12], -0.1f);
    EXPECT_FLOAT_EQ(record.levels[79], 98.75f);

    // The upper half of the bins, highest first; with 3 bins the half is rounded down to one.
    EXPECT_EQ(DefaultExcludedBins(4), (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(DefaultExcludedBins(3), (std::vector<int32_t>{2}));
    EXPECT_EQ(DefaultExcludedBins(16).size(), 8u);
    const std::vector<uint8_t> mask = ConstraintMask(record, {3});
    // 1 marks a level in an excluded bin. Bin 3 starts at 60, which is entry 48, and the negative
    // level stays 0.
    for (size_t k = 0; k < mask.size(); ++k) EXPECT_EQ(mask[k], levels[k] >= 60 ? 1 : 0) << k;
    EXPECT_EQ(ConstraintText(record, {3, 2}),
              "Excluded bin(s): 3, [60.0%, 100.0%] 2, [40.0%, 60.0%] ");

    std::vector<int32_t> excluded;
    EXPECT_TRUE(ParseExcludedBins(" 0 3", 4, excluded));
    EXPECT_EQ(excluded, (std::vector<int32_t>{0, 3}));
    // An empty text is valid and clears what the call before had left.
    EXPECT_TRUE(ParseExcludedBins("", 4, excluded));
    EXPECT_TRUE(excluded.empty());
    EXPECT_FALSE(ParseExcludedBins("1 2 1", 4, excluded));  // repeating
    EXPECT_FALSE(ParseExcludedBins("5", 4, excluded));      // out of range
    EXPECT_FALSE(ParseExcludedBins("-1", 4, excluded));
}

TEST(SortRecord, ParseTable) {
    TempDir dir;
    const std::string path = dir.file("r.lst");
    const auto write = [&](const std::string& body) {
        std::ofstream(path, std::ios::trunc)
            << "[Sorted]\nNumber of frame digit=4\nNumber of sequence digit=4\n"
            << body;
    };
    const std::string sizes = "Number of frames=4\nNumber of angular positions=20\n";
    // Bin counts of 1 and 17 get the same answer as an absent line. The last row has 21 positions
    // against the 20 passed in.
    struct Case {
        std::string body, reason;
    } refusals[] = {
        {"Number of bins=1\n" + sizes, "Invalid constraint file: number of bins not found!"},
        {sizes, "Invalid constraint file: number of bins not found!"},
        {"Number of bins=17\n" + sizes, "Invalid constraint file: number of bins not found!"},
        {"Number of bins=4\nNumber of frames=4\nNumber of angular positions=21\n",
         "Invalid constraint file: number of frames (4) or angular positions (21) do not match "
         "those in loaded dataset (4 frames, 20 angular positions)!"},
    };
    SortRecordConstraint record;
    std::string reason;
    for (const Case& c : refusals) {
        write(c.body);
        EXPECT_FALSE(ReadSortRecordFile(path, 20, 4, record, reason)) << c.body;
        EXPECT_EQ(reason, c.reason);
    }
    // Written without the helper, which puts both widths at 4. A frame width of 5 gets the message
    // about missing digits.
    std::ofstream(path, std::ios::trunc)
        << "[Sorted]\nNumber of bins=2\nNumber of frame digit=5\nNumber of sequence digit=4\n";
    EXPECT_FALSE(ReadSortRecordFile(path, 20, 4, record, reason));
    EXPECT_EQ(reason,
              "Invalid constraint file: number of digits on the frame numbers and file "
              "numbers are missing!");

    // Thresholds that fail their checks, or no maximum, give equal bins; missing levels -1.
    const std::vector<float> equal{0, 25, 50, 75, 100.001f};
    // The second case falls from 30 to 20, and the third has a threshold of 80 above its maximum
    // of 70. The read still succeeds, but none of the given thresholds between 0 and the maximum
    // is kept.
    for (const char* thresholds :
         {"",
          "Maximum level=100\nBin 0 Lower threshold=0\nBin 1 Lower threshold=30\n"
          "Bin 2 Lower threshold=20\nBin 3 Lower threshold=80\n",
          "Maximum level=70\nBin 0 Lower threshold=0\nBin 1 Lower threshold=30\n"
          "Bin 2 Lower threshold=50\nBin 3 Lower threshold=80\n"}) {
        write("Number of bins=4\n" + sizes + thresholds);
        ASSERT_TRUE(ReadSortRecordFile(path, 20, 4, record, reason)) << thresholds;
        EXPECT_EQ(record.bounds, equal) << thresholds;
        EXPECT_FLOAT_EQ(record.levels[5], -1.0f);
    }
}

}  // namespace
