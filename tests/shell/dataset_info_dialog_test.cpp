// " About the dataset" over a document: labels, lists and the hint as the dialog fills them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>

#include "document/CTarvelDoc.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "shell/CDatasetInfoDlg.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// These tests fill a CTarvelDoc, by hand or from a dataset written to a temporary folder, build
// the dialog over it and compare the labels and list rows it ends up with. The document has to be
// complete before the dialog is built, because the lists are read straight after construction.
// Column gathers one column of a list's top-level rows, 0 for the keys and 1 for the values, so
// that whole lists or single rows can be compared.
QStringList Column(const QTreeWidget* list, int column) {
    QStringList values;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        values << list->topLevelItem(i)->text(column);
    return values;
}

TEST(DatasetInfoDialog, NoDatasetLeavesTheTemplate) {
    CTarvelDoc doc;
    ScriptedUser user;
    const auto check = [](QDialog& d) {
        auto& dlg = static_cast<CDatasetInfoDlg&>(d);
        EXPECT_EQ(dlg.windowTitle(), " About the dataset");
        EXPECT_EQ(dlg.labelCurrent->text(), "Current dataset:");
        EXPECT_EQ(dlg.labelAcquisition->text(), "Acquisition information:");
        // The three counts are summed because none can be negative, so a total of 0 proves every
        // list empty.
        EXPECT_EQ(dlg.listCurrent->topLevelItemCount() + dlg.listAcquisition->topLevelItemCount() +
                      dlg.listReconstruction->topLevelItemCount(),
                  0);
        EXPECT_TRUE(dlg.hint->isHidden());
        EXPECT_EQ(dlg.listCurrent->headerItem()->text(1), "Value      ");
        return int(QDialog::Accepted);
    };
    // Two answers are queued because each of the two calls below opens its own dialog; the
    // expectations run inside the answer, while that dialog is up.
    user.AnswerDialog(check).AnswerDialog(check);
    OnAboutDataset(&doc, nullptr);
    OnAboutDataset(nullptr, nullptr);  // no document at all: the same
}

TEST(DatasetInfoDialog, SingleImageWithoutLogs) {
    CTarvelDoc doc;
    doc.strFilePath = "/data/sample/img.bmp";
    doc.iViewMode = kView2D;
    doc.dsInfo.iType = DatasetKind(5);
    CDatasetInfoDlg dlg(&doc);
    EXPECT_EQ(dlg.labelCurrent->text(), "Dataset: (img.bmp)");
    EXPECT_EQ(Column(dlg.listCurrent, 1).front(), "2D");
    EXPECT_EQ(dlg.labelAcquisition->text(), "Acquisition information: not available");
    EXPECT_EQ(dlg.labelReconstruction->text(), "Reconstruction information: not available");
    EXPECT_FALSE(dlg.listAcquisition->isEnabled());
    EXPECT_FALSE(dlg.listReconstruction->isEnabled());
    EXPECT_TRUE(dlg.hint->isHidden());
}

// Day 40 is no valid date. The filling gets as far as the barcode row and stops there, so the
// reconstruction label keeps its template text although recInfo names a log and has a cutoff.
TEST(DatasetInfoDialog, GarbledDateEndsTheFillingWithTheRowsSoFar) {
    CTarvelDoc doc;
    doc.strFilePath = "/data/sample/sample_rec0000.bmp";
    doc.iViewMode = kView2D;
    doc.dsInfo.iType = DatasetKind(20);
    std::strcpy(doc.acqInfo.configFile, "sample.log");
    std::strcpy(doc.acqInfo.barcode, "B-17");
    doc.acqInfo.rotationRange = 180;
    doc.acqInfo.studyYear = 2020;
    doc.acqInfo.studyMonth = 2;
    doc.acqInfo.studyDay = 40;
    std::strcpy(doc.recInfo.configFile, "sample_rec.log");
    doc.recInfo.filterCutoff = 50;
    CDatasetInfoDlg dlg(&doc);
    EXPECT_EQ(dlg.labelAcquisition->text(), "Acquisition information(sample.log*)");
    EXPECT_EQ(Column(dlg.listAcquisition, 0), QStringList{"Barcode"});
    EXPECT_EQ(dlg.labelReconstruction->text(), "Reconstruction information:");
    EXPECT_EQ(dlg.listReconstruction->topLevelItemCount(), 0);
    // The hint is expected here together with the star in the acquisition label; in the tests
    // without a star it stays hidden.
    EXPECT_FALSE(dlg.hint->isHidden());
    // Only the day changes, which pins the early stop above on the date. A new dialog is needed,
    // since the first one was filled when it was built.
    doc.acqInfo.studyDay = 4;
    CDatasetInfoDlg whole(&doc);
    EXPECT_EQ(whole.labelReconstruction->text(), "Reconstruction information(sample_rec.log*)");
    EXPECT_GT(whole.listReconstruction->topLevelItemCount(), 10);
    // The picture is written only when the variable is set; its value is used as the folder, and a
    // failed save does not fail the test.
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        whole.show();
        whole.grab().save(QString(out) + "/dataset_info.png");
    }
}

TEST(DatasetInfoDialog, CrossSectionsWithTheirScanLog) {
    tq::test::TempDir dir;
    DatasetFixture fixture;
    fixture.folder = dir.file("d");
    fixture.prefix = "tooth_rec";
    fixture.count = 5;
    fixture.scanLog = true;
    fixture.reconstruction = true;
    const std::vector<std::string> images = WriteDataset(fixture);
    CTarvelDoc doc;
    doc.strFilePath = images[0];
    doc.iViewMode = kView2D;
    doc.dsInfo.iType = DatasetKind(20);
    doc.dsInfo.iTotalSeq = 5;
    doc.dsInfo.iSeqStep = 1;
    doc.dsInfo.iFilesFound = 5;
    const std::string log = fixture.folder + "/tooth_rec.log";
    std::string report;
    // Both readers take the same file, which is why both labels below name tooth_rec.log. They are
    // asserted, since the remaining expectations mean nothing without their data.
    ASSERT_EQ(ReadScanLog(log.c_str(), doc.acqInfo, report), 1) << report;
    ASSERT_EQ(ReadReconInfo(log.c_str(), doc.recInfo), 1);
    CDatasetInfoDlg dlg(&doc);
    EXPECT_EQ(dlg.labelAcquisition->text(), "Acquisition information(tooth_rec.log*)");
    EXPECT_EQ(dlg.labelReconstruction->text(), "Reconstruction information(tooth_rec.log*)");
    // Five files at step 1, counted from 0, give the range 0 to 4.
    EXPECT_EQ(Column(dlg.listCurrent, 1)[2], "[0---4], step: 1");
    const QStringList keys = Column(dlg.listAcquisition, 0),
                      values = Column(dlg.listAcquisition, 1);
    // This must stop the test when the key is missing: indexOf would return -1, which is no valid
    // index into values.
    ASSERT_TRUE(keys.contains("Rotation step"));
    EXPECT_EQ(values[keys.indexOf("Rotation step")], "1.000 deg");
    EXPECT_EQ(values[keys.indexOf("Rotation range")], "180 deg");
    EXPECT_FALSE(dlg.hint->isHidden());
}

}  // namespace
