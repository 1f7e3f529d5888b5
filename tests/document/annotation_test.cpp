// The document's annotation record: its settings file, the remarks of the open dataset, and the
// per-image part filled for each view mode through the frame's panels.
#include <gtest/gtest.h>

#include <cstring>

#include "document/CTarvelDoc.h"
#include "document/engine/annotation_file.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// Joins a document to a recording frame whose panels the tests fill by hand. Annotation is
// switched on from the start, because PrepareAnnotation returns 0 without it.
class DocumentAnnotation : public testing::Test {
protected:
    DocumentAnnotation() {
        doc.SetFrame(&frame);
        doc.annotSettings.pFont = &doc.annotFont;
        doc.annotSettings.bViewAnnotation = 1;
    }
    tq::test::TempDir dir;
    tq::test::RecordingFrame frame;
    // Declared last so that it is destroyed first, while the frame it points to still exists.
    CTarvelDoc doc;
};

TEST_F(DocumentAnnotation, PaneModeByViewModeAndNothingToShow) {
    // Indexed by view mode; entry 0 is a filler because modes start at 1.
    const int shownIn[] = {0, 0, 1, 1, 0, 1, 0, 1};
    for (int mode = 1; mode <= 7; ++mode) {
        doc.iViewMode = mode;
        // Set back on each pass, so that a 1 left by the previous mode cannot pass for a new one.
        // Modes that leave 100 alone still return 1.
        doc.annotSettings.nPaneMode = 100;
        EXPECT_EQ(doc.PrepareAnnotation(0, 0), 1);
        EXPECT_EQ(doc.annotSettings.nPaneMode, shownIn[mode] ? 1 : 100) << "mode " << mode;
    }
    doc.annotSettings.nPaneMode = 0;
    doc.annotSettings.bViewAnnotation = 0;
    EXPECT_EQ(doc.PrepareAnnotation(0, 0), 0);
    // Annotation is switched on again below, so the second 0 can come only from the missing active
    // view.
    frame.activeView = nullptr;
    doc.annotSettings.bViewAnnotation = 1;
    EXPECT_EQ(doc.PrepareAnnotation(0, 0), 0);
}

TEST_F(DocumentAnnotation, LoadingReadsTheRemarksAndAnImageChangeKeepsThem) {
    DatasetFixture fixture;
    fixture.folder = dir.file("d");
    fixture.prefix = "tooth~#0203~_rec";
    fixture.count = 3;
    fixture.scanLog = true;
    const std::vector<std::string> images = WriteDataset(fixture);
    AnnotationSettings remarks{};
    std::strcpy(remarks.szRemark[0], "from the log");
    // The remark goes into the dataset's log, not into the document, so it can reach the settings
    // only by being read from there.
    WriteRemarks(DatasetLogPath(images[0], 4), remarks);

    doc.strFilePath = images[0];
    doc.iViewMode = kView2D;
    // The path names the first image but the index is 2, and the expected data name follows the
    // index.
    doc.iCurImage = 2;
    doc.acqInfo.objectToSource = 100;
    // A marker: it survives an image change and is set to 0 by a load.
    doc.annotSettings.fZoom = 2;
    // A second argument of 1 means an image change. The log is not read, so the remark stays empty
    // although the file has one.
    ASSERT_EQ(doc.PrepareAnnotation(0, 1), 1);
    EXPECT_EQ(doc.annotSettings.fZoom, 2);
    EXPECT_STREQ(doc.annotSettings.szRemark[0], "");
    EXPECT_STREQ(doc.annotSettings.szDataName, "tooth~#0203~_rec0002.bmp");
    EXPECT_EQ(doc.annotSettings.pAcqInfo, &doc.acqInfo);
    EXPECT_EQ(doc.annotSettings.pRecInfo, nullptr);

    // With 0 the dataset counts as newly loaded: the zoom is reset and the remarks are read from
    // the log.
    ASSERT_EQ(doc.PrepareAnnotation(0, 0), 1);
    EXPECT_EQ(doc.annotSettings.fZoom, 0);
    EXPECT_STREQ(doc.annotSettings.szRemark[0], "from the log");

    doc.iViewMode = kView3D;
    ASSERT_EQ(doc.PrepareAnnotation(0, 0), 1);
    // The 3D view names the whole dataset, so the image number and extension are dropped.
    EXPECT_STREQ(doc.annotSettings.szDataName, "tooth~#0203~_rec");

    doc.annotSettings.nPaneMode = 1;
    // A first argument of 1 clears the record: the pane mode returns to 100 and the acquisition
    // pointer and remarks go, but the data name stays.
    doc.PrepareAnnotation(1, 0);
    EXPECT_EQ(doc.annotSettings.nPaneMode, 100);
    EXPECT_EQ(doc.annotSettings.pAcqInfo, nullptr);
    EXPECT_STREQ(doc.annotSettings.szRemark[0], "");
    EXPECT_STREQ(doc.annotSettings.szDataName, "tooth~#0203~_rec");
}

