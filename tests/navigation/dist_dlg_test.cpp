// The "3D dist" panel over a real document: the list and its highlight, going to a point, deleting
// one, and the point list file through the panel's Save and Load buttons.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "formats/curve_file.h"
#include "navigation/C3DDistDlg.h"
#include "platform/dialog_codes.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tests/navigation/volume_in_memory.h"

namespace {

// Runs the distance panel and the document it edits together, with scripted answers in place of a
// user. SetUp links the recording frame to the windows, the panel and the document, then puts a
// 37x29x23 volume in memory. The tests fill doc.distPoints, call the panel or click its buttons,
// and compare the document's points and position with the panel's highlight and list rows. Dialog
// answers are queued before the call that opens the dialogs.
class DistDlgTest : public ::testing::Test {
protected:
    static constexpr int kW = 37, kH = 29, kS = 23;

    void SetUp() override {
        for (int i = 0; i < 3; ++i) frame.view.windows[static_cast<ImageWindowId>(i)] = &windows[i];
        frame.distancePanel = &panel;
        doc.SetFrame(&frame);
        tq::test::LoadVolumeInMemory(doc, windows, kW, kH, kS);
        // A point's z is a sequence number, not a slice: counted from 39990 in steps of 1, z =
        // 40010 is slice 20.
        doc.iSeqFirst = 39990;
        doc.strFilePath = folder.file("scan00039990.tif");
        doc.nIndexLength = 8;
    }

    // The panel is destroyed before the frame, being declared after it, so the frame must not keep
    // its address.
    void TearDown() override { frame.distancePanel = nullptr; }

    QString RowText(int row, int column = 0) const {
        return panel.list->topLevelItem(row)->text(column);
    }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    CImageWinEx windows[3];
    CTarvelDoc doc;
    C3DDistDlg panel{&doc, &frame};
};

TEST_F(DistDlgTest, ThreeHundredPointsAreListedAndTheLastHighlighted) {
    for (int i = 0; i < 300; ++i) doc.distPoints.push_back({i % kW, 3, 40000, 0});
    // Distances are measured from the highlighted point. Point 299 has x = 299 % 37 = 3, so row 0
    // lies 3 pixels away, 30 um at 10 um per pixel.
    panel.UpdatePointList(299);
    ASSERT_EQ(panel.list->topLevelItemCount(), 300);
    EXPECT_EQ(panel.iHighlight, 299);
    EXPECT_EQ(RowText(299).toStdString(), "*300: (3, 3, 40000)");
    EXPECT_EQ(RowText(299, 1).toStdString(), " 0 ");
    EXPECT_EQ(RowText(0).toStdString(), "   1: (0, 3, 40000)");
    EXPECT_EQ(RowText(0, 1).toStdString(), "30.000 um");
}

TEST_F(DistDlgTest, GoingToAPointNavigatesOrBeepsBeforeTheVoi) {
    doc.distPoints = {{4, 5, 39996, 0}, {30, 20, 40010, 0}};
    panel.GoToPoint(1);
    EXPECT_EQ(doc.iCurX, 30);
    EXPECT_EQ(doc.iCurZ, 20);
    EXPECT_EQ(panel.iHighlight, 1);

    doc.iViewMode = kView3DVoi;
    // Column 4 lies before a VOI that starts at column 10: the position stays at point 1, yet the
    // highlight still moves to point 0.
    doc.voiOrigin[0] = 10;
    ScriptedUser user;
    panel.GoToPoint(0);
    EXPECT_EQ(user.beeps(), 1);
    EXPECT_EQ(doc.iCurX, 30);
    EXPECT_EQ(panel.iHighlight, 0);
}

TEST_F(DistDlgTest, DeletingTheHighlightedLastPointHighlightsTheFirst) {
    doc.distPoints = {{4, 5, 39996, 0}, {30, 20, 40010, 0}};
    panel.GoToPoint(1);
    panel.list->setCurrentItem(panel.list->topLevelItem(1));
    // Index 1 no longer exists after the deletion, so the highlight falls to 0 and the view
    // follows it: z 39996 is slice 6.
    panel.OnDblClickList();
    ASSERT_EQ(doc.distPoints.size(), 1u);
    EXPECT_EQ(panel.iHighlight, 0);
    EXPECT_EQ(doc.iCurX, 4);
    EXPECT_EQ(doc.iCurZ, 6);
}

TEST_F(DistDlgTest, SavedPointsComeBackAppendedOrReplacing) {
    doc.distPoints = {{4, 5, 40000, 0}, {30, 20, 40010, 0}};
    panel.GoToPoint(1);
    const std::string path = folder.file("scan_PointList.csv");
    {
        ScriptedUser user;
        user.AnswerSaveFile(QString::fromStdString(path)).AnswerMessageBox(IDOK);
        panel.saveButton->click();
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_EQ(user.shown()[0].text, QString::fromStdString(path));  // the default name
        EXPECT_EQ(user.shown()[1].text,
                  QString::fromStdString("\n2 points is recorded in " + path + "."));
    }
    panel.OnRemoveAll();
    EXPECT_TRUE(doc.distPoints.empty());
    EXPECT_EQ(panel.list->topLevelItemCount(), 0);

    EXPECT_EQ(panel.LoadPointList(1, std::string()), 2);
    EXPECT_EQ(doc.distPoints[0].z, 40000);
    EXPECT_EQ(doc.distPoints[1].x, 30);
    EXPECT_EQ(panel.iHighlight, 0);

    // Yes keeps the points and the highlight; No replaces them.
    panel.GoToPoint(1);
    {
        ScriptedUser user;
        // With points on the list the question opens before the file dialog, and the answers are
        // queued in that order. Two kept and two read points make 4.
        user.AnswerMessageBox(IDYES).AnswerOpenFile(QString::fromStdString(path));
        panel.loadButton->click();
        EXPECT_EQ(user.shown()[0].text,
                  "There are 2 points on the list. Do you want to keep them during loading?");
    }
    EXPECT_EQ(doc.distPoints.size(), 4u);
    EXPECT_EQ(panel.iHighlight, 1);
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDNO).AnswerOpenFile(QString::fromStdString(path));
        panel.loadButton->click();
    }
    EXPECT_EQ(doc.distPoints.size(), 2u);
    EXPECT_EQ(panel.iHighlight, 0);
}

TEST_F(DistDlgTest, RefusedFilesLeaveTheListAsItWas) {
    doc.distPoints = {{4, 5, 40000, 0}};
    const std::string five = folder.file("five.csv");
    const float v[2] = {1, 2};
    // The five v arrays become five columns, one more than a point list has; both ways of reading
    // it must return 0 points.
    ASSERT_TRUE(WriteCurveFileF(five.c_str(), 1, 2, nullptr, v, v, v, v, v, nullptr, nullptr,
                                nullptr, "five", 1, nullptr));
    std::string message;
    EXPECT_EQ(panel.ReadPointListFile(message, five), 0);
    EXPECT_EQ(message, "Invalid point file, number of clolumns: 5 instead of 4.");
    EXPECT_EQ(panel.LoadPointList(1, five), 0);
    EXPECT_EQ(doc.distPoints.size(), 1u);
}

}  // namespace
