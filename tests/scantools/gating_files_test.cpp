// The gating panel's files as a person uses them: ROI description files saved and loaded, the
// settings kept, saved and loaded, the curves exported and the output folder chosen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "formats/curve_file.h"
#include "platform/c_locale.h"
#include "scantools/engine/curve_files.h"
#include "scantools/engine/gating_gates.h"
#include "scantools/engine/gating_layout.h"
#include "tests/scantools/gating_panel_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"

namespace {

using tq::test::GatingPanelFixture;
using tq::test::RunPython;
namespace fs = std::filesystem;

// Goes through the real button, so the wiring between control and command is tested as well. Qt
// ignores a click on a disabled button, in which case the command does not run.
void Click(GatingPanelFixture& f, int id) { f.Control<QAbstractButton>(id)->click(); }

// A deep copy of the parts of a track that a load can change. The track holds raw arrays that are
// rewritten in place, so keeping the struct itself would compare the new values with themselves.
struct TrackCopy {
    int32_t shape, width, height;
    std::vector<int32_t> x, y, steps;
    explicit TrackCopy(const GatingRoiTrack& t)
        : shape(t.iRoiShape), width(t.nRoiWidth), height(t.nRoiHeight),
          x(t.pRoiX, t.pRoiX + t.nBenchmarks), y(t.pRoiY, t.pRoiY + t.nBenchmarks),
          steps(t.pBenchmarkStep, t.pBenchmarkStep + t.nBenchmarks) {}
    // Compares vector lengths as well as contents, so a changed number of benchmarks also counts
    // as a difference.
    bool operator==(const TrackCopy&) const = default;
};

// 12 steps of 15 degrees: benchmarks 45 degrees apart at steps 0, 3, 6, 9 and 11.
struct Files : GatingPanelFixture {
    Files() : GatingPanelFixture(12, 2) {
        // The positions lie on a line, x = 4, 7, 10, 13, 16 and y = 30, 28, 26, 24, 22. Rising x
        // and falling y make a swapped column or a shifted index visible.
        GatingRoiTrack& t = doc.gatingRoiTrack;
        for (int32_t i = 0; i < t.nBenchmarks; ++i) {
            t.pRoiX[i] = 4 + 3 * i;
            t.pRoiY[i] = 30 - 2 * i;
        }
    }
    // The common start of the suggested file names: the commands append their own ending directly
    // to the folder and "lung".
    std::string prefix() const { return scan.fixture.folder + "/lung"; }
    GatingRoiTrack& track() { return doc.gatingRoiTrack; }
};

TEST(GatingFiles, RoiFileSavedAndLoadedAtTheSameAndAnotherSpacing) {
    Files f;
    ASSERT_EQ(f.track().nBenchmarks, 5);
    const TrackCopy saved(f.track());
    const std::string path = f.scan.dir.file("mine.csv");
    {
        // The answer has to be queued before the click, because the command asks its question
        // while the click is still being handled.
        ScriptedUser user;
        user.AnswerSaveFile(QString::fromStdString(path));
        Click(f, 1243);
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Save ROI list in a ROI description file (csv)");
        EXPECT_EQ(user.shown()[0].text, QString::fromStdString(f.prefix() + "LungROI_desc.csv"));
        EXPECT_EQ(user.shown()[0].details, QStringList{"csv file (*.csv)"});
    }
    // Reads the file with numpy instead of the program's own reader, so an error shared by writer
    // and reader cannot hide. The second line carries the track's description; four header lines
    // are skipped and the leading column is dropped.
    const std::string out = RunPython(R"(
import sys, numpy as np
lines = open(sys.argv[1]).read().splitlines()
data = np.genfromtxt(sys.argv[1], delimiter=',', skip_header=4, dtype=int)
print(lines[1])
print(data.shape[1] - 1, ' '.join(str(v) for v in data[:, 1:].flatten()))
)",
                                      {path});
    EXPECT_NE(out.find("GatingROI 32x24 IN 64x64 EVERY 45 DEG SHAPE 0 NrGate 4  0.000000 "
                       " 25.000000  50.000000  75.000000 "),
              std::string::npos)
        << out;
    // Three columns follow, x, y and step for each benchmark: 4 30 0, then 7 28 3, down to 16 22
    // 11.
    EXPECT_NE(out.find("3 4 30 0 7 28 3 10 26 6 13 24 9 16 22 11"), std::string::npos) << out;

