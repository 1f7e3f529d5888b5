// The opening road over datasets written to a temporary folder, against the recording frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/CSimProgDlg.h"
#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

bool Logged(const tq::test::CallLog& log, const std::string& call) {
    return std::find(log.begin(), log.end(), call) != log.end();
}

class LoadDatasetTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.SetFrame(&frame);
        doc.bKeepInMemory = 0;
    }

    std::vector<std::string> WriteSeries(int count, const std::string& prefix = "scan_rec",
                                         int width = 32) {
        DatasetFixture fixture;
        fixture.folder = folder.path().string();
        fixture.prefix = prefix;
        fixture.count = count;
        fixture.width = width;
        fixture.height = 24;
        fixture.scanLog = true;
        fixture.reconstruction = true;
        return WriteDataset(fixture);
    }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
};

TEST_F(LoadDatasetTest, UnknownExtensionTouchesNothing) {
    doc.strFilePath = "/kept/scan0001.bmp";
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDOK);
        EXPECT_EQ(doc.LoadDataset(folder.file("scan0001.xyz"), 0, 0, 4, 0, 1), 100);
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Error!");
        EXPECT_EQ(user.shown()[0].text.toStdString(),
                  "File " + folder.file("scan0001.xyz") +
                      " has unknown file extension. \nValid file extensions are bmp, tif, jpg, "
                      "png, dcm and "
                      "f4f(with limited support).");
        EXPECT_EQ(user.beeps(), 1);
    }
    ScriptedUser quiet;
    EXPECT_EQ(doc.LoadDataset(folder.file("scan0001.xyz"), 0, 0, 4, 0, 0), 1);
    EXPECT_EQ(quiet.beeps(), 1);
    EXPECT_EQ(doc.strFilePath, "/kept/scan0001.bmp");
    EXPECT_TRUE(frame.log.empty());
}

TEST_F(LoadDatasetTest, TwoDShowsTheOpenedFileNotTheFirst) {
    const auto paths = WriteSeries(8, "scan");
    ScriptedUser user;
    EXPECT_EQ(doc.LoadDataset(paths[7], -1, 0, 4, 0, 1), 0);
    EXPECT_EQ(doc.iViewMode, kView2D);
    EXPECT_EQ(doc.iCurImage, 7);
    EXPECT_TRUE(Logged(frame.log, "SetFrameTitle(Tarvel - scan0007.bmp)"));
    EXPECT_EQ(doc.bBusy.load(), 0);
}

TEST_F(LoadDatasetTest, ThreeDSuccessTitlesStatusAndCentre) {
    const auto paths = WriteSeries(8);
    ScriptedUser user;
    EXPECT_EQ(doc.LoadDataset(paths[2], 1, 0, 4, 0, 1), 0);
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_TRUE(Logged(frame.log, "SetFrameTitle(Tarvel - scan_rec)"));
    EXPECT_TRUE(Logged(frame.log, "SetPaneText(1, 3D(disk), 0)"));
    EXPECT_TRUE(Logged(frame.log, "UpdateImageView(15, 11, 3)"));
    // The central 80 % of the transaxial image: margins of 3 and 2 pixels.
    const RECT box = windows.windows[0].roi.rcBound;
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 29);
    EXPECT_EQ(box.bottom, 22);
}

TEST_F(LoadDatasetTest, FailureShowsOneBoxAndClears) {
    const auto paths = WriteSeries(4);
    std::filesystem::resize_file(paths[1], 20);  // header cut short
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.LoadDataset(paths[1], -1, 0, 4, 0, 1), 100);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Error!");
    EXPECT_EQ(doc.iViewMode, kViewNothing);
    EXPECT_TRUE(doc.strFilePath.empty());
    EXPECT_TRUE(Logged(frame.log, "SetFrameTitle(Tarvel - Untitled)"));

    ScriptedUser quiet;
    EXPECT_EQ(doc.LoadDataset(paths[1], -1, 0, 4, 0, 0), 1);
}

