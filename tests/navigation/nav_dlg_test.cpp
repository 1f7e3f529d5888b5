// The "Image control" panel over a real document: the colour scale's notices and prompt, the
// scheme list, the position columns for 2D series and volumes, quick navigation and the
// navigation image's rows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <memory>

#include "core/window_messages.h"
#include "display/CColorScale.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "navigation/CNavDlg.h"
#include "platform/dialog_codes.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tests/navigation/volume_in_memory.h"
#include "tools/dataset_fixture.h"

namespace {

// Drives the image control panel over a real document by slider moves, registered messages and
// direct calls to its handlers. A test first calls LoadVolume for a 23-slice volume in memory or
// Open2D for a series written to disk, or sets just the document fields it needs. The outcome is
// read from the document's position and colour fields, from the panel's widgets and from the marks
// on the navigation image. Where a dialog will open, a ScriptedUser must hold the answers before
// the panel is called.
class NavDlgTest : public ::testing::Test {
protected:
    static constexpr int kW = 37, kH = 29, kS = 23;

    void SetUp() override {
        for (int i = 0; i < 3; ++i) frame.view.windows[static_cast<ImageWindowId>(i)] = &windows[i];
        frame.view.windows[ImageWindowId::TwoD] = &twoD;
        frame.navigationPanel = &panel;
        doc.SetFrame(&frame);
    }

    // The panel is destroyed before the frame, so the frame's pointer to it is cleared while both
    // still exist.
    void TearDown() override { frame.navigationPanel = nullptr; }

    // A volume in memory as the loader leaves it, the view's windows sized for its planes.
    void LoadVolume() {
        tq::test::LoadVolumeInMemory(doc, windows, kW, kH, kS);
        // Numbering from 0 in steps of 1 makes a slice's index equal to its sequence number, which
        // the volume tests rely on when they compare rows, slices and button texts.
        doc.dsInfo.iFirstSeq = 0;
        doc.dsInfo.iSeqStep = 1;
        doc.dsInfo.iTotalSeq = kS;
        panel.UpdateNavImage();
    }

    // A 2D series of `count` bitmaps numbered from `first`, opened for 2D viewing.
    void Open2D(int first, int count) {
        DatasetFixture f;
        f.folder = folder.path().string();
        f.width = 16;
        f.height = 12;
        for (int i = first; i < first + count; ++i) f.indices.push_back(i);
        const std::vector<std::string> paths = WriteDataset(f);
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after Open2D still run and may fail as well.
        ASSERT_EQ(doc.LoadDataset(paths[0], -1, 0, 4, 0, 0), 0);
        ASSERT_EQ(doc.iViewMode, kView2D);
        panel.UpdateNavImage();
    }

    // QSlider reports a change only when the value differs, so moving to the position already held
    // would not reach the panel.
    void MoveSlider(int axis, int position) { panel.sliders[axis]->setValue(position); }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    CImageWinEx windows[3];
    CImageWinEx twoD;
    CTarvelDoc doc;
    // Declared last because it is given the addresses of the document and the frame, which have to
    // outlive it.
    CNavDlg panel{&doc, &frame};
};

TEST_F(NavDlgTest, UpdateColorscaleTakesTheGammaOnlyInItsRange) {
    LoadVolume();
    const int scheme = 20;
    // The first parameter packs (scheme + 2) * 1000 + low, the second gamma * 65536 + high. Here
    // 22010 gives scheme 20 and low 10, and the second gives gamma 50 and high 128.
    SendRegisteredMessage(&panel, msgUpdateColorscale, (scheme + 2) * 1000 + 10, 50 * 65536 + 128);
    EXPECT_EQ(doc.iColorScheme, scheme);
    EXPECT_EQ(doc.iSchemeLow, 10);
    EXPECT_EQ(doc.iSchemeHigh, 128);
    EXPECT_EQ(doc.iGammaPercent, 50);
    SendRegisteredMessage(&panel, msgUpdateColorscale, (scheme + 2) * 1000 + 20, 30 * 65536 + 140);
    EXPECT_EQ(doc.iGammaPercent, 30);
    // A gamma of 100 is refused on its own: the high value 128 from the same message is still
    // taken, while gamma stays at 30 from the message before.
    SendRegisteredMessage(&panel, msgUpdateColorscale, (scheme + 2) * 1000 + 20, 100 * 65536 + 128);
    EXPECT_EQ(doc.iSchemeHigh, 128);
    EXPECT_EQ(doc.iGammaPercent, 30);
}

TEST_F(NavDlgTest, ContrastPromptAsksAgainUntilTheRangeIsValid) {
    LoadVolume();
    ScriptedUser user;
    // A range of 100 to 100 is empty, so the prompt must open a second time. The document starts
    // at 30 to 90 below, so the final 0 to 255 can only come from the second answer.
    user.AnswerPrompt({IDOK, {QString("100"), QString("100")}, {}})
        .AnswerPrompt({IDOK, {QString("0"), QString("255")}, {}});
    doc.iSchemeLow = 30;
    doc.iSchemeHigh = 90;
    SendRegisteredMessage(&panel, msgChangeColorscale, 1, 0);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].caption, "Adjust manually the display contrast");
    EXPECT_EQ(user.shown()[0].text, "Contrast is defined by [low, high] (value: 0...255)");
    EXPECT_EQ(doc.iSchemeLow, 0);
    EXPECT_EQ(doc.iSchemeHigh, 255);
    EXPECT_EQ(user.pending(), 0u);
}

