// The frame's overlay dialog is the image overlay dialog, made fresh for each use, and the
// document's opening road of a micro-XRF dataset runs it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "document/CTarvelDoc.h"
#include "platform/profile_file.h"
#include "registration2d/CImgOverlayDlg.h"
#include "shell/CMainFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// Writes two three-image series side by side, with the prefixes xrf~#0002~_rec and xrf~#0102~_rec,
// and opens just the first. The second channel has to be found by the loading itself, which the
// row count in the dialog confirms.
TEST(FrameOverlayDialog, OpeningAMicroXrfDatasetRunsTheImageOverlayDialog) {
    tq::test::TempDir folder;
    std::string first;
    for (int bin = 0; bin < 2; ++bin) {
        DatasetFixture fixture;
        fixture.folder = folder.path().string();
        fixture.prefix = "xrf~#0" + std::to_string(bin) + "02~_rec";
        fixture.count = 3;
        fixture.scanLog = fixture.reconstruction = true;
        const std::string written = WriteDataset(fixture).front();
        if (bin == 0) first = written;
        const std::string log = folder.file(fixture.prefix + ".log");
        // The keys are written after WriteDataset, so that writing the series cannot replace them.
        // Both logs name the same mode but different lines, Fe K for the first and Cu K for the
        // second.
        WritePrivateProfileStringA("Acquisition", "Mode", "micro-XRF", log.c_str());
        WritePrivateProfileStringA("Acquisition", "Characteristic Lines", bin ? "Cu K" : "Fe K",
                                   log.c_str());
    }
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    OverlayDialog* a = frame.Overlay();
    EXPECT_NE(dynamic_cast<CImgOverlayDlg*>(a), nullptr);
    EXPECT_NE(frame.Overlay(), nullptr);

    ScriptedUser user;
    // Widgets are looked up by object names that are the dialog's control ids. Clicking button 2,
    // the Cancel id, ends the dialog, so its result can be handed back as the answer.
    user.AnswerDialog([](QDialog& d) {
        EXPECT_EQ(d.objectName(), "154");
        EXPECT_EQ(d.windowTitle(), "Image overlay/combine options");
        QTreeWidget* list = d.findChild<QTreeWidget*>("1048");
        EXPECT_EQ(list->topLevelItemCount(), 4);  // primary, two channels, combined
        EXPECT_EQ(list->topLevelItem(2)->text(0), "Secondary 2");
        QTest::mouseClick(d.findChild<QPushButton*>("2"), Qt::LeftButton);
        return d.result();
    });
    doc.LoadDataset(first, -1, 0, 4, 0, 1);
    // Nothing pending means the scripted answer was used, and so that the checks inside it really
    // ran.
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_EQ(doc.bOverlayMode, 0);  // Cancel: the plain road
}

}  // namespace
