// The 3-ball calibration command through the real frame, its prompts and boxes answered by the
// scripted person, over a 3-ball scan written to a temporary folder.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>

#include <filesystem>

#include "core/settings.h"
#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "scantools/engine/ball_position_file.h"
#include "scantools/engine/ball_size.h"
#include "shell/CMainFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/ball_scan_fixture.h"
#include "tools/dataset_fixture.h"

namespace {

using Prompt = ScriptedUser::PromptAnswer;

// Section of the position file that Key reads. The centres themselves stand in the same file under
// "Ball positions".
constexpr char kCalibration[] = "Calibration parameters";

// The phantom prompt with the ball diameter typed in and the options given.
Prompt Phantom(const char* diameter, bool keep = false, bool noRange = false,
               bool fromCurrent = false) {
    // Only the diameter is typed. The three distances get no value and keep what the prompt
    // proposes, which is why the first test finds 18651.2, 19514.1 and 24186.2 stored beside its
    // 120.
    Prompt answer;
    answer.values[0] = diameter;
    answer.checks = {keep, noRange, fromCurrent, std::nullopt};
    return answer;
}

class BallCalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Phantom values that one test keeps as default would be proposed to the next, so the
        // stored ones are dropped first. The prompt then starts from the built-in values, such as
        // the 1000.0 microns the first test expects.
        WriteRegString("Tarvel", "Ball positions", nullptr, nullptr);
    }

    // Writes the scan and loads its first projection. Tests whose log or position file must be
    // changed before the loading do these steps themselves. The fixture comes by value because its
    // folder is filled in here, and scan keeps the completed copy for ExpectAllEntries.
    void Open(BallScanFixture fixture = {}) {
        fixture.folder = folder.path().string();
        scan = fixture;
        written = WriteBallScan(fixture);
        // Takes whatever the loading may show, so that shown() of the test's own user begins with
        // the command.
        ScriptedUser quiet;
        ASSERT_EQ(doc.LoadDataset(written.paths[0], -1, 0, 4, 0, 1), 0);
        file = folder.file(fixture.prefix + "_BallPos.txt");
    }

    std::string Key(const char* key) {
        return ReadIniText(file.c_str(), kCalibration, key, 255);
    }
    std::string Text(ScriptedUser& user, size_t i) {
        // A box that did not come gives an empty text, so the check on it fails with a message and
        // nothing is read past the end of shown().
        return i < user.shown().size() ? user.shown()[i].text.toStdString() : "";
    }
    // Reads back the entry of each projection and compares it with the centres the fixture wrote.
    // The six values are x and y in turn for the three balls, and a quarter of a pixel is allowed.
    // A clockwise scan is read with direction -1, since its sequence is reversed. An entry that
    // cannot be parsed ends the check at that projection.
    void ExpectAllEntries() {
        for (int p = 0; p < scan.count; ++p) {
            BallCentres c;
            ASSERT_TRUE(ParseBallEntry(ReadBallEntry(file, p, scan.clockwise ? -1 : 1, scan.count),
                                       c))
                << p;
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(c.v[i], written.centres[p][i], 0.25f) << p;
        }
    }

    // Members are destroyed in reverse order: the frame goes before the document it points to, and
    // the folder outlasts both.
    tq::test::TempDir folder;
    CTarvelDoc doc;
    CMainFrame frame{&doc};
    BallScanFixture scan;
    BallScanWritten written;
    std::string file;
};

