// The Open command's dialog run through the scripted person, then the opening road.
#include <gtest/gtest.h>

#include <QFileDialog>

#include "document/COpenDialog.h"
#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// Drives the document's Open command from dialog to loaded dataset without a person at the screen.
// The tests queue handlers on a ScriptedUser, one per expected dialog; a handler may work the
// COpenDialog it gets, and the code it returns stands for the button pressed. SetUp writes a
// four-file dataset into a temporary folder and makes that folder the document's latest directory
// before OpenDatasetWithDialog is called. The outcome is read from the document's fields.
class OpenWithDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.SetFrame(&frame);
        DatasetFixture fixture;
        fixture.folder = folder.path().string();
        fixture.count = 4;
        paths = WriteDataset(fixture);
        doc.strLatestDirectory = folder.path().string();
    }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
    std::vector<std::string> paths;
};

TEST_F(OpenWithDialogTest, CancelPutsBackTheColourMethod) {
    doc.wRgbToGrayCur = 3;
    // The two values differ so that they can be told apart: the dialog must show this 1, and the
    // cancel must leave wRgbToGrayCur at 3.
    doc.wRgbToGray = 1;
    // Matches neither method, so a handler that never runs fails the check below.
    int shownMethod = -1;
    ScriptedUser user;
    user.AnswerDialog([&](QDialog& dialog) {
        shownMethod = *static_cast<COpenDialog&>(dialog).pRgbToGray;
        return IDCANCEL;
    });
    doc.OpenDatasetWithDialog();
    EXPECT_EQ(shownMethod, 1);
    EXPECT_EQ(doc.wRgbToGrayCur, 3);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, " Load image/dataset");
    EXPECT_TRUE(doc.strFilePath.empty());
}

TEST_F(OpenWithDialogTest, EmptyOkShowsTheDialogAgainThenOpens) {
    const QString chosen = QString::fromStdString(paths[2]);
    ScriptedUser user;
    user.AnswerDialog([](QDialog&) { return IDOK; });
    user.AnswerDialog([&](QDialog& dialog) {
        auto& open = static_cast<COpenDialog&>(dialog);
        open.FileDialog()->selectFile(chosen);
        emit open.FileDialog()->fileSelected(chosen);
        // Passes on whether the emitted signal closed the dialog as accepted; if it did not, the
        // test cancels and the path check fails.
        return open.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    doc.OpenDatasetWithDialog();
    EXPECT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(doc.strFilePath, paths[2]);
    EXPECT_NE(doc.iViewMode, kViewNothing);
}

TEST_F(OpenWithDialogTest, NothingWhileBusy) {
    doc.bBusy = 1;
    ScriptedUser user;  // a dialog would fail the test
    doc.OpenDatasetWithDialog();
    doc.bBusy = 0;
}

// The preview's grey range becomes the window the load keeps, except for a TIFF series, whose
// window the load finds again; without a range the load finds its own.
TEST_F(OpenWithDialogTest, ThePreviewsRangeIsKeptUnlessATiffSeries) {
    struct Case {
        const char* what;
        FixtureFormat format;
        int count;
        bool kept;
        // Expected top of the window where kept is false; the kept row leaves it at 0 because
        // previewMax is compared instead.
        float ownMax;
    };
    const Case cases[] = {
        {"TIFF series", FixtureFormat::Tif16, 4, false, 65535},
        {"one TIFF file", FixtureFormat::Tif16, 1, true, 0},
        {"BMP series, no range", FixtureFormat::Bmp8, 4, false, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case keeps one case's files out of the next one's series, while doc carries
        // on through all the cases.
        tq::test::TempDir dir;
        DatasetFixture fixture;
        fixture.folder = dir.path().string();
        fixture.format = c.format;
        fixture.count = c.count;
        const QString chosen = QString::fromStdString(WriteDataset(fixture).front());
        float previewMin = 0, previewMax = 0;
        ScriptedUser user;
        user.AnswerDialog([&](QDialog& dialog) {
            auto& open = static_cast<COpenDialog&>(dialog);
            open.FileDialog()->selectFile(chosen);
            // The preview takes its range on this signal, so the two fields are copied after it.
            emit open.FileDialog()->currentChanged(chosen);
            previewMin = open.fPreviewMin;
            previewMax = open.fPreviewMax;
            emit open.FileDialog()->fileSelected(chosen);
            return open.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        doc.OpenDatasetWithDialog();
        ASSERT_EQ(doc.iViewMode, kView2D);
        EXPECT_EQ(previewMax > previewMin, c.format == FixtureFormat::Tif16);
        EXPECT_EQ(doc.fWindowMin, 0.0f);
        EXPECT_EQ(doc.fWindowMax, c.kept ? previewMax : c.ownMax);
    }
}

}  // namespace
