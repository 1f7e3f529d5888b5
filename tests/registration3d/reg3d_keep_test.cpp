// The common matrix over a pre-loaded pair, keeping and loading the transform and the VOI.
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <filesystem>

#include "registration3d/engine/co_registration.h"
#include "tests/registration3d/reg3d_fixture.h"
#include "tests/support/run_python.h"

// Covers how the panel stores a registration and brings it back, always on series freshly written
// to a temporary folder. The first case plants a transform in the target's log and lets the common
// matrix set-up find it. The second loads a pair, saves the pose, clears it and reads it back. The
// third does the same with the VOI boxes of the three windows, through a list file and through the
// reference's log. Answers to boxes and file dialogs are queued before the call that shows them.
TEST_F(Reg3DPanelTest, AnEarlierTransformWithOtherFlipsIsTakenOnlyWhenTheFlipsMayChange) {
    const std::string target = Series("tar_rec"), reference = Series("ref_rec");
    RigidTransParams kept;
    kept.shift[0] = 100;  // micrometres
    kept.angle[0] = 5;
    // The log names the reference with another folder, other letter case and slice 3, yet the
    // question below still comes, so a match rests on none of these. The last two arguments are
    // the flips: X on, Y off, against a panel with both off.
    ASSERT_TRUE(WriteCoRegistration(LogOf("tar_rec"), "/elsewhere/REF_rec0003.tif", kept, 1, 0));
    Choose(1, reference);
    Choose(0, target);
    user.AnswerMessageBox(IDNO);
    // Declining the old transform is no failure: set-up still returns 1, with pose and flips left
    // as they were.
    EXPECT_EQ(panel.SetupCommonMatrix(1), 1);
    EXPECT_EQ(user.shown().back().text.toStdString(),
              "Previous registration found in the log file of target volume, \nbut the flip option "
              "does not match current setting!\n  Target image was previously flipped in X. "
              "\nModify the current flip option?");
    EXPECT_FLOAT_EQ(panel.pose.shift[0], 0);
    EXPECT_EQ(panel.bFlipX, 0);
    // The previews: 24 x 24 x 8 at 10 um fits whole, each a zeroed block of its own.
    const Img3DRecord& preview = *panel.pImg3D[0];
    EXPECT_EQ(preview.width, 24);
    EXPECT_EQ(preview.depth, 8);
    EXPECT_FLOAT_EQ(preview.pixelSizeX, 0.01f);
    ASSERT_NE(preview.memoryOutput, nullptr);

    user.AnswerMessageBox(IDYES);
    // The No above left the X flip off, so the mismatch is still there and the second set-up asks
    // again.
    EXPECT_EQ(panel.SetupCommonMatrix(1), 1);
    EXPECT_EQ(panel.bFlipX, 1);
    EXPECT_TRUE(panel.flipX->isChecked());
    EXPECT_NEAR(panel.pose.shift[0], 10, 1e-4);  // 100 um of 0.01 mm pixels
    // Only shifts are converted between micrometres and pixels; angles pass through unchanged.
    EXPECT_FLOAT_EQ(panel.pose.angle[0], 5);
}

TEST_F(Reg3DPanelTest, KeepingWritesEveryTargetLogAndLoadingTakesItBack) {
    LoadPair(Series("tar_rec"), Series("ref_rec"));
    // The pose counts shifts in pixels while the log holds micrometres: at 10 um a shift of 1.5 is
    // written as 15 and -2.25 as -22.5.
    panel.pose.shift[0] = 1.5f;
    panel.pose.shift[2] = -2.25f;
    panel.pose.angle[1] = 7.5f;
    panel.bFlipY = 1;
    std::string message;
    ASSERT_TRUE(panel.SaveRegistration(message, 1, 0, nullptr, 1));
    EXPECT_EQ(message, "Registration parameters are saved in tar_rec.log.\n");
    // An independent parser reads the log, so an error shared by the panel's own writer and reader
    // cannot hide. The nine numbers are three shifts, three angles and three values that stay 1.
    EXPECT_EQ(tq::test::RunPython("import configparser, sys\n"
                                  "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
                                  "c.optionxform = str\n"
                                  "c.read(sys.argv[1])\n"
                                  "s = c['Co-registration']\n"
                                  "v = [float(x) for x in s['Rigid transformation parameters'].split(',')]\n"
                                  "print(' '.join('%.4f' % x for x in v), s['Target image flip in Y'])\n",
                                  {LogOf("tar_rec")}),
              "15.0000 0.0000 -22.5000 0.0000 7.5000 0.0000 1.0000 1.0000 1.0000 1\n");

    // Loading it back: the pose returns and the status says where from.
    panel.pose = RigidTransParams{};
    // The pose was cleared just before, so the values checked below can only come from the log.
    // The Y flip still equals the logged one, and no box answer is queued.
    panel.LoadTransformAndVoi(message, 1, 0, 1);
    EXPECT_EQ(message, "");
    EXPECT_NEAR(panel.pose.shift[0], 1.5f, 1e-5);
    EXPECT_NEAR(panel.pose.shift[2], -2.25f, 1e-5);
    EXPECT_EQ(panel.status->text().toStdString(), "Registration parameters loaded from: tar_rec.log.");

    // Option 2 onto the default log itself: no copy, no copy text.
    user.AnswerSaveFile(QString::fromStdString(LogOf("tar_rec")));
    ASSERT_TRUE(panel.SaveRegistration(message, 2, 0, nullptr, 1));
    // The last thing shown is the save dialog, whose text is the proposed name: the log's own with
    // _Copy added.
    EXPECT_EQ(user.shown().back().text.toStdString(), folder.file("data/tar_rec_Copy.log"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("data/tar_rec_Copy.log")));
    // Option 2 onto another name: a copy of the log.
    user.AnswerSaveFile(QString::fromStdString(folder.file("data/kept.log")));
    ASSERT_TRUE(panel.SaveRegistration(message, 2, 0, nullptr, 1));
    EXPECT_EQ(tq::test::ReadFileBytes(folder.file("data/kept.log")),
              tq::test::ReadFileBytes(LogOf("tar_rec")));

    // A log that cannot be written is a failure, not "saved".
    std::filesystem::remove(LogOf("tar_rec"));
    // A folder under the log's name makes opening it for writing fail, whatever rights the test
    // runs with.
    std::filesystem::create_directory(LogOf("tar_rec"));
    EXPECT_FALSE(panel.SaveRegistration(message, 1, 0, nullptr, 1));
    EXPECT_EQ(message, "Failed to save registration parameters in: " + LogOf("tar_rec") + ".\n");
    EXPECT_EQ(panel.SaveRegistration(message, 0, 0, nullptr, 1), false);
    EXPECT_EQ(message, "Nothing is requested to save.\n");
}