TEST_F(BallCalibrationTest, MainRoadWritesTheFileTheDefaultsAndTheModelKeys) {
    Open();
    // The frame's waits become empty calls and cost the test no time.
    frame.SetSleep([](int) {});
    // The command has to stop a running animation, so one must run first. Without it the check for
    // a timer of 0 further down would prove nothing.
    frame.StartAnimation();
    ASSERT_NE(frame.AnimationTimer(), 0);
    // Answers are used up in the order given, and shown() holds boxes and prompts together in that
    // same order. Index 0 is therefore the reminder, 1 the phantom prompt and 5 the prompt for the
    // model's values. One box more or less would shift the rest, so the count is asserted before
    // the texts.
    ScriptedUser user;
    user.AnswerMessageBox(IDOK)                         // the system ini reminder
        .AnswerPrompt(Phantom("120", true))              // keep as default
        .AnswerMessageBox(IDOK)                          // saved
        .AnswerMessageBox(IDNO)                          // renew every 5 projections
        .AnswerMessageBox(IDOK)                          // the result
        .AnswerPrompt({IDOK, {"263", "80"}, {}});        // the model's values
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(user.shown().size(), 6u);
    EXPECT_EQ(user.shown()[0].caption, "Attention");
    EXPECT_NE(Text(user, 0).find("\nPlease copy Korvane5120.ini into file folder: \n   " +
                                 folder.path().string()),
              std::string::npos);
    EXPECT_EQ(user.shown()[1].caption, "Automatic searching of the 3 balls");
    EXPECT_EQ(Text(user, 1), "Ball diameter, distances among the 3 balls are required.");
    EXPECT_EQ(user.shown()[1].details,
              (QStringList{"Ball diameter(1000.0 microns): ",
                           "Distance between #1(bottom) and #2(mid)(18651.2 microns): ",
                           "Distance between #2(mid) and #3(top) (19514.1 microns): ",
                           "Distance between #1(bottom) and #3(top) (24186.2 microns): "}));
    EXPECT_EQ(Text(user, 2), "Phantom info is saved as default.");
    char stored[255];
    ReadRegString("Tarvel", "Ball positions", "Ball parameters", "", stored, 254);
    // The distances 1-2, 2-3 and 1-3 come first and the diameter last. They are floats printed
    // with six decimals, so 18651.2 appears as 18651.199219, the nearest float.
    EXPECT_STREQ(stored, "18651.199219, 19514.099609, 24186.199219, 120.000000");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with these words. What follows the bracket are measured coordinates, which are not
    // compared here.
    EXPECT_EQ(Text(user, 3).rfind("3 balls are found at at view 0: \n       (", 0), 0u);
    EXPECT_NE(Text(user, 3).find("\n\nAuto range is ON. Do you want to renew range only after a "
                                 "failure? (Otherwise it will be optimized every 5 projections.) "),
              std::string::npos);
    EXPECT_NE(Text(user, 4).find("The ball positions have been found for all projections. "
                                 "\nCoordinates are saved in *_BallPos.txt"),
              std::string::npos);
    EXPECT_EQ(user.shown()[5].caption, "Extra info: needed if one wants to change system setup (0)");
    EXPECT_EQ(frame.AnimationTimer(), 0) << "the animation stops before the search";
    ExpectAllEntries();
    EXPECT_EQ(Key("Number of views"), "36");
    EXPECT_EQ(Key("Ball diameter in microns"), "120.000000");
    EXPECT_EQ(Key("Scanner"), "Korvane5120");
    // The 263 and 80 typed into the last prompt. The diameter above comes from the phantom prompt,
    // so the file gathers values from both.
    EXPECT_EQ(Key("Spec to Src distance"), "263.000000");
    EXPECT_EQ(Key("Max image size"), "80.000000");
    EXPECT_EQ(Key("Object to Source (mm)"), "100.000000");

    // A second run proposes the phantom values of the file.
    ScriptedUser again;
    // The reminder appears again on the second run. Cancel at the phantom prompt then ends the
    // command, which leaves two entries in shown().
    again.AnswerMessageBox(IDOK).AnswerPrompt({IDCANCEL, {}, {}});
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(again.shown().size(), 2u);
    EXPECT_EQ(again.shown()[1].details.front(), "Ball diameter(120.0 microns): ");
}