    // Same spacing: the positions as they are.
    for (int32_t i = 0; i < f.track().nBenchmarks; ++i) f.track().pRoiX[i] = 50;
    f.track().nRoiWidth = 8;
    f.track().iRoiShape = 1;
    std::string reason;
    ASSERT_TRUE(f.panel->ReadRoiDescFile(path, reason)) << reason;
    EXPECT_EQ(TrackCopy(f.track()), saved);

    // Another spacing: interpolated at the track's own benchmarks.
    ASSERT_EQ(f.doc.ResampleGatingRoiTrack(nullptr, 1, nullptr, nullptr), 7);
    // Cleared so that the values checked below can come from nowhere but the file.
    for (int32_t i = 0; i < 7; ++i) f.track().pRoiX[i] = f.track().pRoiY[i] = 0;
    {
        ScriptedUser user;
        user.AnswerOpenFile(QString::fromStdString(path));
        Click(f, 1244);
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Load ROI's from a ROI description file (csv)");
    }
    // A track that borrows the saved vectors, used to work out the expected positions. It owns
    // nothing, and the vectors must stay alive and unresized during the loop. Interpolation needs
    // just the positions and steps, so size and shape stay zero.
    GatingRoiTrack original{};
    original.nBenchmarks = 5;
    std::vector<int32_t> x = saved.x, y = saved.y, steps = saved.steps;
    original.pRoiX = x.data();
    original.pRoiY = y.data();
    original.pBenchmarkStep = steps.data();
    for (int32_t i = 0; i < 7; ++i) {
        int32_t ex = 0, ey = 0;
        InterpolateGatingRoi(original, f.track().pBenchmarkStep[i], ex, ey);
        EXPECT_EQ(f.track().pRoiX[i], ex) << i;
        EXPECT_EQ(f.track().pRoiY[i], ey) << i;
    }
    EXPECT_EQ(f.track().pRoiX[1], 6);  // step 2 of 0..3: two thirds from 4 to 7
}