TEST_F(Reg3DPanelTest, TheVoiRoundTripsThroughAVoiListFileAndTheReferenceLog) {
    LoadPair(Series("tar_rec", 24, 12), Series("ref_rec", 20, 10));
    // Preview 24 x 24 x 12; the reference (20 x 20 x 10) sits centred: offsets 2, 2, 1.
    const RECT t{5, 24 - 3 - 9, 5 + 8, 24 - 3}, c{5, 12 - 2 - 6, 5 + 8, 12 - 2}, s{2, t.top, 2 + 6, t.bottom};
    // The three rectangles are faces of one box and must agree. Rows count from the bottom: y
    // starts at 24 - 21 = 3 and z at 12 - 10 = 2, which is also the left edge of the sagittal
    // rectangle.
    auto place = [&] {
        windows[0].roi.rcBound = t;
        windows[1].roi.rcBound = c;
        windows[2].roi.rcBound = s;
    };
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
    };
    for (const std::string& file : {folder.file("data/voi.vlf"), LogOf("ref_rec")}) {
        place();
        std::string message;
        ASSERT_TRUE(panel.SaveVoi(message, file, 0)) << message;
        // Every box is spoilt between saving and loading, so a load that changes nothing cannot
        // pass.
        for (ImageWindowModel& w : windows) w.roi.rcBound = RECT{0, 0, 1, 1};
        ASSERT_TRUE(panel.LoadVoi(message, file, 0)) << message;
        EXPECT_TRUE(same(windows[0].roi.rcBound, t)) << file;
        EXPECT_TRUE(same(windows[1].roi.rcBound, c)) << file;
        EXPECT_TRUE(same(windows[2].roi.rcBound, s)) << file;
    }
    // The list file holds the reference's own voxels: start 3, 1, 1 of 20 x 20 x 10.
    std::string reason;
    VoiDefinition read;
    read.voxelSize[0] = read.voxelSize[1] = read.voxelSize[2] = 10;
    ASSERT_EQ(doc.ParseVoiFromFile(folder.file("data/voi.vlf"), read, reason), 1) << reason;
    // The preview start 5, 3, 2 less the centring offsets 2, 2, 1 gives 3, 1, 1.
    EXPECT_EQ((std::vector<int>{read.start[0], read.start[1], read.start[2]}), (std::vector<int>{3, 1, 1}));
    EXPECT_EQ((std::vector<int>{read.imageSize[0], read.imageSize[1], read.imageSize[2]}),
              (std::vector<int>{20, 20, 10}));

    std::string message;
    EXPECT_FALSE(panel.SaveVoi(message, folder.file("data/voi.txt"), 0));
    EXPECT_EQ(message, "Invalid file to save VOI into: voi.txt. Should be either vlf or log file. \n");
    EXPECT_FALSE(panel.LoadVoi(message, folder.file("data/voi.txt"), 0));
    EXPECT_EQ(message, "Input file voi.txt has unexpected extension.  \nAcceptable extensions are:  vlf and log.");
    panel.bVoiHidden = 1;
    user.AnswerMessageBox(IDOK);
    // With 1 as the last argument the refusal also comes up in a box, hence the queued answer; the
    // calls above pass 0 and queue none.
    EXPECT_FALSE(panel.SaveVoi(message, folder.file("data/voi.vlf"), 1));
    EXPECT_EQ(message, "VOI is not active!\n");
}