TEST_F(BallCalibrationTest, FailureDialogueOtherPixelLimits) {
    BallScanFixture fixture;
    // This model brings neither the reminder about the system ini nor the prompt for the model's
    // values, so the script can begin with the phantom prompt.
    fixture.scanner = "Korvane-1172 micro-CT";
    Open(fixture);
    // 1000 um at 10 um: r = 51, far too large for these balls.
    const BallSize size = ComputeBallSize(1000, 10, fixture.width, 100);
    ASSERT_EQ(size.radius, 51);
    // Yes at the failure box leads to the prompt for the pixel limits, while No asks for rough
    // positions, as in the next test. The values 0 and -3 are both out of range: the first becomes
    // 1, the second 5 * 1 = 5. The search then fails again with the new limits, and Cancel ends
    // the command.
    ScriptedUser user;
    user.AnswerPrompt(Phantom("1000"))
        .AnswerMessageBox(IDYES)
        .AnswerPrompt({IDOK, {"0", "-3"}, {}})
        .AnswerMessageBox(IDCANCEL);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(user.shown().size(), 4u);
    const std::string failure = Text(user, 1);
    EXPECT_EQ(user.shown()[1].caption, "Attention!");
    EXPECT_EQ(failure.rfind("\nThe searching procedure has found 0 balls instead of 3. "
                            "\nBalls found at:    .",
                            0),
              0u)
        << failure;
    EXPECT_NE(failure.find("The automatic range is set on (initial and then in case of "
                           "failure).\nThe valid number of pixels per ball is set at [" +
                           std::to_string(size.minPixels) + ", " +
                           std::to_string(size.maxPixels) +
                           "]. This is based on the ball diameter (1000.00 microns)"),
              std::string::npos)
        << failure;
    EXPECT_NE(failure.find("\nOr specify the rough positions of the 3 balls in proj 0."),
              std::string::npos);
    EXPECT_EQ(user.shown()[2].caption, "User input");
    EXPECT_EQ(Text(user, 2), "Current criteria, valid number pixels per ball: [" +
                                 std::to_string(size.minPixels) + ", " +
                                 std::to_string(size.maxPixels) + "]");
    // Minimum below 1 becomes 1, a maximum below it five times the minimum.
    EXPECT_NE(Text(user, 3).find("is set at [1, 5]."), std::string::npos) << Text(user, 3);
    // The command was cancelled before any projection had been accepted, so no position file may
    // be left behind.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(BallCalibrationTest, RoughPositionsTopBallFirstLeadToTheManualRoad) {
    BallScanFixture fixture;
    fixture.scanner = "Korvane-1172 micro-CT";
    fixture.count = 12;
    Open(fixture);
    doc.SetDisplayRange(0, 60000, 1);  // the background shows grey: no ball stands out
    const auto& c = written.centres[0];
    // Gives the centre of one ball as the text "x y" in whole pixels. Cutting off the fraction
    // makes the position rough, so the search still has to find the exact centre to pass
    // ExpectAllEntries.
    auto at = [&](int b) {
        return QString("%1 %2").arg(int(c[2 * b])).arg(int(c[2 * b + 1]));
    };
    // The bottom field gets the ball with index 2 and the top field the one with index 0, the
    // reverse of the order in written.centres. The entries in the file must nevertheless come out
    // in the order of written.centres.
    ScriptedUser user;
    user.AnswerPrompt(Phantom("120"))
        .AnswerMessageBox(IDNO)
        .AnswerPrompt({IDOK, {at(2), at(1), at(0)}, {}})
        .AnswerMessageBox(IDYES)  // optimise every 5 projections
        .AnswerMessageBox(IDOK);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(user.shown().size(), 5u);
    EXPECT_EQ(user.shown()[2].caption, "User input: rough ball positions in projection 0");
    EXPECT_EQ(Text(user, 2), "Tip: start another copy of Tarvel, scroll to proj 0, move cursor "
                             "into balls and read its coordinates.");
    EXPECT_EQ(user.shown()[2].details,
              (QStringList{"Bottom ball position(x,y): 0 0 ", "Central ball position(x,y): 0 0 ",
                           "Top ball position(x,y): 0 0 "}));
    // The manual road puts the question the other way round. Yes here means every 5 projections,
    // whereas in the main road No means that, so the two answers must not be swapped between the
    // tests.
    EXPECT_NE(Text(user, 3).find("\n\nAuto range is ON. Do you want to optimize the range every 5 "
                                 "projections? (Otherwise it will be optimized only after a "
                                 "failure.) "),
              std::string::npos);
    EXPECT_NE(Text(user, 4).find("The ball positions have been found for all projections. "
                                 "\nCoordinates are saved in *_BallPos.txt"),
              std::string::npos)
        << Text(user, 4);
    // The histogram file is named after the view and the x coordinate of each ball, cut to whole
    // pixels in the same way as the positions typed in. The order is again that of
    // written.centres, although the fields were filled in reverse.
    char name[64];
    std::snprintf(name, sizeof name, "balls_view0_%d_%d_%d_Hist.csv", int(c[0]), int(c[2]),
                  int(c[4]));
    EXPECT_TRUE(std::filesystem::exists(folder.file(name))) << name;
    ExpectAllEntries();
    EXPECT_EQ(Key("Scanner"), "");
}