TEST(GatingFiles, RefusedRoiFilesLeaveTheTrackAndSayWhy) {
    Files f;
    const TrackCopy before(f.track());
    // Two points at the first and last of the 12 steps, the shortest list that spans the whole
    // scan.
    const int32_t xs[2] = {1, 2}, ys[2] = {3, 4}, steps[2] = {0, 11};
    // Writes a curve file with a chosen description line. Without the third column the file has no
    // steps, and positions without steps cannot be placed on the track.
    const auto write = [&](const std::string& name, const char* comment, bool third) {
        const std::string path = f.scan.dir.file(name);
        WriteCurveFile(path.c_str(), 1, 2, nullptr, xs, ys, third ? steps : nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, comment, 1);
        return path;
    };
    // Each file breaks one condition: the image size, the shape number, the step column, the
    // description, or the existence of the file. The writes happen while this table is being
    // built, before the first load.
    const std::pair<std::string, const char*> cases[] = {
        {write("size.csv", "GatingROI 8x8 IN 64x32 EVERY 45 DEG SHAPE 0 NrGate 4 ", true),
         "Inconsistent: different file size.\n"},
        {write("shape.csv", "GatingROI 8x8 IN 64x64 EVERY 45 DEG SHAPE 2 NrGate 4 ", true),
         "Invalid ROI shape.\n"},
        {write("two.csv", "GatingROI 8x8 IN 64x64 EVERY 45 DEG SHAPE 0 NrGate 4 ", false),
         "Failed to reaf ROI file: possibly invalid.\n"},
        {write("short.csv", "GatingROI ", true), "Failed to reaf ROI file: possibly invalid.\n"},
        {f.scan.dir.file("gone.csv"),
         "Given file not found: " /* path */},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        ScriptedUser user;
        user.AnswerOpenFile(QString::fromStdString(path)).AnswerMessageBox(IDOK);
        Click(f, 1244);
        // Two dialogs are expected, the chooser and then the refusal.
        ASSERT_EQ(user.shown().size(), 2u);
        const QString prefix = QString::fromStdString(
            "Failed to load ROI's from  ROI file:\n   " + path + ". \nPossible reason: \n");
        // Compared by its beginning, because the reason for a missing file continues after the
        // fixed words.
        EXPECT_TRUE(user.shown()[1].text.startsWith(prefix + expected)) << user.shown()[1].text.toStdString();
        EXPECT_EQ(user.shown()[1].caption, "Attention!");
        // The track is unchanged after a refusal, so a file must be checked completely before the
        // first value is stored.
        EXPECT_EQ(TrackCopy(f.track()), before);
    }
    // The older spacing form is read like the degrees it stands for.
    std::string reason;
    EXPECT_TRUE(f.panel->ReadRoiDescFile(
        write("pi.csv", "GatingROI 8x8 IN 64x64 EVERY 1 OVER 4 PI SHAPE 1 NrGate 4 ", true),
        reason));
    EXPECT_EQ(f.track().iRoiShape, 1);
    // The file has two points and the track five benchmarks. The last benchmark is at step 11,
    // where the file's second point gives x = 2 without interpolation.
    EXPECT_EQ(f.track().pRoiX[4], 2);

    // The file loaded a moment ago; with the panel in state 0 the same file is refused before its
    // contents matter.
    f.panel->SetState(0);
    EXPECT_FALSE(f.panel->ReadRoiDescFile(f.scan.dir.file("pi.csv"), reason));
    EXPECT_EQ(reason, "Not loaded properly.\n");
}

// Reads one preference with Python's own ini parser, which checks that the file is valid for other
// readers too. That parser strips blanks around a value, so a trailing blank in the file is not
// seen, and print adds the newline found in the expected strings.
std::string IniValue(const std::string& file, const char* key) {
    return RunPython(R"(
import sys, configparser
c = configparser.ConfigParser()
c.optionxform = str
c.read(sys.argv[1])
print(c['Preferences'][sys.argv[2]])
)",
                     {file, key});
}

