/*
 * Checks how gating settings from an ini file are compared with the live ones, put into words and
 * applied, and how the curves are exported. A small scan with a track over it supplies the live
 * side, and a matching file record the other; the tests edit fresh copies of that record, so one
 * field at a time decides the outcome. The check either fills a load record with message,
 * divisions and a changed flag, or fails with a reason.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scantools/engine/curve_files.h"
#include "scantools/engine/gating_layout.h"
#include "scantools/engine/gating_preferences.h"
#include "scantools/engine/gating_settings.h"
#include "tests/scantools_engine/listmode_scan.h"
#include "tests/support/run_python.h"

namespace {

using tq::test::ListmodeScan;
using tq::test::RunPython;
using tq::test::ScanTrack;

// 32 x 24 pixels of 50 um at level 2, four equal gates, every display flag on.
struct Current {
    // Has to stay declared before track, whose constructor reads the scan: members are built in
    // declaration order.
    ListmodeScan scan{8, 2};
    ScanTrack track{scan, {0, 4, 7}, {10, 12, 14}, {20, 22, 24}, 32, 24, 0};
    float divisions[4] = {0, 25, 50, 75};
    GatingSettingsNow now;
    Current() {
        track.t.iIntervalLevel = 2;
        // now refers to track.t and divisions inside this object, so a Current must stay where it
        // was built.
        now.track = &track.t;
        now.gates = 4;
        now.divisions = divisions;
        now.showRotationSteps = now.lockRange = now.showGateStatistics = 1;
    }
    // The file that holds exactly the current settings.
    static GatingSettingsFile Same() {
        GatingSettingsFile file;
        file.shape = 0;
        file.level = 2;
        // Follows from the track: 32 pixels of 0.05 mm are 1.6 mm, and 24 are 1.2 mm. If the
        // track's size changes, these must change too.
        file.widthMm = 1.6f;
        file.heightMm = 1.2f;
        file.gates = 4;
        file.divisionText = "0.000000 25.000000 50.000000 75.000000 ";
        file.showRotationSteps = file.lockRange = file.showGateStatistics = 1;
        return file;
    }
};

TEST(GatingSettings, IdenticalFileTextAndEveryChange) {
    Current c;
    GatingSettingsLoad load;
    std::string reason;
    ASSERT_TRUE(CheckGatingSettings(Current::Same(), c.now, load, reason));
    EXPECT_FALSE(load.changed);
    EXPECT_EQ(load.text,
              "The following settings will be loaded.    \n\nROI definition:\n"
              "    Shape: Rectangle.\n    Size: 1.6mm x 1.2mm.\n\nCurve display/analysis:\n"
              "    Number of gates: 4.\n    Gate division: 0.0 25.0 50.0 75.0 "
              "\n    Rotation step lines:  show\n    Curve display range: locked/fixed"
              "\n    Gate statistics:  show"
              "\n\nThe settings in the specified ini file are identical to current settings. "
              "Ignore.");
    // The engineering flag adds a line after the size, in which interval level 2 reads as 45
    // degrees.
    c.now.engineering = true;
    ASSERT_TRUE(CheckGatingSettings(Current::Same(), c.now, load, reason));
    EXPECT_NE(load.text.find("    Size: 1.6mm x 1.2mm.\n    Benchmark: every 45 degrees.\n"),
              std::string::npos);

    using Edit = void (*)(GatingSettingsFile&);
    // One field differs per row, so a comparison that forgets a field fails under its name. The
    // amounts exceed the tolerances: 1.7 mm is 34 pixels against 32, and 50.5 is half a unit from
    // 50.
    const std::pair<const char*, Edit> changes[] = {
        {"shape", [](GatingSettingsFile& f) { f.shape = 1; }},
        {"width", [](GatingSettingsFile& f) { f.widthMm = 1.7f; }},
        {"level", [](GatingSettingsFile& f) { f.level = 3; }},
        {"gates", [](GatingSettingsFile& f) { f.gates = 3; }},
        {"division", [](GatingSettingsFile& f) { f.divisionText = "0 25 50.5 75"; }},
        {"steps", [](GatingSettingsFile& f) { f.showRotationSteps = 0; }},
        {"lock", [](GatingSettingsFile& f) { f.lockRange = 0; }},
        {"statistics", [](GatingSettingsFile& f) { f.showGateStatistics = 0; }},
    };
    for (const auto& [name, edit] : changes) {
        SCOPED_TRACE(name);
        GatingSettingsFile file = Current::Same();
        edit(file);
        ASSERT_TRUE(CheckGatingSettings(file, c.now, load, reason));
        EXPECT_TRUE(load.changed);
        EXPECT_TRUE(load.text.ends_with("\n\nContinue to load and then apply to current scan?"));
    }
    // Within a pixel of the track's size and within 0.01 of a division is no change.
    GatingSettingsFile near = Current::Same();
    // 1.64 mm is 32.8 pixels, 0.8 away from the track's 32, and 25.005 is 0.005 away from 25.
    near.widthMm = 1.64f;
    near.divisionText = "0 25.005 50 75";
    ASSERT_TRUE(CheckGatingSettings(near, c.now, load, reason));
    EXPECT_FALSE(load.changed);
}

TEST(GatingSettings, RefusedValuesAndDivisionRules) {
    Current c;
    using Edit = void (*)(GatingSettingsFile&);
    // Each row breaks one rule of an otherwise acceptable record. Divisions must start at 0, must
    // not fall, as 50 to 25 does, and must stay below 100. Width and height share one message, so
    // a zero height is reported under both names.
    const std::pair<Edit, const char*> refused[] = {
        {[](GatingSettingsFile& f) { f.shape = -1; }, "Invalid entry value:  Gating ROI Shape \n"},
        {[](GatingSettingsFile& f) { f.heightMm = 0; },
         "Invalid entry value: Gating ROI Width In Millimeter or Gating ROI Height In "
         "Millimeter.  \n"},
        {[](GatingSettingsFile& f) { f.level = 5; },
         "Invalid entry value:  Gating ROI Interval Level \n"},
        {[](GatingSettingsFile& f) { f.gates = 0; },
         "Invalid entry value:  Gating Number Of Gates \n"},
        {[](GatingSettingsFile& f) { f.gates = 17; },
         "Invalid entry value:  Gating Number Of Gates \n"},
        {[](GatingSettingsFile& f) { f.divisionText = "5 25 50 75"; },
         "Inconsistent get number and available gate divisions. \n"},
        {[](GatingSettingsFile& f) { f.divisionText = "0 50 25 75"; },
         "Inconsistent get number and available gate divisions. \n"},
        {[](GatingSettingsFile& f) { f.divisionText = "0 25 50 100"; },
         "Inconsistent get number and available gate divisions. \n"},
        {[](GatingSettingsFile& f) { f.showRotationSteps = 2; },
         "Invalid entry value: Gating Curve Show Rotation Step \n"},
        {[](GatingSettingsFile& f) { f.lockRange = -1; },
         "Invalid entry value: Gating Curve Lock Range \n"},
        {[](GatingSettingsFile& f) { f.showGateStatistics = -1; },
         "Invalid entry value:  Gating Curve Show Gate Statistics \n"},
    };
    GatingSettingsLoad load;
    std::string reason;
    for (const auto& [edit, expected] : refused) {
        SCOPED_TRACE(expected);
        GatingSettingsFile file = Current::Same();
        edit(file);
        EXPECT_FALSE(CheckGatingSettings(file, c.now, load, reason));
        EXPECT_EQ(reason, expected);
    }
    // Extra numbers are dropped: five of them with 2 gates leave 0 and 10. A short list is
    // replaced whole, not filled up, so the 40 of the third row is lost.
    const struct {
        const char* text;
        int32_t gates;
        std::vector<float> expected;
    } divisions[] = {
        {"0 25 50 75", 4, {0, 25, 50, 75}},
        {"0 25 25 75", 4, {0, 25, 25, 75}},  // equal neighbours pass here
        {"0 40", 4, {0, 25, 50, 75}},        // too few: equal gates
        {"", 3, {0, 100.0f / 3, 200.0f / 3}},
        {"0 10 20 30 40", 2, {0, 10}},
    };
    for (const auto& d : divisions) {
        SCOPED_TRACE(d.text);
        GatingSettingsFile file = Current::Same();
        file.divisionText = d.text;
        file.gates = d.gates;
        ASSERT_TRUE(CheckGatingSettings(file, c.now, load, reason));
        // The floats must match exactly, which is why the thirds are written as float quotients in
        // the table.
        EXPECT_EQ(std::vector<float>(load.divisions, load.divisions + d.gates), d.expected);
    }
    c.now.track = nullptr;
    EXPECT_FALSE(CheckGatingSettings(Current::Same(), c.now, load, reason));
    EXPECT_EQ(reason, "Not ready. \n");
}

TEST(GatingSettings, SummaryAndFileReadWithDefaults) {
    Current c;
    // The shape word follows this flag and not the track, which was built with shape 0.
    c.now.ellipse = true;
    c.now.lockRange = 0;
    c.now.showRotationSteps = 0;
    EXPECT_EQ(GatingSettingsSummary(c.now),
              "ROI definition:\n    Shape: Ellipse.\n    Size: 1.6mm x 1.2mm.\n"
              "\nCurve display/analysis:\n    Number of gates: 4.\n"
              "    Gate division: 0.0 25.0 50.0 75.0 "
              "\n    Rotation step lines:  hide\n    Curve display range:  free"
              "\n    Gate statistics:  show\n\n");
    c.now.engineering = true;
    EXPECT_NE(GatingSettingsSummary(c.now).find(
                  "1.2mm.\n    Manually adjustable every 45 degrees.\n\nCurve"),
              std::string::npos);
    c.now.track = nullptr;
    EXPECT_EQ(GatingSettingsSummary(c.now), "");

    const std::string ini = c.scan.dir.file("usr.ini");
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the file is read.
        std::ofstream(ini) << "[Preferences]\nGating ROI Shape=1\nGating ROI Width In "
                              "Millimeter=2.5\nGating Gate Division=0 30 60 \n";
    }
    const GatingSettingsFile file = ReadGatingSettingsFile(ini.c_str());
    EXPECT_EQ(file.shape, 1);
    EXPECT_FLOAT_EQ(file.widthMm, 2.5f);
    // An absent number does not fail the read. It takes a default that the check refuses later:
    // height 0, gates 0 and a lock flag of -1 all stand in the refusal table above.
    EXPECT_FLOAT_EQ(file.heightMm, 0);
    EXPECT_EQ(file.level, -1);
    EXPECT_EQ(file.gates, 0);
    EXPECT_EQ(file.divisionText, "0 30 60");
    EXPECT_EQ(file.showRotationSteps, -1);
    EXPECT_EQ(file.lockRange, -1);
    EXPECT_EQ(file.showGateStatistics, -1);
}

TEST(GatingSettings, ResizedRoiKeepsItsCentre) {
    Current c;
    GatingRoiTrack& t = c.track.t;
    // 0.125 is exact in binary, so the sizes below divide into whole pixels without rounding
    // error.
    t.fPixelSizeMm = 0.125f;
    // 2.25 mm is 18 pixels, 16 as a multiple of 4; the centre stays where 18 would keep it.
    ResizeGatingRoi(t, 2.25f, 1.5f, true);
    EXPECT_EQ(t.nRoiWidth, 16);
    EXPECT_EQ(t.nRoiHeight, 12);
    // The corner moves by half the loss from 32 to 18 pixels, (32 - 18) / 2 = 7; reckoned from the
    // final 16 it would be 8. The height goes from 24 to 12, which moves y by 6.
    EXPECT_EQ(t.pRoiX[0], 10 + 7);
    EXPECT_EQ(t.pRoiY[2], 24 + 6);
    // With false the corner stays put: the height drops from 12 to 8, yet y remains 30 instead of
    // moving by 2.
    ResizeGatingRoi(t, 1.0f, 1.0f, false);
    EXPECT_EQ(t.nRoiWidth, 8);
    EXPECT_EQ(t.nRoiHeight, 8);
    EXPECT_EQ(t.pRoiY[2], 30);
}

TEST(GatingCurveExport, EntriesReadBackWithNumpy) {
    const ListmodeScan scan(2, 2);
    const std::vector<float> raw = {10, 12, 14, 16}, flat = {1, 2, 3, 4.5f},
                             normalized = {0, 50, -1, 100};
    // Skips four header lines and leaves out the first column, which is not a curve. Transposing
    // before flattening prints one whole curve after another, with the number of curves in front.
    const std::string script = R"(
import sys, numpy as np
lines = open(sys.argv[1]).read().splitlines()
comment = [l for l in lines[:4] if 'curve' in l.lower()]
data = np.genfromtxt(sys.argv[1], delimiter=',', skip_header=4)
print(comment[0] if comment else '-')
print(data.shape[1] - 1, ' '.join('%g' % v for v in data[:, 1:].T.flatten()))
)";
    // The second entry holds raw and raw minus flat, ending in 16 - 4.5 = 11.5, while the fourth
    // holds raw and flat themselves. The -1 of the normalized curve is written like any other
    // value.
    const std::vector<std::string> expected = {
        "1 10 12 14 16",
        "2 10 12 14 16 9 10 11 11.5",
        "1 1 2 3 4.5",
        "2 10 12 14 16 1 2 3 4.5",
        "1 0 50 -1 100",
    };
    for (int32_t entry = 0; entry < 5; ++entry) {
        SCOPED_TRACE(entry);
        const std::string path = scan.dir.file(std::string(kGatingCurveExports[entry].name));
        ASSERT_TRUE(WriteGatingCurveExport(path, entry, raw, flat, normalized, 4));
        const std::string out = RunPython(script, {path});
        EXPECT_NE(out.find(kGatingCurveExports[entry].description), std::string::npos) << out;
        EXPECT_NE(out.find(expected[static_cast<size_t>(entry)]), std::string::npos) << out;
    }
    // An export fails when a curve it needs is empty: entry 1 needs flat, entry 4 needs
    // normalized.
    EXPECT_FALSE(WriteGatingCurveExport(scan.dir.file("none"), 1, raw, {}, normalized, 4));
    EXPECT_FALSE(WriteGatingCurveExport(scan.dir.file("none"), 4, raw, flat, {}, 4));
}

}  // namespace