TEST_F(BallCalibrationTest, AFailedTestRetriesFromTheFileAtOffsetsZeroMinusOnePlusOne) {
    BallScanFixture fixture;
    fixture.scanner = "Korvane-1172 micro-CT";
    fixture.count = 12;
    Open(fixture);
    doc.SetDisplayRange(0, 60000, 1);
    // Projection 0 holds a failure text, -1 is none: the entry of projection 1 is taken, and its
    // second attempt renews the range around those centres.
    WriteIniString(file.c_str(), "Ball positions", "View 0  ",
                   "Failed at view 0: 1 balls found at   1.000 2.000    ");
    // The centres are the true ones of projection 1, written in the file's own format for three
    // balls. They lie near enough to those of projection 0 to serve as its starting positions.
    const float* next = written.centres[1].data();
    WriteIniString(file.c_str(), "Ball positions", "View 1  ", BallEntryText(next, 3).c_str());
    ScriptedUser user;
    user.AnswerPrompt(Phantom("120")).AnswerMessageBox(IDCANCEL);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    // The question about view 0 follows the phantom prompt directly. A failure box between them
    // would mean that the entry from the file had not helped.
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(Text(user, 1).rfind("3 balls are found at at view 0: \n", 0), 0u) << Text(user, 1);
}

TEST_F(BallCalibrationTest, RoughPositionsThatAreNoNumbersScanTheWholeProjection) {
    BallScanFixture fixture;
    fixture.scanner = "Korvane-1172 micro-CT";
    fixture.count = 4;
    Open(fixture);
    doc.SetDisplayRange(0, 60000, 1);
    // "x" holds no number, so each position is read as 0 0. The three zeros in the name of the
    // histogram file below show this.
    ScriptedUser user;
    user.AnswerPrompt(Phantom("120"))
        .AnswerMessageBox(IDNO)
        .AnswerPrompt({IDOK, {"x", "x", "x"}, {}})
        .AnswerMessageBox(IDCANCEL);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(user.shown().size(), 4u);
    // The range was renewed around (0, 0), where only background lies, which turns it white;
    // the test then scanned the whole projection and the manual road shows what it found.
    EXPECT_TRUE(std::filesystem::exists(folder.file("balls_view0_0_0_0_Hist.csv")));
    const std::string question = Text(user, 3);
    EXPECT_EQ(question.rfind("3 balls are found at at view 0: \n       (", 0), 0u) << question;
    // The question must list the centres that the scan found, not the (0, 0) read from the prompt.
    EXPECT_EQ(question.find("(0.000, 0.000)"), std::string::npos) << question;
}