TEST_F(DocumentAnnotation, RegistrationModesTakeThePanelsSelectionAndRecords) {
    doc.iViewMode = kViewRegistration2D;
    frame.registration2D.targetFile = "/a/target_0001.bmp";
    frame.registration2D.referenceFile = "/b/reference_0001.bmp";
    ASSERT_EQ(doc.PrepareAnnotation(0, 0), 1);
    // The settings point at the panel's own selection rather than a copy, which is why the
    // reference name appears there. Both names lose their folder.
    EXPECT_EQ(doc.annotSettings.pRegDisplay, &frame.registration2D.selection);
    EXPECT_STREQ(doc.annotSettings.szDataName, "target_0001.bmp");
    EXPECT_STREQ(frame.registration2D.selection.szReferenceName, "reference_0001.bmp");

    // All records start zeroed. The target gets a rotation range and is taken; the reference gets
    // none, so its pointer stays null.
    AcqInfo target{}, reference{};
    RecInfo targetRec{};
    target.rotationRange = 180;
    targetRec.lastSection = 9;
    frame.registration3D.acq[0] = &target;
    frame.registration3D.acq[1] = &reference;
    frame.registration3D.rec[0] = &targetRec;
    frame.registration3D.selection.shown = 2;
    frame.registration3D.twoDActive = true;
    doc.iViewMode = kViewOverlay3D;
    doc.strFilePath = "/c/scan_0007.tif";
    // Cleared so that the pointer checked below must have been set by this call.
    doc.annotSettings.pRegDisplay = nullptr;
    ASSERT_EQ(doc.PrepareAnnotation(0, 0), 1);
    EXPECT_EQ(doc.annotSettings.pRegDisplay, &frame.registration3D.selection);
    EXPECT_EQ(frame.registration3D.selection.twoDColorScale, 1);
    EXPECT_EQ(doc.annotSettings.pAcqInfo, &target);
    EXPECT_EQ(doc.annotSettings.pRecInfo, &targetRec);
    EXPECT_EQ(doc.annotSettings.pAcqInfo2, nullptr);  // no rotation range
    // The name comes from the document's path, not from the 2D panel's files, with number and
    // extension removed.
    EXPECT_STREQ(doc.annotSettings.szDataName, "scan_");
}

TEST_F(DocumentAnnotation, SaveWritesTheSettingsAndTheRemarks) {
    DatasetFixture fixture;
    fixture.folder = dir.file("d");
    fixture.count = 1;
    fixture.scanLog = true;
    doc.strFilePath = WriteDataset(fixture)[0];
    doc.iViewMode = kView3D;
    std::strcpy(doc.annotSettings.szRemark[1], "second line");
    std::string message;
    const std::string file = dir.file("a.ini");
    // Saving also fills in the data name, as PrepareAnnotation was never called here.
    ASSERT_TRUE(doc.SaveAnnotationSettings(message, file.c_str(), 1));
    EXPECT_STREQ(doc.annotSettings.szDataName, "scan");
    // Reading into a separate, zeroed record ensures that the checked values come from the files
    // and not from the document.
    AnnotationSettings read{};
    EXPECT_EQ(doc.LoadAnnotationSettings(message, file.c_str(), &read, 0), 1);
    EXPECT_EQ(read.bViewAnnotation, 1);
    // Remarks are kept in the dataset's log, apart from the settings file, so they are read back
    // by a call of their own.
    ReadRemarks(DatasetLogPath(doc.strFilePath, 4), read);
    EXPECT_STREQ(read.szRemark[1], "second line");
}

}  // namespace
