// The frame's dialogs, built as a person opens them, show every text whole in the font they get.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include "document/CDataRangeDlg.h"
#include "document/CDlgRecentFile.h"
#include "document/CTQPrefDlg.h"
#include "shell/CAboutDlg.h"
#include "shell/CAnnotationDlg.h"
#include "shell/CDatasetInfoDlg.h"
#include "shell/CPrefLayoutDlg.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/text_fit.h"

namespace tq::test {
namespace {

// A dialog is shown, measured by TextsThatDoNotFit and hidden again, and the texts found are
// compared with an empty list, so a failure prints the offending texts. Events are processed
// between showing and measuring because Qt finishes laying out a window through posted events;
// measuring earlier could see unfinished sizes.
std::vector<std::string> Unfit(QDialog& dialog) {
    dialog.show();
    QApplication::processEvents();
    std::vector<std::string> unfit = TextsThatDoNotFit(dialog);
    dialog.hide();
    return unfit;
}

TEST(DialogTextFit, EveryDialogOfTheFrameShowsItsTextsWhole) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    // Set before the dialogs that take the document are built, so that any text they draw from the
    // path is measured too.
    f.doc.strFilePath = "/data/scans/specimen/reconstruction0001.bmp";
    CAboutDlg about("/opt/tarvel/tarvel");
    EXPECT_EQ(Unfit(about), std::vector<std::string>{}) << "About";
    CAnnotationDlg annotation(&f.doc);
    EXPECT_EQ(Unfit(annotation), std::vector<std::string>{}) << "Annotation";
    CDatasetInfoDlg info(&f.doc);
    EXPECT_EQ(Unfit(info), std::vector<std::string>{}) << "Dataset info";
    CPrefLayoutDlg layout(&frame);
    EXPECT_EQ(Unfit(layout), std::vector<std::string>{}) << "Layout";
}

TEST(DialogTextFit, TheDocumentsDialogsShowTheirTextsWhole) {
    CTarvelDoc doc;
    CTQPrefDlg preferences;
    EXPECT_EQ(Unfit(preferences), std::vector<std::string>{}) << "Loading preferences";
    // The callback is empty because the dialog is only measured and no range is applied.
    CDataRangeDlg range(doc, [](float, float, int) {});
    EXPECT_EQ(Unfit(range), std::vector<std::string>{}) << "Data range";
    CDlgRecentFile recent;
    EXPECT_EQ(Unfit(recent), std::vector<std::string>{}) << "Recent files";
}

}  // namespace
}  // namespace tq::test
