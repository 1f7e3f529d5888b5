// The "Profile" bar's panel: the frame's profile answers come from it, its global scale, its
// layout, and saving the profile as CSV or bitmap through the save chooser.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "formats/curve_file.h"
#include "shell/CProfileDlg.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

// A profile of 10 points rising from 0 to 90 in the first curve.
void FillProfile(CCurveSet& set) {
    // Only the y values are written. The save test reads x = 9 back for the last point, so x is
    // the point's index here.
    CCurve& profile = set.curves[0];
    profile.Allocate(10, 1);
    for (int i = 0; i < 10; ++i) profile.y[i] = 10.0f * i;
    set.bDirty = 1;
}

TEST(ProfilePanel, TheFramesProfileAnswersComeFromItsPanel) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    CProfileDlg& panel = frame.ProfilePanel();
    // The pointers must be equal: the frame hands out the panel's own curve set, not a copy, so
    // what is written through one is seen through the other.
    ASSERT_EQ(frame.ProfileCurveSet(), &panel.CurveWin().curveSet);
    EXPECT_EQ(frame.ProfileCurveSet()->curves.size(), 9u);
    EXPECT_EQ(panel.CurveWin().strNoCurve,
              "Profile/line not available\nDraw with right mouse button\n");
    EXPECT_EQ(std::vector<int32_t>(panel.CurveWin().margins, panel.CurveWin().margins + 4),
              (std::vector<int32_t>{60, 6, 6, 16}));
    EXPECT_EQ(frame.ProfileRangeOption(), 1);
    // click() goes through the button's signal, so this also checks that the box is connected. The
    // option runs opposite to the box: 1 while unchecked, 0 once checked.
    panel.GlobalScaleCheck().click();
    EXPECT_EQ(frame.ProfileRangeOption(), 0);
    frame.SetProfileLengthText("Length: 12 pixels");
    EXPECT_EQ(panel.Info().text(), "Length: 12 pixels");
}