TEST_F(BallCalibrationTest, StartFromCurrentProjectionContinuesTheFile) {
    BallScanFixture fixture;
    fixture.scanner = "Korvane-1172 micro-CT";
    fixture.count = 900;
    fixture.width = 64;
    fixture.height = 96;
    fixture.orbitRadiusPx = 12;
    // Open would load projection 0 and leave no time to prepare the position file. Here the file
    // must already hold its first entries, and the document must stand at projection 300.
    fixture.folder = folder.path().string();
    scan = fixture;
    written = WriteBallScan(fixture);
    file = folder.file("balls_BallPos.txt");
    WriteIniInt(file.c_str(), kCalibration, "Starting view", 0);
    // Entries 0 to 299 imitate an earlier run that stopped just before the projection loaded
    // below. They hold the true centres, so the final check can cover old and new entries alike.
    for (int p = 0; p < 300; ++p)
        WriteIniString(file.c_str(), "Ball positions", BallViewKey(p).c_str(),
                       BallEntryText(written.centres[p].data(), 3).c_str());
    {
        ScriptedUser quiet;
        ASSERT_EQ(doc.LoadDataset(written.paths[300], -1, 0, 4, 0, 1), 0);
    }
    ASSERT_EQ(doc.iCurImage, 300);
    ScriptedUser user;
    // The last flag ticks the option to start from the current projection. The first question must
    // therefore name view 300, not view 0.
    user.AnswerPrompt(Phantom("120", false, false, true))
        .AnswerMessageBox(IDNO)
        .AnswerMessageBox(IDOK);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(Text(user, 1).rfind("3 balls are found at at view 300: ", 0), 0u);
    EXPECT_NE(Text(user, 2).find("The ball positions have been found for all projections."),
              std::string::npos)
        << Text(user, 2);
    // The start stays at 0 and the count is 300 + 600 = 900: the continued run describes the whole
    // file, not just the part it added.
    EXPECT_EQ(Key("Starting view"), "0");
    EXPECT_EQ(Key("Number of views"), "900");
    ExpectAllEntries();
}

TEST_F(BallCalibrationTest, SpiralRangeAndPixelSizeNote) {
    BallScanFixture fixture;
    fixture.scanner = "Korvane-1172 micro-CT";
    fixture.count = 6;
    fixture.tableFeedUm = 25;
    fixture.clockwise = true;
    fixture.folder = folder.path().string();
    scan = fixture;
    written = WriteBallScan(fixture);
    // The file headers say 10 um, so 10.5 in the log makes the two disagree and brings up the
    // note. It is written before the dataset is loaded, which is why Open is not used here.
    WriteIniFloat(written.logPath.c_str(), "Acquisition", "Scaled Image Pixel Size (um)", 10.5f,
                  6);
    {
        ScriptedUser quiet;
        ASSERT_EQ(doc.LoadDataset(written.paths[0], -1, 0, 4, 0, 1), 0);
    }
    ScriptedUser user;
    // OK accepts the pixel size of the log. The range typed next ends at 99, past the last
    // projection, 5, and the command still goes on to the phantom prompt, where Cancel ends it.
    user.AnswerMessageBox(IDOK)
        .AnswerPrompt({IDOK, {"2", "99"}, {}})
        .AnswerPrompt({IDCANCEL, {}, {}});
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(Text(user, 0),
              "Pixel size found in file header (10.000um) is different than that in the log file "
              "(10.500um).\nThe pixel size found in log file (10.500um) will be used "
              "effectively.\nIs this the intention?");
    EXPECT_EQ(Text(user, 1), "Spiral scan. Specify proj range where all 3 balls are visible.");
    EXPECT_EQ(user.shown()[1].details,
              (QStringList{"First projection(0): ", "Last projection (5) "}));
    EXPECT_EQ(user.shown()[2].caption,
              "Automatic searching of the 3 balls(spiral scan)(Clockwise rotation: reverse "
              "sequences)");
    EXPECT_TRUE(user.shown()[2].details.back().contains("(24186.2 microns)"));
}