TEST_F(LoadDatasetTest, IntegrityCheckNamesTheMismatch) {
    auto paths = WriteSeries(20);
    // Slice 5 of another width.
    DatasetFixture odd;
    odd.folder = folder.path().string();
    odd.prefix = "other";
    odd.count = 1;
    odd.width = 40;
    odd.height = 24;
    std::filesystem::copy_file(WriteDataset(odd)[0], paths[5],
                               std::filesystem::copy_options::overwrite_existing);
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.LoadDataset(paths[0], 1, 0, 4, 0, 1), 100);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(
        user.shown()[0].text.toStdString(),
        "Failed to read for 3D viewing. \n\nImage dimension or bit-depth inconsistency: \n  8 bit "
        "32x24@slice0, 8 bit 40x24@slice5. \n");
}

TEST_F(LoadDatasetTest, IntegrityCheckNamesAnUnreadableFile) {
    auto paths = WriteSeries(21);
    std::filesystem::resize_file(paths[20], 10);  // the last file unreadable
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.LoadDataset(paths[0], 1, 0, 4, 0, 1), 100);
    ASSERT_GE(user.shown().size(), 1u);
    EXPECT_EQ(
        user.shown()[0].text.toStdString(),
        "Failed to read for 3D viewing. \nFailed to retrieve info in file scan_rec0020.bmp. \n");
}

TEST_F(LoadDatasetTest, GatedDatasetWithAMissingBin) {
    std::string opened;
    for (int bin : {0, 1})  // bin 2 of 3 is missing
        opened = WriteSeries(4, "gate~#0" + std::to_string(bin) + "03~_rec").front();
    const QString incomplete =
        "This multi-gate/bin dataset is incomplete. 2 gates found instead of 3.";
    struct Case {
        int answer;
        int32_t viewMode;
        uint16_t bins;
    };
    for (const Case c :
         {Case{IDYES, kView3D, 2}, Case{IDNO, kView3D, 1}, Case{IDCANCEL, kView2D, 2}}) {
        ScriptedUser user;
        // The bins counted while recognising are not counted again for the question.
        user.AnswerMessageBox(IDOK).AnswerMessageBox(c.answer);
        EXPECT_EQ(doc.LoadDataset(opened, 1, 0, 4, 0, 1), 0) << c.answer;
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_TRUE(user.shown()[0].text.startsWith(incomplete))
            << user.shown()[0].text.toStdString();
        EXPECT_EQ(user.shown()[0].caption, "Error!");
        EXPECT_TRUE(user.shown()[1].text.startsWith("Gated data with 2 bins. \n"));
        EXPECT_EQ(user.shown()[1].caption, "Attention");
        EXPECT_EQ(user.beeps(), 1);
        EXPECT_EQ(doc.iViewMode, c.viewMode) << c.answer;
        EXPECT_EQ(doc.nBins, c.bins) << c.answer;
    }
    // Without a person: one bin in 3D, no box.
    ScriptedUser quiet;
    EXPECT_EQ(doc.LoadDataset(opened, 1, 0, 4, 0, 0), 0);
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(doc.nBins, 1);
}

TEST_F(LoadDatasetTest, SkippingTheCheckOfMoreThanTwentyFilesCountsAsPassed) {
    auto paths = WriteSeries(21);
    QString caption;
    QTimer::singleShot(0, [&caption] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<CSimProgDlg*>(widget);
                window != nullptr && window->isVisible()) {
                caption = window->windowTitle() + "|" + window->stopButton->text();
                window->stopButton->click();
            }
    });
    ScriptedUser user;
    EXPECT_EQ(doc.LoadDataset(paths[0], 1, 0, 4, 0, 1), 0);
    EXPECT_EQ(caption, "Check integrity: you may interrupt if dataset is intact ...|Skip");
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(doc.dsInfo.iIntegrityChecked, 1);
}

}  // namespace