TEST_F(NavDlgTest, OriginalResetsTheRangeGreyKeepsIt) {
    LoadVolume();
    // The message sets scheme 0 with the range 40 to 200, which differs at both ends from the full
    // range. That lets the test tell a kept range from a reset one.
    SendRegisteredMessage(&panel, msgUpdateColorscale, (0 + 2) * 1000 + 40, 200);
    ASSERT_EQ(doc.iSchemeLow, 40);
    panel.schemeList->setCurrentIndex(1);  // "Grey"
    panel.OnSchemeChange();
    EXPECT_EQ(doc.iSchemeLow, 40);
    EXPECT_EQ(doc.iSchemeHigh, 200);
    panel.schemeList->setCurrentIndex(0);  // "Original"
    panel.OnSchemeChange();
    EXPECT_EQ(doc.iSchemeLow, 0);
    EXPECT_EQ(doc.iSchemeHigh, 255);
}

TEST_F(NavDlgTest, TwoDSeriesSpansItsNumbersWithTheLastAtTheTop) {
    Open2D(5, 100);
    EXPECT_EQ(panel.sliders[CNavDlg::kZ]->minimum(), 5);
    EXPECT_EQ(panel.sliders[CNavDlg::kZ]->maximum(), 104);
    EXPECT_TRUE(panel.sliders[CNavDlg::kX]->isHidden());
    EXPECT_TRUE(panel.sliders[CNavDlg::kT]->isHidden());
    // The slider runs against the numbering: position p shows image 5 + 104 - p, so 5 gives 104
    // and 60 gives 49.
    MoveSlider(CNavDlg::kZ, 5);
    EXPECT_EQ(doc.iCurImage, 104);
    MoveSlider(CNavDlg::kZ, 60);
    EXPECT_EQ(doc.iCurImage, 49);
    // The navigation image's band spans the found numbers (images and SPR rows of one size).
    panel.navImage->dib.Create({12, 105}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    // With equal pixel sizes a row of the navigation image is one image number. Its 105 rows stand
    // for 0 to 104, and the band covers rows 5 to 104.
    panel.navImage->fPixelSize[0] = panel.navImage->fPixelSize[1] = doc.fImagePixelSizeX;
    panel.UpdateNavImage();
    ASSERT_NE(panel.navImage->pMarkedRegion, nullptr);
    EXPECT_EQ(panel.navImage->pMarkedRegion[1], 5);
    EXPECT_EQ(panel.navImage->pMarkedRegion[3], 104);
    EXPECT_EQ(panel.navImage->iMarkedMode, 1);
}

TEST_F(NavDlgTest, CreateButtonFromTwentyOneCrossSections) {
    for (int files : {20, 21}) {
        doc.bShowShadowImage = 1;
        doc.dsInfo.iType = DatasetKind::CrossSections;
        doc.dsInfo.iTotalSeq = files;
        doc.iViewMode = kView2D;
        panel.SetPosition(1, 0, 0, 0, -1, 0);
        // The panel is never shown here, so isVisible() would be false for both counts;
        // isVisibleTo() asks whether the button would appear along with the panel.
        EXPECT_EQ(panel.createSprButton->isVisibleTo(&panel), files == 21) << files;
    }
}

TEST_F(NavDlgTest, VolumeSlidersNavigateAndSpringBackWhileBusy) {
    LoadVolume();
    EXPECT_EQ(panel.sliders[CNavDlg::kZ]->maximum(), kS - 1);
    EXPECT_EQ(panel.sliders[CNavDlg::kX]->maximum(), kW - 1);
    EXPECT_TRUE(panel.sliders[CNavDlg::kT]->isHidden());  // one bin
    // Sliders run against the axes here too: slice = 22 - position, so 2 gives slice 20, and
    // column = 36 - position, so 30 gives column 6.
    MoveSlider(CNavDlg::kZ, 2);
    EXPECT_EQ(doc.iCurZ, kS - 3);
    MoveSlider(CNavDlg::kX, 30);
    EXPECT_EQ(doc.iCurX, kW - 31);

    panel.SetBusy(1);
    // A busy panel must refuse the move on both sides: the document stays at slice 20 and the
    // slider returns to 2, so the two still agree.
    MoveSlider(CNavDlg::kZ, 10);
    EXPECT_EQ(doc.iCurZ, kS - 3);
    EXPECT_EQ(panel.sliders[CNavDlg::kZ]->value(), 2);
    panel.SetBusy(0);
}

TEST_F(NavDlgTest, QuickNavigationKeepsCoordinatesOutsideTheVolume) {
    LoadVolume();
    doc.NavigateTo(5, 6, 7, 1, 255, 0);
    ScriptedUser user;
    // Columns run from 0 to 36, so 37 is just outside. Each coordinate is judged alone: x stays at
    // 5 while y and z take 9 and 11.
    user.AnswerPrompt({IDOK, {QString::number(kW), QString("9"), QString("11")}, {}});
    panel.QuickNavigate(1);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Quick navigation to a specific point");
    EXPECT_EQ(doc.iCurX, 5);
    EXPECT_EQ(doc.iCurY, 9);
    EXPECT_EQ(doc.iCurZ, 11);
}

TEST_F(NavDlgTest, InvalidGateIsReportedWithTheFrameCount) {
    Open2D(0, 3);
    doc.nImageBins = 4;
    ScriptedUser user;
    // Four bins allow gates 0 to 3. Gate 7 voids the whole entry, so the 1 typed beside it is not
    // taken either and the image stays 0.
    user.AnswerPrompt({IDOK, {QString("1"), QString("7")}, {}}).AnswerMessageBox(IDOK);
    panel.QuickNavigate(4);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_TRUE(user.shown()[1].text.endsWith("Should be within range [0, 4).\nIgnore editing. "))
        << user.shown()[1].text.toStdString();
    EXPECT_EQ(doc.iCurImage, 0);
}

TEST_F(NavDlgTest, NavigationImageBandAndRowsNavigate) {
    LoadVolume();
    // An SPR of 24 columns and 23 rows at the volume's pixel size: row r is slice r.
    panel.navImage->dib.Create({24, kS}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    panel.navImage->fPixelSize[0] = panel.navImage->fPixelSize[1] = 10.0f;
    doc.bShowShadowImage = 1;
    panel.UpdateNavImage();
    ASSERT_NE(panel.navImage->pMarkedRegion, nullptr);
    EXPECT_EQ(panel.navImage->pMarkedRegion[1], 0);
    // For a volume the band's lower edge is the slice count, 23, one past the last slice, whereas
    // the 2D series above ends at its last number.
    EXPECT_EQ(panel.navImage->pMarkedRegion[3], kS);
    SendRegisteredMessage(&panel, msgUpdateImageView, 12, 0);
    EXPECT_EQ(doc.iCurZ, 12);
    EXPECT_EQ(panel.navImage->ptCross[1], 12);

    // VOI viewing: the VOI starts at slice 4.
    doc.iViewMode = kView3DVoi;
    // Ten slices from slice 4 reach slice 13, so row 9 falls inside the VOI.
    doc.voiOrigin[2] = 4;
    doc.nVoiSlicesTotal = 10;
    SendRegisteredMessage(&panel, msgUpdateImageView, 9, 0);
    // Row 9 is slice 5 of the VOI: the Z button names the file, sequence number 9.
    EXPECT_EQ(panel.axisButtons[CNavDlg::kZ]->text(), "9");
}

}  // namespace

namespace {

TEST_F(NavDlgTest, RangeIsRefusedForAnEightBitVolumeInMemory) {
    LoadVolume();
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    panel.OnRange();
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text,
              "3D data is loaded(8-bit) in memory with a pre-defined range: no modification "
              "possible.");
    EXPECT_EQ(user.shown()[0].caption, "Attention!");
}

TEST_F(NavDlgTest, CreateSprReportsAMissingFileAndTheFailure) {
    doc.strFilePath = folder.file("gone0001.bmp");
    ScriptedUser user;
    // One answer for each box in turn: the explanation, the missing file, then the failure. The
    // file name points into the temporary folder, where nothing was written.
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
    panel.OnCreateSpr();
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_TRUE(user.shown()[0].text.startsWith(
        "This function will create a SPR file for navigation purpose. \nA MIP image"));
    EXPECT_EQ(user.shown()[1].text.toStdString(), "Failed to find given file: " + doc.strFilePath);
    EXPECT_EQ(user.shown()[2].text.toStdString(),
              "Failed to create SPR file for " + doc.strFilePath);
    // Cancel ends the command at once.
    ScriptedUser cancelling;
    cancelling.AnswerMessageBox(IDCANCEL);
    panel.OnCreateSpr();
    EXPECT_EQ(cancelling.shown().size(), 1u);
}

}  // namespace
