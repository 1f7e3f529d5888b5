/*
 * Tests how the gating settings in DocumentState are stored and read back. WriteGatingPreferences
 * writes them to the preferences store and, given a path, also to an ini file;
 * ReadGatingPreferences fills a state from the store and replaces values it does not accept. The
 * tests plant or inspect single entries by name, so the key texts here must match the engine's
 * exactly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/settings.h"
#include "document/engine/DocumentState.h"
#include "document/engine/preferences.h"
#include "scantools/engine/gating_preferences.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::RunPython;
using tq::test::TempDir;

// The default text tells an entry that was never stored from one stored as empty text. The buffer
// starts zeroed and is one byte longer than the size passed on, so the text stays terminated.
std::string Stored(const char* name) {
    char text[256] = {};
    ReadRegString(kAppName, kPreferencesSection, name, "<missing>", text, 255);
    return text;
}

TEST(GatingPreferences, DivisionReadingTable) {
    struct Case {
        int32_t count;
        const char* text;
        float expected[4];
        int32_t expectedCount;
    } cases[] = {
        {4, "0 30 60 90", {0, 30, 60, 90}, 4},
        {4, "5 30 60 90", {0, 25, 50, 75}, 4},   // the first must be 0
        {4, "0 30 60 100", {0, 25, 50, 75}, 4},  // each below 100
        {4, "0 30 30 60", {0, 30, 30, 60}, 4},   // equal neighbours pass the reader
        {4, "0 30 60", {0, 25, 50, 75}, 4},      // too few numbers
        {2, "0 40 99", {0, 40, 0, 0}, 2},
        {17, "0 1 2", {0, 25, 50, 75}, 4},
    };
    // Each case overwrites both entries, since count and text are judged together: 4 gates with
    // three numbers fall back to four equal gates, while 2 gates with three numbers just leave the
    // third unread.
    for (const Case& c : cases) {
        WriteRegInt(kAppName, kPreferencesSection, "Gating Number Of Gates", c.count);
        WriteRegString(kAppName, kPreferencesSection, "Gating Gate Division", c.text);
        DocumentState state;
        // A leftover far beyond the gates in use; the reader must clear it and not only fill the
        // first entries.
        state.fGatingGateDivision[10] = 9;
        ReadGatingPreferences(state);
        EXPECT_EQ(state.nGatingGates, c.expectedCount) << c.text;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(state.fGatingGateDivision[i], c.expected[i]) << c.text;
        EXPECT_EQ(state.fGatingGateDivision[10], 0) << c.text;
    }
    // Both replaced sets pass the writer: stored as they are, replaced at the next read.
    const float fivePast[4] = {5, 30, 60, 90}, hundred[4] = {0, 30, 60, 100};
    EXPECT_TRUE(GateDivisionsStorable(4, fivePast));
    EXPECT_TRUE(GateDivisionsStorable(4, hundred));
}

TEST(GatingPreferences, MissingValuesKeepTheFieldsAndOutOfRangeOnesAreReplaced) {
    DocumentState state;
    // Set to something other than the default so that the check below can tell a field left alone
    // from one reset to 0.
    state.bGatingLockRange = 1;
    ReadGatingPreferences(state);
    EXPECT_EQ(state.bGatingShowRotationStep, 0);
    EXPECT_EQ(state.bGatingLockRange, 1);
    EXPECT_EQ(state.iGatingIntervalLevel, 2);
    EXPECT_EQ(state.nGatingGates, 4);
    EXPECT_FLOAT_EQ(state.fGatingGateDivision[3], 75);
    WriteRegInt(kAppName, kPreferencesSection, "Gating ROI Shape", 2);
    WriteRegInt(kAppName, kPreferencesSection, "Gating ROI Interval Level", 5);
    // Starts at a valid 1, so the 0 expected below shows that a stored shape of 2 is replaced by
    // the default and not merely skipped. Level 5 likewise becomes 2.
    state.iGatingRoiShape = 1;
    ReadGatingPreferences(state);
    EXPECT_EQ(state.iGatingRoiShape, 0);
    EXPECT_EQ(state.iGatingIntervalLevel, 2);
}

TEST(GatingPreferences, WriteAndReadBack) {
    DocumentState state;
    state.iGatingRoiShape = 1;
    state.iGatingIntervalLevel = 3;
    state.bGatingShowGateStatistics = 1;
    state.fGatingRoiWidthMm = 12.5f;
    state.fGatingRoiHeightMm = 7.25f;
    state.nGatingGates = 3;
    state.fGatingGateDivision[0] = 0;
    state.fGatingGateDivision[1] = 20;
    state.fGatingGateDivision[2] = 70;
    // A null path means no ini copy, so what is checked here comes from the store. Each division
    // is written with six decimals and a space after it, the last one included.
    WriteGatingPreferences(state, nullptr);
    EXPECT_EQ(Stored("Gating ROI Width In Millimeter"), "12.500000");
    EXPECT_EQ(Stored("Gating Gate Division"), "0.000000 20.000000 70.000000 ");
    DocumentState read;
    ReadGatingPreferences(read);
    EXPECT_EQ(read.iGatingRoiShape, 1);
    EXPECT_EQ(read.iGatingIntervalLevel, 3);
    EXPECT_EQ(read.bGatingShowGateStatistics, 1);
    EXPECT_FLOAT_EQ(read.fGatingRoiHeightMm, 7.25f);
    EXPECT_EQ(read.nGatingGates, 3);
    EXPECT_FLOAT_EQ(read.fGatingGateDivision[2], 70);

    // A size of 0.001 mm or less writes neither size; a failing set writes 0 and no text.
    state.fGatingRoiWidthMm = 0.001f;
    // The height would be valid on its own, but the width of 0.001 holds both back, so the store
    // keeps the 12.5 and 7.25 of the first write. The divisions 0, 20, 10 fall, which makes the
    // set fail.
    state.fGatingRoiHeightMm = 30;
    state.fGatingGateDivision[2] = 10;
    WriteGatingPreferences(state, nullptr);
    EXPECT_EQ(Stored("Gating ROI Width In Millimeter"), "12.500000");
    EXPECT_EQ(Stored("Gating ROI Height In Millimeter"), "7.250000");
    EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Gating Number Of Gates", -1), 0);
    EXPECT_EQ(Stored("Gating Gate Division"), "");
}

// The file starts with a foreign section and an old key. Afterwards [Other] must be untouched,
// while [Preferences] holds the nine gating keys and no longer the old one.
TEST(GatingPreferences, TheIniCopyReplacesItsSectionAndReadsBackWithConfigparser) {
    TempDir dir;
    const std::string ini = dir.file("gating.ini");
    std::ofstream(ini) << "[Other]\r\nkeep=1\r\n[Preferences]\r\nStale key=3\r\n";
    DocumentState state;
    state.iGatingIntervalLevel = 4;
    state.bGatingShowRotationStep = 1;
    state.fGatingRoiWidthMm = 20;
    state.fGatingRoiHeightMm = 15;
    state.nGatingGates = 2;
    state.fGatingGateDivision[1] = 50;
    WriteGatingPreferences(state, ini.c_str());
    const std::string out = RunPython(R"(
import configparser, sys
c = configparser.ConfigParser()
c.optionxform = str
c.read(sys.argv[1])
print(c['Other']['keep'])
print(list(c['Preferences'].keys()))
p = c['Preferences']
print(p['Gating ROI Interval Level'], p['Gating Curve Show Rotation Step'],
      p['Gating ROI Width In Millimeter'], p['Gating ROI Height In Millimeter'],
      p['Gating Number Of Gates'], repr(p['Gating Gate Division']))
)",
                                      {ini});
    // The keys appear in the order they are written, with their capitals because the script turns
    // off configparser's lower-casing. configparser strips values, so the division text ends
    // without the space that the store keeps.
    EXPECT_EQ(out,
              "1\n['Gating ROI Shape', 'Gating ROI Interval Level', 'Gating Curve Show Rotation "
              "Step', 'Gating Curve Lock Range', 'Gating Curve Show Gate Statistics', 'Gating ROI "
              "Width In Millimeter', 'Gating ROI Height In Millimeter', 'Gating Number Of Gates', "
              "'Gating Gate Division']\n4 1 20.000000 15.000000 2 '0.000000 50.000000'\n");
}

}  // namespace