TEST_F(BallCalibrationTest, AnInterruptedRunAdvisesAndModelKeysComeFromTheSystemIni) {
    BallScanFixture fixture;
    fixture.scanner = "Korvane5230 micro-CT";
    fixture.count = 12;
    Open(fixture);
    const std::string ini = folder.file("Korvane5230.ini");
    // The system ini lies in the folder of the scan and bears the name of the scanner model. The
    // 9.5 is written under one key here and comes out under another, "Pixels at Min. Magnification
    // (um)", in the position file.
    WriteIniFloat(ini.c_str(), "System", "Image Pixel Size (um)", 9.5f, 1);
    WriteIniFloat(ini.c_str(), "System", "Maximum Source to Object (mm)", 90, 1);
    // Projection 6 shows no ball.
    std::vector<uint16_t> blank(size_t(fixture.width) * fixture.height, 50000);
    // The image is replaced after the dataset was opened, so this works only because the search
    // reads projection 6 from the disk when it gets there. An even grey of 50000 leaves nothing
    // that could pass for a ball.
    WriteFixtureImage(written.paths[6], FixtureFormat::Tif16, blank.data(), fixture.width,
                      fixture.height, 10, 0, 0);
    ScriptedUser user;
    user.AnswerPrompt(Phantom("120")).AnswerMessageBox(IDNO).AnswerMessageBox(IDOK);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(user.shown().size(), 3u);
    const std::string result = Text(user, 2);
    EXPECT_EQ(result.rfind("Failed at view 6: 0 balls found at Warning: Only 6 of 12 projections "
                           "are processed correctly. \nCoordinates (partial) are saved in "
                           "*_BallPos.txt\n\nIf this interruption is not due to user cancel, you "
                           "can try the following: \n\n--- Automatic ranging was ON (Every 5 "
                           "views). \n     You may try again, but allow to adjust only after "
                           "fauilure. \n     Or, you may quit, stay at this projection,",
                           0),
              0u)
        << result;
    // Views count from 0, so a failure at view 6 leaves the six good ones 0 to 5. The model keys
    // below are written for such a partial run too.
    EXPECT_EQ(Key("Number of views"), "6");
    EXPECT_EQ(Key("Scanner"), "Korvane5230");
    EXPECT_EQ(Key("Pixels at Min. Magnification (um)"), "9.500000");
    EXPECT_EQ(Key("Maximum Source to Object (mm)"), "90.000000");
}

TEST_F(BallCalibrationTest, Korvane6310AsksCcdOrFlatPanel) {
    BallScanFixture fixture;
    fixture.scanner = "Korvane6310 micro-CT";
    fixture.count = 6;
    Open(fixture);
    // One value stands in the section "System" and one in "CCD". The first run must take neither,
    // because its last question is answered with Cancel; the second must take both.
    WriteIniFloat(folder.file("Korvane6310.ini").c_str(), "System",
                  "Object to source distance(mm)", 150, 1);
    WriteIniFloat(folder.file("Korvane6310.ini").c_str(), "CCD", "max.distance from source", 400,
                  1);
    ScriptedUser user;
    user.AnswerPrompt(Phantom("120"))
        .AnswerMessageBox(IDNO)
        .AnswerMessageBox(IDOK)
        .AnswerMessageBox(IDCANCEL);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(user.shown().size(), 4u);
    EXPECT_EQ(Text(user, 3),
              "Could not figure out if the ball-scan is done with CCD or flat-panel. \nPlease "
              "confirm: is with CCD? \n(If you answer cancel: no further information will be "
              "retrieved from system ini file.) \n");
    EXPECT_EQ(Key("Scanner"), "Korvane6310");
    // This distance is in the file even after Cancel, so it does not depend on the values put into
    // the system ini above.
    EXPECT_EQ(Key("Camera to Source (mm)"), "200.000000");
    EXPECT_EQ(Key("Maximum Source to Camera (mm)"), "");

    // With "Type Of Scan" in the log the ini's CCD values are taken without asking.
    WriteIniString(written.logPath.c_str(), "Acquisition", "Type Of Scan", "CCD based");
    // Three answers suffice now, since the question about the camera falls away. The dataset is
    // not loaded again, so the command must read the changed log when it runs.
    ScriptedUser second;
    second.AnswerPrompt(Phantom("120")).AnswerMessageBox(IDNO).AnswerMessageBox(IDOK);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    EXPECT_EQ(Key("Maximum Source to Camera (mm)"), "400.000000");
    EXPECT_EQ(Key("Maximum Source to Object (mm)"), "150.000000");
    EXPECT_EQ(Key("Camera Type Flat-Panel Or CCD"), "2");
}