TEST(ProfilePanel, GlobalScaleTakesTheCurvesRangeWhenTheStoredOneIsDegenerate) {
    CProfileDlg panel(nullptr);
    CCurveSet& set = panel.CurveWin().curveSet;
    FillProfile(set);
    panel.GlobalScaleCheck().setChecked(true);
    // setChecked() emits no clicked signal, so the handler is called by hand.
    panel.OnGlobalScale();
    float r[4] = {};
    // The fixed range is switched off first so that GetRange measures the curves, which gives a
    // value to compare the stored range with.
    set.bFixed = 0;
    set.GetRange(&r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(std::vector<float>(set.fFixedRange, set.fFixedRange + 4),
              std::vector<float>(r, r + 4));
    // Elements 2 and 3 are the y limits. The data rise from 0 to 90, so a span of 1 or less would
    // mean that the degenerate range was kept.
    EXPECT_GT(set.fFixedRange[3] - set.fFixedRange[2], 1.0f);

    panel.GlobalScaleCheck().setChecked(false);
    panel.OnGlobalScale();
    EXPECT_EQ(set.bFixed, 0);
    EXPECT_EQ(set.bDirty, 1);
}

TEST(ProfilePanel, LayoutFollowsThePanelAndIgnoresHugeSizes) {
    CProfileDlg panel(nullptr);
    panel.resize(356, 206);
    // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is read
    // only after show().
    panel.show();
    const QRect curves = panel.CurveWin().geometry();
    EXPECT_EQ(panel.GlobalScaleCheck().geometry().left(), 5);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the outer edge:
    // 206 - 5 = 201. The right edges below are treated the same way.
    EXPECT_EQ(panel.GlobalScaleCheck().geometry().bottom() + 1, 201);
    EXPECT_EQ(panel.SaveButton().geometry().right() + 1, 351);
    EXPECT_EQ(panel.SaveButton().geometry().top(), panel.GlobalScaleCheck().geometry().top());
    EXPECT_EQ(curves.left(), 5);
    EXPECT_EQ(curves.right() + 1, 351);
    EXPECT_EQ(curves.top(), panel.Info().geometry().bottom() + 1 + 8);
    EXPECT_EQ(curves.bottom() + 1, panel.GlobalScaleCheck().geometry().top() - 5);
    panel.Layout(40000, 206);
    EXPECT_EQ(panel.CurveWin().geometry(), curves);
}

TEST(ProfilePanel, SaveProposesTheDatasetNameAndWritesCsvOrBitmap) {
    TempDir dir;
    FrameFixture f;
    CMainFrame& frame = f.Make();
    CProfileDlg& panel = frame.ProfilePanel();
    panel.resize(356, 206);
    FillProfile(panel.CurveWin().curveSet);
    // The proposal is made from these two fields: "scan_0001.tif" loses 4 digits and the
    // extension, then gets "_profile.csv" in the same folder.
    f.doc.strFilePath = dir.file("scan_0001.tif");
    f.doc.nIndexLength = 4;

    ScriptedUser user;
    // ".bmpx" only begins like a bitmap's extension, so this save must give a text file, which the
    // curve reader then proves.
    user.AnswerSaveFile(QString::fromStdString(dir.file("x.bmpx")));
    panel.OnSave();
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].kind, ScriptedUser::Kind::SaveFile);
    EXPECT_EQ(user.shown()[0].caption,
              "Save the curve in text format (*.csv) or BMP format (*.bmp)");
    EXPECT_EQ(user.shown()[0].text.toStdString(), dir.file("scan__profile.csv"));
    int rows = 0, curves = 0;
    // The first read passes null arrays and takes only the counts. The row count is asserted
    // before the second read because the buffers hold exactly 10 points.
    ASSERT_EQ(
        ReadCurveFileF(dir.file("x.bmpx").c_str(), &rows, &curves, 0, nullptr, nullptr, nullptr),
        1);
    ASSERT_EQ(rows, 10);
    float x[10] = {}, y[10] = {};
    ASSERT_EQ(ReadCurveFile(dir.file("x.bmpx").c_str(), 0, 10, x, y, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(x[9], 9.0f);
    EXPECT_EQ(y[9], 90.0f);

    // The upper-case extension still selects the bitmap, and the picture has the size of the curve
    // window.
    user.AnswerSaveFile(QString::fromStdString(dir.file("x.BMP")));
    panel.OnSave();
    const QImage picture(QString::fromStdString(dir.file("x.BMP")));
    EXPECT_EQ(picture.size(), panel.CurveWin().size());
}

TEST(ProfilePanel, AFailedSaveSaysSoNamingTheFile) {
    CProfileDlg panel(nullptr);
    panel.resize(356, 206);
    FillProfile(panel.CurveWin().curveSet);
    // No ordinary file can be created in /proc, even by root, so both the text and the bitmap
    // writer fail here.
    for (const char* path : {"/proc/profile.csv", "/proc/profile.bmp"}) {
        // A new scripted person for each path starts the list of shown boxes at zero, so two means
        // one chooser and one error box.
        ScriptedUser user;
        user.AnswerSaveFile(path).AnswerMessageBox(IDOK);
        panel.OnSave();
        ASSERT_EQ(user.shown().size(), 2u) << path;
        EXPECT_EQ(user.shown()[1].caption, "Error!");
        EXPECT_EQ(user.shown()[1].text,
                  QStringLiteral("Failed to save the profile in %1").arg(path));
    }
}

TEST(ProfilePanel, CancelShortPathsAndBareFoldersSaveNothing) {
    TempDir dir;
    CProfileDlg panel(nullptr);
    FillProfile(panel.CurveWin().curveSet);
    ScriptedUser user;
    // An empty answer is a cancelled chooser.
    user.AnswerSaveFile("");
    panel.OnSave();
    // A folder without a file name asks again; a path under 5 characters ends it.
    user.AnswerSaveFile(QString::fromStdString(dir.path().string() + "/")).AnswerSaveFile("a.cs");
    panel.OnSave();
    // One chooser from the cancelled save and two from the second: the bare folder, then "a.cs",
    // which has four characters.
    EXPECT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace tq::test