TEST(GatingFiles, KeepAndSaveSettingsBackUpThePreviousDefaults) {
    Files f;
    const std::string backup = f.doc.strSystemFolder + "/TQ_ImagebasedSort_bkup.ini";
    // The stored defaults get four gates and the panel three, so the backup and the new defaults
    // can be told apart by this number.
    f.doc.nGatingGates = 4;
    EqualGateDivisions(4, f.doc.fGatingGateDivision);
    // With null divisions the panel spaces the gates equally, which is where 0.0 33.3 66.7 in the
    // message comes from.
    f.panel->SetGateDivisions(3, nullptr);
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDOK);
        Click(f, 1084);
        ASSERT_EQ(user.shown().size(), 1u);
        const QString text = user.shown()[0].text;
        // The ROI is 32 x 24 pixels, so 1.6 mm x 1.2 mm means 0.05 mm per pixel; the settings
        // store millimetres, the track pixels.
        EXPECT_TRUE(text.startsWith("Current settings will be saved as default (registry). \n\n"
                                    "ROI definition:\n    Shape: Rectangle.\n"
                                    "    Size: 1.6mm x 1.2mm.\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("    Number of gates: 3.\n    Gate division: 0.0 33.3 66.7 "));
        EXPECT_TRUE(text.endsWith(QString::fromStdString(
            "\n\nPrevious default settings will be kept in " + backup +
            ". \nIf needed, you can load this saved settings back (available in advanced mode)."
            "\n\nContinue to save?")))
            << text.toStdString();
        // The low four bits of a message box type select its buttons; masking them leaves out the
        // icon and other flags.
        EXPECT_EQ(user.shown()[0].type & 0xF, static_cast<uint32_t>(MB_OKCANCEL));
    }
    // The old value 4 is in the backup and the new value 3 in the registry and the document. The
    // backup has to be written before the defaults are replaced, or both would hold 3.
    EXPECT_EQ(IniValue(backup, "Gating Number Of Gates"), "4\n");
    EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Gating Number Of Gates", -1), 3);
    EXPECT_EQ(f.doc.nGatingGates, 3);

    f.panel->SetGateDivisions(2, nullptr);
    const std::string mine = f.scan.dir.file("mine.ini");
    {
        ScriptedUser user;
        // Two answers in the order of the questions: the confirmation, then the file name.
        user.AnswerMessageBox(IDOK).AnswerSaveFile(QString::fromStdString(mine));
        Click(f, 1255);
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_TRUE(user.shown()[0].text.contains(QString::fromStdString(
            "As usual:   previous default settings will be backuped in\n        " + backup +
            ".\n\nCurrent settings --- \nROI definition:\n")));
        EXPECT_EQ(user.shown()[1].caption, "Save as default, and also in an ini file");
        EXPECT_EQ(user.shown()[1].text,
                  QString::fromStdString(f.doc.strSystemFolder + "/TQ_Imagebased_usr.ini"));
        EXPECT_EQ(user.shown()[1].details, QStringList{"Ini file (*.ini)"});
    }
    // There is a single backup file. The second save overwrote it with the defaults it replaced,
    // 3, and the earlier 4 is no longer kept.
    EXPECT_EQ(IniValue(backup, "Gating Number Of Gates"), "3\n");
    EXPECT_EQ(IniValue(mine, "Gating Number Of Gates"), "2\n");
    EXPECT_EQ(IniValue(mine, "Gating Gate Division"), "0.000000 50.000000\n");
    EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Gating Number Of Gates", -1), 2);

    // Declined: nothing written.
    f.panel->SetGateDivisions(5, nullptr);
    ScriptedUser user;
    user.AnswerMessageBox(IDCANCEL);
    Click(f, 1084);
    EXPECT_EQ(IniValue(backup, "Gating Number Of Gates"), "3\n");
    EXPECT_EQ(f.doc.nGatingGates, 2);
}

// A settings file equal to the fixture's current settings but for the given lines.
std::string SettingsFile(const Files& f, const std::string& name,
                         const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> values = {
        {"Gating ROI Shape", "0"},
        {"Gating ROI Interval Level", "2"},
        {"Gating ROI Width In Millimeter", "1.600000"},
        {"Gating ROI Height In Millimeter", "1.200000"},
        {"Gating Number Of Gates", "4"},
        {"Gating Gate Division", "0.000000 25.000000 50.000000 75.000000 "},
        {"Gating Curve Show Rotation Step", "1"},
        {"Gating Curve Lock Range", "1"},
        {"Gating Curve Show Gate Statistics", "1"},
    };
    for (const auto& [key, value] : changes) {
        // This marker removes the key from the file, which is different from giving it an empty
        // value.
        if (value == "<missing>")
            values.erase(key);
        else
            values[key] = value;
    }
    const std::string path = f.scan.dir.file(name);
    std::ofstream out(path);
    out << "[Preferences]\n";
    for (const auto& [key, value] : values) out << key << "=" << value << "\n";
    return path;
}