TEST_F(BallCalibrationTest, Korvane5110AsksAgainAfterFarValues) {
    BallScanFixture fixture;
    fixture.scanner = "Korvane5110 micro-CT";
    fixture.count = 6;
    Open(fixture);
    // With the automatic range off, the question after view 0 only asks whether to continue, and
    // Yes goes on. The first prompt for the model's values gets 50 where about 264 is expected,
    // which brings the warning and the same prompt again. The camera step is not typed in either
    // time.
    ScriptedUser user;
    user.AnswerPrompt(Phantom("120", false, true))  // no automatic range
        .AnswerMessageBox(IDYES)                    // continue
        .AnswerMessageBox(IDOK)
        .AnswerPrompt({IDOK, {"50", "27"}, {}})
        .AnswerMessageBox(IDOK)
        .AnswerPrompt({IDOK, {"264", "27"}, {}});
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION));
    ASSERT_EQ(user.shown().size(), 6u);
    EXPECT_NE(Text(user, 1).find("\nContinue to retrieve for all 6 projections starting from prj "
                                 "0?"),
              std::string::npos);
    EXPECT_EQ(user.shown()[3].details,
              (QStringList{"Spec to Src distance(~264mm)", "Max image size(~27mm)",
                           " Camera Movement Step(~65.0mm)"}));
    EXPECT_EQ(Text(user, 3), "Info can be found in registry or on setup window (0)");
    EXPECT_EQ(Text(user, 4),
              "The given values seem to be far from the expected values.\nPlease check again.");
    // The value from the second prompt is stored, not the refused 50. The step keeps the 65.0
    // proposed in its label, as no answer was given for it.
    EXPECT_EQ(Key("Spec to Src distance"), "264.000000");
    EXPECT_EQ(Key("Camera Movement Step (mm)"), "65.000000");
}

TEST_F(BallCalibrationTest, TheAdvancedMenuComesWithEngineeringMode) {
    // Reads the menu bar anew at every call, because switching the mode adds and removes a menu
    // while the test runs.
    auto titles = [this] {
        QStringList list;
        for (QAction* a : frame.menuBar()->actions()) list << a->text();
        return list;
    };
    ScriptedUser user;
    // The three answers belong to the three switches of the mode: on, off, and a cancelled attempt
    // to switch on again.
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK).AnswerMessageBox(IDCANCEL);
    EXPECT_FALSE(titles().contains("Advanced"));
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ENGINEERING_MODE));
    EXPECT_EQ(titles(), (QStringList{"&Actions", "&View", "Advanced", "&Options"}));
    EXPECT_EQ(Text(user, 0), "Engineering mode is being switched ON\nTo switch it off, press CTL "
                             "SHIFT ALT E again");
    QAction* item = frame.CommandAction(CMainFrame::ID_BALL_CALIBRATION);
    EXPECT_EQ(item->text(), "Calibration (3-ball)  Pre-processing ");
    EXPECT_EQ(item->statusTip(), "Extract ball positions for calibration procedure");
    // No dataset is open in this test, so the command refuses without a box. It uses up none of
    // the answers, which the mode switches below still need.
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_BALL_CALIBRATION)) << "nothing shown";
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ENGINEERING_MODE));
    EXPECT_FALSE(titles().contains("Advanced"));
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ENGINEERING_MODE));  // Cancel: stays off
    EXPECT_FALSE(titles().contains("Advanced"));
    EXPECT_EQ(doc.bEngineeringMode, 0);
}

}  // namespace
