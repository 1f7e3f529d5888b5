/*
 * Checks how stamps between tildes are read from the file names of image series, and how a name is
 * rewritten to another part, bin or step. The first and last tests work on the text of paths that
 * need not exist. The tests between them create small series in a temporary folder first, because
 * parts and phase steps are counted from the files on disk, while a time bin carries its total in
 * the stamp itself.
 */
#include "formats/dataset_stamps.h"

#include <gtest/gtest.h>

#include "tests/formats/series_files.h"

TEST(DatasetStamps, ShapesOfTheStampsInAPrefix) {
    struct Case {
        const char* path;
        bool part;
        int partLength;
        bool timeBin;
        int bin;
        int bins;
        bool phase;
        int step;
        bool oversize;
        int oversizePart;
    };
    const Case cases[] = {
        {"/d/scan~0003~0001.tif", true, 4, false, 0, 1, false, 0, false, 0},
        {"/d/scan~12345678~0001.tif", true, 8, false, 0, 1, false, 0, false, 0},
        {"/d/scan~123456~0001.tif", false, 0, false, 0, 1, false, 0, false, 0},
        {"/d/~0003~0001.tif", false, 0, false, 0, 1, false, 0, false, 0},
        {"/d/scan~00a3~0001.tif", false, 4, false, 0, 1, false, 0, false, 0},
        {"/d/gate~#0305~rec0001.tif", false, 0, true, 3, 5, false, 0, false, 0},
        {"/d/~#0305~rec0001.tif", false, 0, false, 0, 1, false, 0, false, 0},
        {"/d/gate~#035~rec0001.tif", false, 0, false, 0, 1, false, 0, false, 0},
        {"/d/scan~07~0001.tif", false, 0, false, 0, 1, true, 7, false, 0},
        {"/d/scan~070001.tif", false, 0, false, 0, 1, false, 0, true, 7},
        {"/d/~07~0001.tif", false, 0, false, 0, 1, false, 0, false, 0},
        {"/d/scan0001.tif", false, 0, false, 0, 1, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // No row expects 9 or -1, so a row passes only if the outputs are written even when a
        // stamp is refused: a refused time bin reads as bin 0 of 1.
        uint16_t number = 9, count = 9;
        int32_t length = -1;
        // The null count asks about the shape alone. The length is reported apart from the
        // verdict: ~00a3~ is no part, yet its 4 characters are reported, while six digits report
        // 0.
        EXPECT_EQ(FindPartStamp(c.path, &number, nullptr, 4, &length), c.part);
        EXPECT_EQ(length, c.partLength);
        EXPECT_EQ(FindTimeBinStamp(c.path, &number, &count, 4), c.timeBin);
        // A time bin stamp holds both figures: ~#0305~ is bin 3 of 5.
        EXPECT_EQ(number, c.bin);
        EXPECT_EQ(count, c.bins);
        EXPECT_EQ(FindPhaseStepStamp(c.path, &number, nullptr, 4), c.phase);
        EXPECT_EQ(number, c.step);
        // Unlike the finders above, this call leaves its output alone when it refuses, so -9 has
        // to survive.
        int16_t part = -9;
        EXPECT_EQ(HasOversizePartSuffix(c.path, &part, 4), c.oversize);
        EXPECT_EQ(part, c.oversize ? c.oversizePart : -9);
    }
}

TEST(DatasetStamps, PartsAreCountedOnDiskWhateverTheExtensionLength) {
    for (const std::string ext : {"tif", "tiff"}) {
        SCOPED_TRACE(ext);
        tq::test::TempDir dir;
        // The gap at 6 tells the consecutive count (6) from the number of parts on disk (7) and
        // from the highest part plus one (8).
        for (int part : {0, 1, 2, 3, 4, 5, 7})
            TouchSeries(dir, "scan~" + MakeDigitPattern(part, 4, false) + "~", {1}, ext);
        uint16_t number = 0, count = 0;
        EXPECT_TRUE(FindPartStamp(dir.file("scan~0003~0001." + ext), &number, &count, 4, nullptr));
        EXPECT_EQ(number, 3);
        EXPECT_EQ(count, 6);  // part 6 is missing; part 7 is not reached
        // The same series seen through ParseSequenceNumber, which asks for the count.
        StampKind kind = 0;
        EXPECT_EQ(ParseSequenceNumber(dir.file("scan~0003~0001." + ext), &number, &count, &kind, 4),
                  1);
        EXPECT_EQ(kind, kPartStamp);
        EXPECT_EQ(count, 6);
        EXPECT_EQ(MakeStampName(dir.file("scan~0003~0001." + ext), 5, 4),
                  dir.file("scan~0005~0001." + ext));
    }
}

TEST(DatasetStamps, ALonePartIsAPartOnlyWhenNotCounted) {
    tq::test::TempDir dir;
    TouchSeries(dir, "scan~0000~", {1}, "tif");
    const std::string path = dir.file("scan~0000~0001.tif");
    uint16_t number = 9, count = 9;
    EXPECT_FALSE(FindPartStamp(path, &number, &count, 4, nullptr));
    // The refusal still fills the outputs, with the part number read from the name and the count
    // found on disk.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(FindPartStamp(path, &number, nullptr, 4, nullptr));
    // Uncounted, the stamp is not a part stamp, and so the name has none to rewrite.
    StampKind kind = 0;
    EXPECT_EQ(ParseSequenceNumber(path, &number, &count, &kind, 4), 1);
    EXPECT_EQ(kind, kNoStamp);
    EXPECT_EQ(MakeStampName(path, 1, 4), "");
}

TEST(DatasetStamps, PhaseStepsAreCountedOnDiskIgnoringLetterCase) {
    tq::test::TempDir dir;
    for (const char* prefix : {"scan~02~", "scan~03~", "SCAN~04~"})
        TouchSeries(dir, prefix, {12}, "tif");
    TouchSeries(dir, "scan~05~", {12}, "TIF");
    uint16_t step = 0, count = 0;
    EXPECT_TRUE(FindPhaseStepStamp(dir.file("scan~03~0012.tif"), &step, &count, 4));
    EXPECT_EQ(step, 3);
    // Steps 0 and 1 do not exist, so the expected count is one past the highest step, 5, and not
    // the number of files. Missing the upper-case TIF of step 5 would give 5.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(MakeStampName(dir.file("scan~03~0012.tif"), 4, 4), dir.file("scan~04~0012.tif"));
}

TEST(DatasetStamps, StampNamesRewriteOnlyTheFileName) {
    EXPECT_EQ(MakeStampName("/d/scan~#0105~x0012.tif", 4, 4), "/d/scan~#0405~x0012.tif");
    // The folder carries the same stamp and must stay as it is. In the name the bin changes from
    // 01 to 04 and the total 05 is kept.
    EXPECT_EQ(MakeStampName("/~#0105~/a~#0105~x0012.tif", 4, 4), "/~#0105~/a~#0405~x0012.tif");
    EXPECT_EQ(MakeStampName("a~#0105~x0012.tif", 4, 4), "a~#0405~x0012.tif");
    EXPECT_EQ(MakeStampName("/d/scan0012.tif", 4, 4), "");
    EXPECT_EQ(MakeStampName("/d/scan~#0105~x.tif", 4, 4), "");
}
