/*
 * Feeds ReadOldScanLog two older text layouts and checks the AcqInfo it fills. The tests load a
 * stored log as a list of lines, cut or replace some of them, write the result to a temporary file
 * and read that. Because values are found by line number and column, edits have to keep the order
 * of the lines and the width of the text before a value.
 */
#include "formats/old_scan_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <utime.h>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Opened in binary so that the carriage returns survive. getline removes only the newline, which
// is put back.
std::vector<std::string> FixtureLines(const char* name) {
    std::ifstream in(std::string(TARVEL_SOURCE_DIR) + "/tests/formats/data/" + name,
                     std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;  // each line keeps its "\r\n"
}

class OldScanLog : public testing::Test {
protected:
    tq::test::TempDir dir;

    // Writes the lines over any earlier file of that name and returns a fresh AcqInfo, so one edit
    // cannot leak into the next check.
    AcqInfo Read(const std::vector<std::string>& lines, const char* name = "scan_par.txt") {
        const std::string path = dir.file(name);
        std::ofstream out(path, std::ios::binary);
        for (const std::string& l : lines) out << l;
        // Closing puts the buffered text on disk before the reader opens the file by path.
        out.close();
        AcqInfo info;
        int error = 99;
        EXPECT_EQ(ReadOldScanLog(path.c_str(), info, &error), 1);
        EXPECT_EQ(error, 0);
        return info;
    }
};

TEST_F(OldScanLog, FirstLayoutFromFixedPositions) {
    const std::string path = dir.file("scan_par.txt");
    {
        // The inner block closes the stream before the time is set below. A later flush would
        // replace it with the current time.
        std::ofstream out(path, std::ios::binary);
        for (const std::string& l : FixtureLines("old_layout_a_par.txt")) out << l;
    }
    // The acquisition time is the file's modification time: 2021-06-04 13:05 UTC, a Friday.
    setenv("TZ", "UTC", 1);
    // Makes the new zone take effect for local time, without which the expected hour would depend
    // on the machine. The setting stays for the rest of the process.
    tzset();
    const utimbuf times{1622811900, 1622811900};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    AcqInfo info;
    ASSERT_EQ(ReadOldScanLog(path.c_str(), info), 1);
    EXPECT_STREQ(info.configFile, "scan_par.txt");
    EXPECT_STREQ(info.scannerLabel, "KORVANE4810_3");
    EXPECT_EQ(info.modelNumber, 4810);
    EXPECT_FLOAT_EQ(info.imagePixelSize, 12.5f);
    EXPECT_EQ(info.opticalAxis, 512);
    EXPECT_EQ(info.rotationRange, 360);
    EXPECT_FLOAT_EQ(info.rotationStep, 0.9f);
    EXPECT_FLOAT_EQ(info.objectToSource, 172.25f);
    EXPECT_EQ(info.beamHardeningSuggestion, 15);
    EXPECT_EQ(info.sourceVoltage, 59);
    EXPECT_EQ(info.sourceCurrent, 167);
    // Half of the source voltage of 59. The second layout shows the same relation with 50 and 25.
    EXPECT_FLOAT_EQ(info.meanEffectiveEnergy, 29.5f);
    EXPECT_EQ(info.rotationDirection, 1);
    EXPECT_EQ(info.imageFormatCode, 1);
    EXPECT_EQ(info.randomMovement, -1);
    EXPECT_STREQ(info.acquisitionTime, "Friday, June 04, 2021,  13:05(file modification time)");
}

TEST_F(OldScanLog, FirstLayoutEdges) {
    std::vector<std::string> lines = FixtureLines("old_layout_a_par.txt");
    // Voltage and current stand after the twentieth line. Without them both stay 0, and so does
    // the energy derived from the voltage.
    std::vector<std::string> twenty(lines.begin(), lines.begin() + 20);
    AcqInfo info = Read(twenty);
    EXPECT_EQ(info.sourceVoltage, 0);
    EXPECT_EQ(info.sourceCurrent, 0);
    EXPECT_EQ(info.meanEffectiveEnergy, 0);

    std::vector<std::string> edited = lines;
    // The number fills the whole line, so nothing is left at the position where the value is
    // looked for, and the pixel size is 0.
    edited[0] = "  12.500\r\n";  // exactly 8 characters
    // The label and its spaces take 17 characters, which puts 90.0 in the value column. The 90 is
    // then raised to 180, whereas the fixture's 360 is kept.
    edited[2] = std::string("Rotation range").append(3, ' ') + "    90.0\r\n";
    info = Read(edited);
    EXPECT_EQ(info.imagePixelSize, 0);
    EXPECT_EQ(info.rotationRange, 180);

    edited = lines;
    edited[0] = "korvane4810 lower case is the first layout\r\n";
    info = Read(edited);
    EXPECT_STREQ(info.scannerLabel, "KORVANE4810_3");

    // Values too large for their fields are cut to the field's range, not overflowed.
    edited = lines;
    // 32767 is the largest signed 16-bit value, and 255 the largest that fits a byte.
    edited[1] = "Optical axis   9e99\r\n";
    edited[14] = "Beam hardening suggested   500\r\n";
    info = Read(edited);
    EXPECT_EQ(info.opticalAxis, 32767);
    EXPECT_EQ(info.beamHardeningSuggestion, 255);

    info = Read({"only one line"});
    EXPECT_EQ(info.rotationRange, 180);  // an empty range is raised too
    EXPECT_EQ(info.objectToSource, 0);
}

TEST_F(OldScanLog, SecondLayoutAndItsModels) {
    const std::vector<std::string> lines = FixtureLines("old_layout_b_cfg.txt");
    AcqInfo info = Read(lines, "scan_cfg.txt");
    EXPECT_STREQ(info.scannerLabel, "KORVANE4830_1");
    EXPECT_EQ(info.modelNumber, 4830);
    EXPECT_STREQ(info.acquisitionTime, "Mon Mar 01 10:00:00 1999");
    EXPECT_EQ(info.sourceVoltage, 50);
    EXPECT_EQ(info.sourceCurrent, 200);
    EXPECT_EQ(info.exposure, 1500);
    EXPECT_STREQ(info.filter, "Al 0.5 mm filter");
    EXPECT_EQ(info.rotationRange, 180);  // 90 is raised
    EXPECT_FLOAT_EQ(info.rotationStep, 0.45f);
    EXPECT_EQ(info.objectToSource, 65);
    EXPECT_EQ(info.opticalAxis, 480);
    EXPECT_EQ(info.meanEffectiveEnergy, 25);
    EXPECT_STREQ(info.configFile, "scan_cfg.txt");

    // The plain layout: the optical axis follows line 21 at once.
    std::vector<std::string> plain(lines.begin(), lines.begin() + 21);
    // The 16 blanks stand in for the label column, and the value is read from behind it.
    plain.push_back(std::string(16, ' ') + " 321\r\n");
    plain.push_back(std::string(16, ' ') + "   -1000\r\n");
    // The first line alone selects the model. The spelling 4O30, with a letter O, gives 4830, and
    // among these cases only that one takes over the -1000. An unknown number leaves label and
    // model empty, yet the optical axis is still read.
    struct Case {
        const char* first;
        const char* label;
        int model;
        int hu;
    } cases[] = {{"KORVANE 4810\r\n", "KORVANE4810_4", 4810, 0},
                 {"KORVANE-4820\r\n", "KORVANE4820_2", 4820, 0},
                 {"KORVANE 4O30\r\n", "KORVANE4830_2", 4830, -1000},
                 {"KORVANE 4999\r\n", "", 0, 0}};
    for (const Case& c : cases) {
        plain[0] = c.first;
        info = Read(plain, "scan_cfg.txt");
        EXPECT_STREQ(info.scannerLabel, c.label);
        EXPECT_EQ(info.modelNumber, c.model);
        EXPECT_EQ(info.opticalAxis, 321) << c.first;
        EXPECT_EQ(info.huCalibrationSuggestion, c.hu);
    }

    // Thirteen lines reach as far as the exposure but not the rotation step, so a truncated log
    // still returns what it holds.
    std::vector<std::string> shortTime(lines.begin(), lines.begin() + 13);
    shortTime[5] = "short time line\r\n";
    info = Read(shortTime, "scan_cfg.txt");
    EXPECT_STREQ(info.acquisitionTime, "short time line");  // 16 characters or fewer: whole
    EXPECT_EQ(info.exposure, 1500);
    EXPECT_EQ(info.rotationStep, 0);  // the file ends before
}

TEST_F(OldScanLog, MissingFileGivesItsCause) {
    AcqInfo info;
    int error = 0;
    EXPECT_EQ(ReadOldScanLog(dir.file("none_par.txt").c_str(), info, &error), 0);
    // The system's "no such file" code. The call returns 0, and randomMovement is still -1 as
    // after a successful read.
    EXPECT_EQ(error, 2);
    EXPECT_EQ(info.randomMovement, -1);
}

}  // namespace
