#include "formats/recon_text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// The build defines TARVEL_SOURCE_DIR, so the sample is found whatever the working directory is.
const std::string kFixture = std::string(TARVEL_SOURCE_DIR) + "/tests/formats/data/sample_rec.txt";

class ReconTextFile : public testing::Test {
protected:
    tq::test::TempDir dir;
    std::string path = dir.file("scan_rec.txt");

    // Folds result and error into one number: 0 is a clean success, and a failure with code -4
    // gives -4 - 1000 = -1004.
    int Read(const std::vector<std::string>& lines, RecInfo& info, int bmp = 0) {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& l : lines) out << l << "\r\n";
        // The text must be flushed to disk before the parser opens the file by name.
        out.close();
        int error = 99;
        const int result = GetRecinfoRectxt(path.c_str(), info, bmp, &error);
        return result ? error : error - 1000;  // failures show as a negative offset
    }
};

// The shortest report that is accepted; tests append their own lines to a copy.
const std::vector<std::string> kHead = {"automatically generated", "", "CONE-BEAM", "",
                                        "date and time"};

TEST_F(ReconTextFile, ReadsTheReportsParameters) {
    RecInfo info;
    int error = 99;
    ASSERT_EQ(GetRecinfoRectxt(kFixture.c_str(), info, 1, &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(info.configFile, "sample_rec.txt");
    EXPECT_STREQ(info.timeAndDate, "Wed Jan 05 12:00:00 2022");
    EXPECT_STREQ(info.program, "kes_trix");
    EXPECT_STREQ(info.programVersion, "Version unknown");
    EXPECT_EQ(info.use180Plus, 1);
    EXPECT_EQ(info.smoothing, 2);  // the "Smoothing: 7" after the end marker is not read
    EXPECT_EQ(info.ringArtifactCorrection, 0);
    EXPECT_EQ(info.drawScales, 1);
    EXPECT_FLOAT_EQ(info.postAlignment, -1.25f);
    EXPECT_EQ(info.objectBiggerThanFov, 1);
    EXPECT_EQ(info.roiMode, 0);
    EXPECT_EQ(info.angularOversampling, 1);
    EXPECT_EQ(info.sizeReduced, 1);
    EXPECT_EQ(info.beamHardening, 20);  // "Beam hardening Maximum 20" takes the "Beam" rule
    EXPECT_FLOAT_EQ(info.conversionMaximum, 0.042f);
    EXPECT_FLOAT_EQ(info.conversionMinimum, -0.0051f);  // the sign is kept
    EXPECT_FLOAT_EQ(info.csStaticRotation, 12.5f);
    EXPECT_EQ(info.valueInversion, -1);
    EXPECT_EQ(info.resultFileType, 6);
    EXPECT_EQ(info.filterCutoff, 100);
    EXPECT_EQ(info.algorithm, 0);
}

TEST_F(ReconTextFile, FixedLinesMustBeThere) {
    // Letter case counts in "CONE-BEAM", the first line needs its full wording, and the fifth line
    // needs at least six characters: "12345" fails and "123456" passes. Too few lines fail in the
    // same way.
    struct Case {
        std::vector<std::string> lines;
        int expected;  // error code on success, error - 1000 on failure
    } cases[] = {
        {{"automatically generated", "", "cone-beam", "", "date and time"}, -4 - 1000},
        {{"generated", "", "CONE-BEAM", "", "date and time"}, -4 - 1000},
        {{"automatically generated", "", "CONE-BEAM", "", "12345"}, -4 - 1000},
        {{"automatically generated", "", "CONE-BEAM", "", "123456"}, 0},
        {{"automatically generated", "", "CONE-BEAM"}, -4 - 1000},
        {{}, -4 - 1000},
    };
    for (const Case& c : cases) {
        RecInfo info;
        EXPECT_EQ(Read(c.lines, info), c.expected) << c.lines.size();
    }
    RecInfo info;
    int error = 0;
    EXPECT_EQ(GetRecinfoRectxt(dir.file("none_rec.txt").c_str(), info, 0, &error), 0);
    EXPECT_EQ(error, 2);
}

TEST_F(ReconTextFile, KeywordLinesAndTheirLimits) {
    // The keyword must open the line, so "2 Smoothing" is passed over, as is the cut-off "Mini".
    // The hyphens in "CS-to-image" must not be taken for a minus sign: that row expects 7, not -7.
    struct Case {
        std::string line;
        int smoothing;
        float minimum;
    } cases[] = {{"Smoothing: OFF", 0, 0},
                 {"Smoothing: 2", 2, 0},
                 {"2 Smoothing", 0, 0},
                 {"Minimum for CS to image conversion: -0.0051", 0, -0.0051f},
                 {"Minimum for CS to image conversion: 0.0051", 0, 0.0051f},
                 {"Minimum for CS-to-image conversion 7", 0, 7},
                 {"Mini", 0, 0}};
    for (const Case& c : cases) {
        std::vector<std::string> lines = kHead;
        lines.push_back(c.line);
        RecInfo info;
        ASSERT_EQ(Read(lines, info), 0) << c.line;
        EXPECT_EQ(info.smoothing, c.smoothing) << c.line;
        EXPECT_FLOAT_EQ(info.conversionMinimum, c.minimum) << c.line;
    }
    // Line 31 is the last one read.
    std::vector<std::string> lines = kHead;
    lines.resize(30, "filler");
    lines.push_back("Smoothing: 3");
    RecInfo info;
    ASSERT_EQ(Read(lines, info), 0);
    EXPECT_EQ(info.smoothing, 3);
    lines.insert(lines.begin() + 10, "filler");
    ASSERT_EQ(Read(lines, info), 0);
    EXPECT_EQ(info.smoothing, 0);
}

}  // namespace