TEST(GatingFiles, LoadedSettingsAreCheckedThenApplied) {
    Files f;
    CGatingDlg& p = *f.panel;
    // The base settings file has 1 for its three display options, so the panel must have them on
    // as well; otherwise the first file would not count as identical.
    p.SetDisplayChecks(1, 1, 1);
    {
        const std::string same = SettingsFile(f, "same.ini", {});
        ScriptedUser user;
        user.AnswerOpenFile(QString::fromStdString(same)).AnswerMessageBox(IDOK);
        Click(f, 1257);
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_EQ(user.shown()[0].caption, "Load settings from an ini file");
        EXPECT_EQ(user.shown()[0].text, QString::fromStdString(f.doc.strSystemFolder));
        EXPECT_TRUE(user.shown()[1].text.endsWith(
            "\n\nThe settings in the specified ini file are identical to current settings. "
            "Ignore."));
        // With nothing to apply there is nothing to decline, so the box offers OK alone.
        EXPECT_EQ(user.shown()[1].type & 0xF, static_cast<uint32_t>(MB_OK));
    }
    const TrackCopy before(f.track());
    {
        const std::string missing =
            SettingsFile(f, "missing.ini", {{"Gating Number Of Gates", "<missing>"},
                                            {"Gating Curve Lock Range", "0"}});
        ScriptedUser user;
        user.AnswerOpenFile(QString::fromStdString(missing)).AnswerMessageBox(IDOK);
        Click(f, 1257);
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_EQ(user.shown()[1].text,
                  "Failed loading. Possible error:\nInvalid entry value:  Gating Number Of "
                  "Gates \n");
        // The refused file also turned the range lock off. That the lock is still on shows that
        // nothing is applied when another entry is invalid.
        EXPECT_EQ(p.bLockRange, 1);
    }
    std::string reason;
    // Loads directly, without the file chooser. With an answer of 0 no reply is queued, for files
    // that are refused before the user is asked; otherwise the answer goes to the confirmation.
    const auto load = [&](const std::string& name,
                          const std::map<std::string, std::string>& changes,
                          int answer /* 0: refused before the confirmation */) {
        ScriptedUser user;
        if (answer != 0) user.AnswerMessageBox(answer);
        return p.LoadSettingsFromIni(SettingsFile(f, name, changes), reason);
    };
    // Fewer divisions than gates: equal gates.
    ASSERT_TRUE(load("few.ini", {{"Gating Number Of Gates", "5"}, {"Gating Gate Division", "0 9"}},
                     IDOK));
    // Two divisions cannot describe five gates, so they are dropped and the gates are spaced 100 /
    // 5 = 20 percent apart.
    EXPECT_EQ(p.pGateDivision, (std::vector<float>{0, 20, 40, 60, 80}));
    // Equal neighbours pass the file's check, the gates refuse them, the rest is applied.
    ASSERT_TRUE(load("equal.ini",
                     {{"Gating Gate Division", "0 25 25 75"}, {"Gating Curve Lock Range", "0"}},
                     IDOK));
    // The load returned true although the gates stayed at the five of the previous file. Success
    // here means that the settings were processed, not that each one was taken.
    EXPECT_EQ(p.nGates, 5);
    EXPECT_EQ(p.bLockRange, 0);
    EXPECT_FALSE(f.Control<QCheckBox>(1252)->isChecked());
    ASSERT_TRUE(load("quarters.ini", {}, IDOK));
    EXPECT_EQ(p.pGateDivision, (std::vector<float>{0, 25, 50, 75}));
    // This differs from the quarters above in its first division alone, 5 instead of 0: the
    // divisions have to start at 0.
    EXPECT_FALSE(load("five.ini", {{"Gating Gate Division", "5 25 50 75"}}, 0));
    EXPECT_EQ(reason, "Inconsistent get number and available gate divisions. \n");
    // Declined: nothing applied, no reason.
    EXPECT_FALSE(load("declined.ini", {{"Gating ROI Shape", "1"}}, IDCANCEL));
    // An empty reason together with false marks the user's own Cancel, so a caller can stay silent
    // instead of reporting an error.
    EXPECT_EQ(reason, "");
    EXPECT_EQ(f.track().iRoiShape, 0);
    EXPECT_EQ(TrackCopy(f.track()), before);

    // A new size keeps the centre, at the same level and at one that lays the track out anew.
    const auto centre = [&](int32_t i) {
        return std::pair{f.track().pRoiX[i] + f.track().nRoiWidth / 2,
                         f.track().pRoiY[i] + f.track().nRoiHeight / 2};
    };
    // The first centre is 4 + 16 = 20 and 30 + 12 = 42.
    const auto first = centre(0), last = centre(4);
    ASSERT_TRUE(load("bigger.ini",
                     {{"Gating ROI Width In Millimeter", "2.4"},
                      {"Gating ROI Height In Millimeter", "2.0"}},
                     IDOK));
    // 2.4 mm at 0.05 mm per pixel is 48 pixels. Keeping the first centre at 20 puts its left edge
    // at 20 - 24 = -4, so a stored position may lie outside the image.
    EXPECT_EQ(f.track().nRoiWidth, 48);
    EXPECT_EQ(f.track().nRoiHeight, 40);
    EXPECT_EQ(centre(0), first);
    EXPECT_EQ(centre(4), last);
    ASSERT_TRUE(load("denser.ini",
                     {{"Gating ROI Interval Level", "1"},
                      {"Gating ROI Width In Millimeter", "1.6"},
                      {"Gating ROI Height In Millimeter", "1.2"}},
                     IDOK));
    // The denser level lays out seven benchmarks, so the last position moves from index 4 to index
    // 6 while its centre stays.
    EXPECT_EQ(f.track().nBenchmarks, 7);
    EXPECT_EQ(f.track().iIntervalLevel, 1);
    EXPECT_EQ(f.track().nRoiWidth, 32);
    EXPECT_EQ(centre(0), first);
    EXPECT_EQ(centre(6), last);

    // While a command runs, a load does nothing: no chooser, no box.
    p.bBusy = 1;
    ScriptedUser idle;
    Click(f, 1257);
    p.OnLoadSettings();
    EXPECT_TRUE(idle.shown().empty());
    // Cleared again so that the panel is idle when the fixture is taken down.
    p.bBusy = 0;
}

