// The bins of a stamped dataset on disk, and where VOI viewing's sub-volume starts.
#include <gtest/gtest.h>

#include <fstream>

#include "document/engine/count_bins.h"
#include "document/engine/voi_origin.h"
#include "formats/dataset_recognition.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

using tq::test::TempDir;

// Time bin `bin` of `count`, with images first .. first + images - 1.
std::string WriteBin(const TempDir& dir, int bin, int count, int first, int images) {
    // Bin and count are two digits each in the name stamp, so bin 1 of 4 becomes "gate~#0104~".
    // The path returned is that of the bin's first image, which is what CountBins takes as the
    // given file.
    DatasetFixture f;
    f.folder = dir.path().string();
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "gate~#%02d%02d~", bin, count);
    f.prefix = prefix;
    f.width = f.height = 8;
    for (int i = 0; i < images; ++i) f.indices.push_back(first + i);
    return WriteDataset(f).front();
}

// CountBins prints a range as first, last and step. With first 0, step 1 and total 5 the last
// index is 0 + (5 - 1) * 1 = 4, hence "[0, 4, +1]" in the messages.
DatasetInfo Range(int first, int step, int total) {
    DatasetInfo info{};
    info.iFirstSeq = first;
    info.iSeqStep = step;
    info.iTotalSeq = total;
    return info;
}

TEST(CountBins, EachBinCheckedAgainstTheGivenRange) {
    TempDir dir;
    WriteBin(dir, 0, 4, 0, 5);  // same range
    const std::string given = WriteBin(dir, 1, 4, 0, 5);
    WriteBin(dir, 2, 4, 0, 4);  // fewer images: not counted
    // bin 3 is missing
    std::string message;
    uint16_t list[8] = {};
    // The result is 0 while any of the four bins is missing or not counted. The list still
    // receives the usable ones as one-based numbers: the given bin 1 and the matching bin 0 give 1
    // and 2.
    EXPECT_EQ(CountBins(given, Range(0, 1, 5), message, list, 4), 0);
    EXPECT_EQ(message,
              "Given bin 1 has range [0, 4, +1]. \n"
              "Bin 0 found with the same range. Counted. \n"
              "Bin 2 found, but has different range [0, 3, +1]. Not counted. \n"
              "Bin 3 not found. \n");
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(list[2], 0);

    WriteBin(dir, 2, 4, 0, 7);  // more images than the given bin: counted
    WriteBin(dir, 3, 4, 0, 5);
    EXPECT_EQ(CountBins(given, Range(0, 1, 5), message, list, 4), 1);
    EXPECT_EQ((std::vector<uint16_t>(list, list + 4)), (std::vector<uint16_t>{1, 2, 3, 4}));
}

TEST(CountBins, NamesThatAreNotBinnedDatasets) {
    std::string message;
    // The nines can't come from the call, so list[0] == 1 below shows that the one-bin case fills
    // the list itself.
    uint16_t list[2] = {9, 9};
    EXPECT_EQ(CountBins("/x/scan.bmp", Range(0, 1, 5), message, list, 4), 0);
    EXPECT_EQ(message,
              "Not a valid Korvane dataset: no sequece number can be found in the file name.\n");
    // One bin: nothing to look for.
    EXPECT_EQ(CountBins("/x/gate~#0001~0000.bmp", Range(0, 1, 5), message, list, 4), 1);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(message, "");
    EXPECT_EQ(CountBins("/x/scan0000.bmp", Range(0, 1, 5), message, nullptr, 4), 1);
    // A bin number beyond the count.
    EXPECT_EQ(CountBins("/x/gate~#0503~0000.bmp", Range(0, 1, 5), message, list, 4), 0);
    EXPECT_EQ(message,
              "Possibly not a valid Korvane listmode/gated dataset (file name convention).\n");
}

TEST(CountBins, FiveHundredTwelvePartsAreRefused) {
    TempDir dir;
    // Parts are counted on disk by name alone.
    for (int part = 0; part < 512; ++part) {
        char name[32];
        std::snprintf(name, sizeof name, "scan~%04d~0000.bmp", part);
        std::ofstream(dir.file(name));
    }
    std::string message;
    // The limit is exclusive: 512 parts are already refused, while 511 pass this check. Both calls
    // return 0, so only the message tells a refusal from a search that ran.
    EXPECT_EQ(CountBins(dir.file("scan~0000~0000.bmp"), Range(0, 1, 1), message, nullptr, 4), 0);
    EXPECT_EQ(message, "Number of total bins/frames (512) exceeds the maximum limit(512).\n");
    std::filesystem::remove(dir.file("scan~0511~0000.bmp"));
    EXPECT_EQ(CountBins(dir.file("scan~0000~0000.bmp"), Range(0, 1, 1), message, nullptr, 4), 0);
    EXPECT_NE(message.find("Given bin 0 has range [0, 0, +1]. \n"), std::string::npos);
    EXPECT_NE(message.find("Bin 510 "), std::string::npos);  // 511 parts, each one looked at
}

// The expected origins follow centre - size / 2 + 1 with integer division, held within 0 .. source
// - size. Centre 200 with size 100 gives 200 - 50 + 1 = 151, centre 399 gives 350 and is cut to
// 300, and centre 48 gives -1 and is raised to 0.
TEST(VoiOrigin, CentredAndClampedAtBothEdges) {
    const struct {
        int centre, size, source, origin;
    } cases[] = {
        {0, 100, 400, 0},     {48, 100, 400, 0},    {49, 100, 400, 0},    {50, 100, 400, 1},
        {200, 100, 400, 151}, {399, 100, 400, 300}, {350, 101, 400, 299}, {10, 400, 400, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiOriginAlong(c.centre, c.size, c.source), c.origin)
            << c.centre << " " << c.size;
}

}  // namespace