TEST(GatingFiles, CurveExportNamesCommentsAndColumns) {
    Files f;
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDOK);
        // Calls the handler directly while no curve has been computed. The command must answer
        // with a message and not go on to a file chooser.
        f.Control<QComboBox>(1237)->setCurrentIndex(0);
        f.panel->OnSaveCurve();
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].text, "No curve is available.");
    }
    // Computes the curves that the export needs; the state is asserted because an empty export
    // would make the later comparisons meaningless.
    Click(f, 1229);
    ASSERT_EQ(f.panel->iCurveState, 3);
    // Chooses the raw curve with its baseline, which decides the suggested file name, the dialog
    // caption and the columns written.
    f.Control<QComboBox>(1237)->setCurrentIndex(1);
    const std::string path = f.scan.dir.file("base.csv");
    {
        ScriptedUser user;
        user.AnswerSaveFile(QString::fromStdString(path));
        Click(f, 1245);
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].text, QString::fromStdString(f.prefix() + "_RawBaseIntensity.csv"));
        EXPECT_EQ(user.shown()[0].caption,
                  "Save raw intensity curve with baseline  in a text/curve file (*.csv)");
        EXPECT_EQ(user.shown()[0].details, QStringList{"Text/curve file (*.csv)"});
    }
    const CGatingDlg& p = *f.panel;
    // The panel keeps the raw curve and the flattened one. The second column is their difference,
    // the baseline that flattening took away, so a point with raw 120 and flat 20 would be written
    // as 120.0 100.0.
    std::string expected;
    for (size_t i = 0; i < p.pRawCurve.size(); ++i)
        expected += FormatC("%.1f %.1f ", static_cast<double>(p.pRawCurve[i]),
                            static_cast<double>(p.pRawCurve[i] - p.pFlatCurve[i]));
    // Formats the values as the expected string does, with one decimal and a blank after each, so
    // the two texts can be compared whole.
    const std::string out = RunPython(R"(
import sys, numpy as np
print(open(sys.argv[1]).read().splitlines()[1])
data = np.genfromtxt(sys.argv[1], delimiter=',', skip_header=4)
print(' '.join('%.1f' % v for v in data[:, 1:].flatten()) + ' ')
)",
                                      {path});
    EXPECT_EQ(out, "#Comments,raw intensity curve with baseline \n" + expected + "\n");
    EXPECT_EQ(p.pRawCurve.size(), 24u);
}

TEST(GatingFiles, OutputFolderDefaultsChoiceAndRevert) {
    Files f;
    CGatingDlg& p = *f.panel;
    const std::string data = f.scan.fixture.folder;
    std::string folder, parent, reason;
    // Indexed by ROI type: 0 adds lung, 1 adds heart, and type 2 has no suffix.
    const char* endings[3] = {"/sorted/Image-based-lung", "/sorted/Image-based-heart",
                              "/sorted/Image-based"};
    for (int type = 0; type < 3; ++type) {
        p.iRoiType = type;
        ASSERT_TRUE(p.GetOutputFolder(folder, parent, reason, false, false));
        EXPECT_EQ(folder, data + endings[type]);
    }
    p.iRoiType = 0;
    const std::string elsewhere = f.scan.dir.file("elsewhere");
    // The folder has to exist already, as it stands for one the user picks in a chooser.
    fs::create_directories(elsewhere);
    {
        ScriptedUser user;
        // The answers follow the dialogs: agree to change, pick the folder, acknowledge the
        // result.
        user.AnswerMessageBox(IDOK)
            .AnswerFolder(QString::fromStdString(elsewhere))
            .AnswerMessageBox(IDOK);
        Click(f, 1260);
        ASSERT_EQ(user.shown().size(), 3u);
        EXPECT_EQ(user.shown()[0].text.toStdString(),
                  "Current output folder is the default folder: \n " + data +
                      "/sorted/Image-based-lung  \nContinue to specify a differernt folder?");
        EXPECT_EQ(user.shown()[1].caption, "Select a directory to keep sorted datasets");
        EXPECT_EQ(user.shown()[2].text.toStdString(),
                  "\nOutput folder is now changed to: \n" + elsewhere);
    }
    // Showing the box has created the parent folder but not the default folder itself, so a user
    // who chooses another place is not left with an empty one.
    EXPECT_TRUE(fs::is_directory(data + "/sorted"));
    EXPECT_FALSE(fs::exists(data + "/sorted/Image-based-lung"));
    // Starts with the opposite of the expected answer, so the check fails if the call does not set
    // it.
    bool isDefault = true;
    ASSERT_TRUE(p.GetOutputFolder(folder, parent, reason, true, true, &isDefault));
    EXPECT_EQ(folder, elsewhere);
    EXPECT_FALSE(isDefault);
    {
        ScriptedUser user;
        // Once a folder has been chosen, the same button first offers the way back to the default,
        // and Yes accepts it.
        user.AnswerMessageBox(IDYES);
        Click(f, 1260);
        EXPECT_TRUE(user.shown()[0].text.startsWith(
            QString::fromStdString("Current output folder is specified: \n " + elsewhere +
                                   "\nDo you want to revert to default folder?")));
    }
    EXPECT_EQ(p.strOutputFolder, "");
    // Set again directly to show that a change of ROI type also drops the chosen folder, since the
    // default depends on the type.
    p.strOutputFolder = elsewhere;
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDOK);
        ASSERT_TRUE(p.SetRoiType(2, true, true));
    }
    EXPECT_EQ(p.strOutputFolder, "");

    // A "sorted" that cannot be made: the reason, then straight to the choice.
    fs::remove_all(data + "/sorted");
    { std::ofstream(data + "/sorted") << "x"; }
    // A plain file now has the name "sorted", so creating a directory there fails. The inner
    // braces closed that file before this call.
    EXPECT_FALSE(p.GetOutputFolder(folder, parent, reason, true, false));
    EXPECT_EQ(reason, "Failed to create output sub-folder: \n    " + data + "/sorted  ");
    ScriptedUser user;
    // An empty answer stands for a chooser closed without a choice; no further dialog follows it.
    user.AnswerFolder({});
    Click(f, 1260);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].kind, ScriptedUser::Kind::Folder);
    // The chooser starts in the data folder, since no usable output folder exists to start from.
    EXPECT_EQ(user.shown()[0].text.toStdString(), data);
}

}  // namespace
