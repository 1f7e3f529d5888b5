// The opening road over datasets written to a temporary folder, against the recording frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <array>
#include <map>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/CSimProgDlg.h"
#include "document/CTarvelDoc.h"
#include "core/settings.h"
#include "document/VoiStore.h"
#include "formats/file_names.h"
#include "platform/dialog_codes.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// Runs CTarvelDoc::LoadDataset on datasets written to a temporary folder and checks what the
// caller, the frame and the person at the screen get to see. A test writes a series, queues the
// answers of a ScriptedUser and then loads; the answers come first because the boxes run inside
// the call. Afterwards it compares the return value, the document's fields, the boxes shown and
// the calls the recording frame logged as text, which Logged finds by exact match. With 1 as the
// last argument a failed load shows a box and returns 100; with 0 it returns 1.
bool Logged(const tq::test::CallLog& log, const std::string& call) {
    return std::find(log.begin(), log.end(), call) != log.end();
}

// Members are built from top to bottom and destroyed in reverse. windows takes frame in its
// constructor, so frame must stand above it; doc is given a pointer to frame, so it stands last
// and is destroyed while frame still exists.
class LoadDatasetTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.SetFrame(&frame);
        // With 0 the volume goes to disk instead of memory; the pane text "3D(disk)" expected
        // below depends on it.
        doc.bKeepInMemory = 0;
    }

    // Calls with different prefixes add up in the one folder, which is how the gated tests build
    // several bins. The returned paths follow the file numbers: paths[7] of the prefix "scan" is
    // scan0007.bmp.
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
    // A path from an earlier load, set by hand so that the check at the end can tell "left alone"
    // from "cleared".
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
    // The beep sounds even when the load is told not to ask a person.
    EXPECT_EQ(quiet.beeps(), 1);
    EXPECT_EQ(doc.strFilePath, "/kept/scan0001.bmp");
    EXPECT_TRUE(frame.log.empty());
}

TEST_F(LoadDatasetTest, TwoDShowsTheOpenedFileNotTheFirst) {
    const auto paths = WriteSeries(8, "scan");
    ScriptedUser user;
    // The second argument picks the view: -1 ends in 2D here, while 1 in the tests below asks for
    // 3D.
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
    // In 3D the title carries the series prefix without number or extension, although the third
    // file was opened; in 2D it is the file's own name.
    EXPECT_TRUE(Logged(frame.log, "SetFrameTitle(Tarvel - scan_rec)"));
    EXPECT_TRUE(Logged(frame.log, "SetPaneText(1, 3D(disk), 0)"));
    // The centre is (size - 1) / 2 in whole numbers: 31 / 2 = 15, 23 / 2 = 11 and 7 / 2 = 3 for a
    // volume of 32 x 24 x 8. The opened file, number 2, does not set the slice.
    EXPECT_TRUE(Logged(frame.log, "UpdateImageView(15, 11, 3)"));
    // The central 80 % of the transaxial image: margins of 3 and 2 pixels.
    const RECT box = windows.windows[0].roi.rcBound;
    // A tenth of 32 is 3.2 and of 24 is 2.4, hence the margins 3 and 2. Right and bottom are 32 -
    // 3 = 29 and 24 - 2 = 22.
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 29);
    EXPECT_EQ(box.bottom, 22);
}

TEST_F(LoadDatasetTest, FailureShowsOneBoxAndClears) {
    const auto paths = WriteSeries(4);
    // A BMP starts with a 14-byte file header followed by an info header of at least 12 bytes,
    // usually 40. Twenty bytes leave 6 of the second one, so neither size nor bit depth can be
    // relied on.
    std::filesystem::resize_file(paths[1], 20);  // header cut short
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.LoadDataset(paths[1], -1, 0, 4, 0, 1), 100);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Error!");
    EXPECT_EQ(doc.iViewMode, kViewNothing);
    // A file that is recognised but cannot be read empties the document, whereas an unknown
    // extension leaves the earlier path in place.
    EXPECT_TRUE(doc.strFilePath.empty());
    EXPECT_TRUE(Logged(frame.log, "SetFrameTitle(Tarvel - Untitled)"));

    ScriptedUser quiet;
    EXPECT_EQ(doc.LoadDataset(paths[1], -1, 0, 4, 0, 0), 1);
}

TEST_F(LoadDatasetTest, IntegrityCheckNamesTheMismatch) {
    auto paths = WriteSeries(20);
    // Slice 5 of another width.
    DatasetFixture odd;
    // The odd slice is written under another prefix in the same folder and then copied over slice
    // 5, because one DatasetFixture gives all its files the same width. The series keeps its 20
    // names and differs just in what slice 5 contains.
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
    // The message pairs the format of slice 0 with that of the slice that departs from it, so both
    // widths, 32 and 40, appear with their slice numbers.
    EXPECT_EQ(
        user.shown()[0].text.toStdString(),
        "Failed to read for 3D viewing. \n\nImage dimension or bit-depth inconsistency: \n  8 bit "
        "32x24@slice0, 8 bit 40x24@slice5. \n");
}

TEST_F(LoadDatasetTest, IntegrityCheckNamesAnUnreadableFile) {
    auto paths = WriteSeries(21);
    // Index 20 is the last of 21 files, so the check has to run to the very end to find it. Ten
    // bytes do not even fill the 14-byte BMP file header.
    std::filesystem::resize_file(paths[20], 10);  // the last file unreadable
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.LoadDataset(paths[0], 1, 0, 4, 0, 1), 100);
    // At least one box is required here, and the text is pinned for the first one.
    ASSERT_GE(user.shown().size(), 1u);
    EXPECT_EQ(
        user.shown()[0].text.toStdString(),
        "Failed to read for 3D viewing. \nFailed to retrieve info in file scan_rec0020.bmp. \n");
}

TEST_F(LoadDatasetTest, GatedDatasetWithAMissingBin) {
    std::string opened;
    // The four digits after "#" are the bin number and the number of bins, two digits each: "0003"
    // and "0103" are bins 0 and 1 of 3. After the loop, opened is the first file of bin 1, since
    // each pass overwrites it.
    for (int bin : {0, 1})  // bin 2 of 3 is missing
        opened = WriteSeries(4, "gate~#0" + std::to_string(bin) + "03~_rec").front();
    const QString incomplete =
        "This multi-gate/bin dataset is incomplete. 2 gates found instead of 3.";
    struct Case {
        int answer;
        int32_t viewMode;
        uint16_t bins;
    };
    // Yes loads both bins in 3D, No loads one bin in 3D, and Cancel falls back to 2D while the
    // count of 2 bins stays.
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
    // The result is the same as for the answer No above: a 3D view with one bin.
    EXPECT_EQ(doc.LoadDataset(opened, 1, 0, 4, 0, 0), 0);
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(doc.nBins, 1);
}

TEST_F(LoadDatasetTest, SkippingTheCheckOfMoreThanTwentyFilesCountsAsPassed) {
    auto paths = WriteSeries(21);
    QString caption;
    // A timer of 0 ms fires as soon as events are processed, and that happens inside LoadDataset
    // while the check shows its window. The timer is therefore set before the load. If no such
    // window were up, caption would stay empty and the comparison below would fail.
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
    // The skipped check is recorded as done, and the load goes on to 3D with return value 0.
    EXPECT_EQ(doc.dsInfo.iIntegrityChecked, 1);
}

// Every file of a series above 20 pumps events, so a timer sees each percentage the window
// shows; 20 files are checked without a window.
TEST_F(LoadDatasetTest, TheCheckOfMoreThanTwentyFilesPumpsAtEveryFile) {
    struct Case {
        int files;
        std::vector<QString> seen;
    };
    std::vector<QString> everyFile;
    // The expected texts are the rounded shares of 21 files: k = 1 gives 4.76, shown as 5, and k =
    // 19 gives 90.48, shown as 90. The steps are nearly 5 apart, so no two neighbours are equal
    // and dropping repeats below loses none.
    for (int k = 0; k < 20; ++k)
        everyFile.push_back(
            QString("Check dataset integrity: %1% done").arg(std::lround(k * 100.0 / 21)));
    for (const Case& c : {Case{20, {}}, Case{21, everyFile}}) {
        // Both cases use the prefix scan_rec, so a folder of its own keeps the 20 files of one out
        // of the series of the other.
        tq::test::TempDir dir;
        DatasetFixture fixture;
        fixture.folder = dir.path().string();
        fixture.prefix = "scan_rec";
        fixture.count = c.files;
        fixture.height = 24;
        fixture.scanLog = fixture.reconstruction = true;
        const std::string opened = WriteDataset(fixture).front();
        std::vector<QString> seen;
        QTimer watcher;
        // The watcher may fire several times while one text is up, so a text is stored just when
        // it differs from the last one stored. The title test keeps out progress windows that
        // belong to other steps of the load.
        QObject::connect(&watcher, &QTimer::timeout, [&seen] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<CSimProgDlg*>(widget);
                    window != nullptr && window->isVisible() &&
                    window->windowTitle().startsWith("Check integrity") &&
                    (seen.empty() || seen.back() != window->textEdit->text()))
                    seen.push_back(window->textEdit->text());
        });
        watcher.start(0);
        ScriptedUser user;
        EXPECT_EQ(doc.LoadDataset(opened, 1, 0, 4, 0, 1), 0) << c.files;
        // Stopped before the comparison, so that seen holds what appeared during the load.
        watcher.stop();
        EXPECT_EQ(seen, c.seen) << c.files;
    }
}

// Multi-frame DICOM files and colour series go to 3D like any series, a colour series as colour
// whatever colour-to-grey method is chosen; one colour file stays 2D.
TEST_F(LoadDatasetTest, DicomFramesAndColourSeriesLoadInThreeD) {
    struct Case {
        const char* what;
        FixtureFormat format;
        int count, frames;
        uint16_t rgbToGrey;
        int32_t viewMode;
        int slices;
        uint8_t colour;
    };
    // Slices come from frames or from files: one DICOM file with 5 frames gives 5 slices, and four
    // colour files give 4. A single colour file has one image and no frames, so a request for 3D
    // still ends in 2D.
    const Case cases[] = {
        {"DICOM frames", FixtureFormat::Dicom16, 1, 5, 0, kView3D, 5, 0},
        {"colour series", FixtureFormat::Bmp24, 4, 0, 0, kView3D, 4, 1},
        {"colour series, a grey method chosen", FixtureFormat::Bmp24, 4, 0, 4, kView3D, 4, 1},
        {"one colour file", FixtureFormat::Bmp24, 1, 0, 0, kView2D, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tq::test::TempDir dir;
        DatasetFixture fixture;
        fixture.folder = dir.path().string();
        fixture.format = c.format;
        fixture.count = c.count;
        fixture.dicomFrames = c.frames;
        fixture.width = 16;
        fixture.height = 12;
        doc.wRgbToGrayCur = c.rgbToGrey;
        ScriptedUser user;
        ASSERT_EQ(doc.LoadDataset(WriteDataset(fixture).front(), 1, 0, 4, 0, 1), 0);
        EXPECT_EQ(doc.iViewMode, c.viewMode);
        // The slice and colour columns of a 2D row are fillers, as there is no volume to compare
        // them with.
        if (c.viewMode != kView3D) continue;
        EXPECT_EQ(doc.nVolSlices, c.slices);
        EXPECT_EQ(doc.bRgbVolume, c.colour);
        // Colour data has the image unit -1, grey data 0; the 2D colour test at the end of the
        // file expects the same pair.
        EXPECT_EQ(doc.iImageUnit, c.colour ? -1 : 0);
    }
}

// A fault below the road (here a panel that throws) ends the load like any failure.
TEST_F(LoadDatasetTest, AnExceptionFromBelowFailsTheLoad) {
    // Stands in for the frame's slice panel and writes to the same log. It throws from SetVolume,
    // a call made once the load has a volume to announce, so the failure comes late and not while
    // reading files.
    struct ThrowingSliceView : tq::test::RecordingSliceView {
        using RecordingSliceView::RecordingSliceView;
        void SetVolume(int, int, uint16_t, float, float, float) override {
            throw std::runtime_error("panel");
        }
    } throwing{frame.log};
    frame.sliceViewPanel = &throwing;
    const auto paths = WriteSeries(4);
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.LoadDataset(paths[0], 1, 0, 4, 0, 1), 100);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Error!");
    // The box has a fixed text: the exception's own word "panel" does not reach the person.
    EXPECT_EQ(user.shown()[0].text.toStdString(), "\nUnknown exception caught. ");
    EXPECT_EQ(doc.iViewMode, kViewNothing);
    // The busy flag must come down on this path too, just as it does after a successful load.
    EXPECT_EQ(doc.bBusy.load(), 0);
    EXPECT_TRUE(Logged(frame.log, "SetFrameTitle(Tarvel - Untitled)"));
    // throwing is local to this test while frame belongs to the fixture and outlives it, so the
    // pointer goes back to the frame's own panel.
    frame.sliceViewPanel = &frame.sliceView;
}

// Each bin is labelled by the characteristic lines of its own scan log; labels past the bins
// are emptied.
TEST_F(LoadDatasetTest, BinLabelsComeFromEachBinsLog) {
    // The middle bin has an empty entry on purpose: its label must stay empty and must not be
    // filled by moving "Zn K" up from bin 2.
    const char* lines[] = {"Fe K", "", "Zn K"};
    std::string opened;
    for (int bin = 0; bin < 3; ++bin) {
        const std::string prefix = "gate~#0" + std::to_string(bin) + "03~_rec";
        const std::string first = WriteSeries(4, prefix).front();
        if (bin == 0) opened = first;
        // The entry goes into the log that bears the bin's own prefix, after WriteSeries has run
        // for that bin.
        WriteIniString(folder.file(prefix + ".log").c_str(), "Acquisition", "Characteristic Lines",
                       lines[bin]);
    }
    // Index 5 lies past the three bins, so this text can go away just by being cleared, not by
    // being overwritten with a bin's label.
    doc.strBinLabel[5] = "stale";
    ScriptedUser user;
    ASSERT_EQ(doc.LoadDataset(opened, -1, 0, 4, 0, 0), 0);
    EXPECT_EQ(doc.nBins, 3);
    const std::string expected[8] = {"Fe K", "", "Zn K", "", "", "", "", ""};
    for (int bin = 0; bin < 8; ++bin) EXPECT_EQ(doc.strBinLabel[bin], expected[bin]) << bin;
}

// A scan log's VOI entries as the VOI store hands them out, by entry kind.
struct LoggedVoiStore : VoiStore {
    tq::test::CallLog calls;
    std::map<int, VoiDefinition> entries;

    // Returns 1 and fills voi when an entry of this kind was set up, otherwise 0 with a reason and
    // voi untouched. The call is logged before the lookup, so requests that find nothing count as
    // well.
    int ParseVoiFromLog(const std::string& path, VoiDefinition& voi, std::string& reason,
                        int kind) override {
        calls.push_back(tq::test::CallText("ParseVoiFromLog", GetFileName(path), kind,
                                           int(voi.voxelSize[0]), int(voi.voxelSize[1]),
                                           int(voi.voxelSize[2])));
        const auto entry = entries.find(kind);
        if (entry == entries.end()) {
            reason = "none";
            return 0;
        }
        // The assignment replaces the whole definition, including the voxel size, which Entry
        // leaves unset. The caller's three sizes are saved before it and put back after it, so the
        // box comes back in the voxels that were asked for.
        const float sizes[3] = {voi.voxelSize[0], voi.voxelSize[1], voi.voxelSize[2]};
        voi = entry->second;
        std::copy(sizes, sizes + 3, voi.voxelSize);
        return 1;
    }
    int ParseVoiFromFile(const std::string&, VoiDefinition&, std::string&) override { return 0; }
    int SaveVoiToLog(const std::string&, const VoiDefinition&, std::string&, int) override {
        return 0;
    }
    int SaveVoiToVlf(const std::string&, const VoiDefinition&, std::string&) override { return 0; }
};

// Start, size and extent are given in the order x, y, z. The voxel size is left out because
// ParseVoiFromLog keeps the caller's.
VoiDefinition Entry(std::array<int32_t, 3> start, std::array<int32_t, 3> size,
                    std::array<int32_t, 3> extent) {
    VoiDefinition voi;
    std::copy(start.begin(), start.end(), voi.start);
    std::copy(size.begin(), size.end(), voi.size);
    std::copy(extent.begin(), extent.end(), voi.imageSize);
    return voi;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The VOI of the scan log becomes the three boxes of a 32 x 24 x 8 volume of every second
// sequence number: asked in voxels of 10 x 10 x (2 x 10) micrometres, the general entry first.
TEST_F(LoadDatasetTest, TheScanLogsVoiSetsTheBoxes) {
    DatasetFixture fixture;
    fixture.folder = folder.path().string();
    fixture.prefix = "scan_rec";
    // Eight files with a step of 2 make 8 slices, each standing for two 10 micrometre steps; that
    // is where the 20 in the expected call comes from.
    fixture.indices = {0, 2, 4, 6, 8, 10, 12, 14};
    fixture.height = 24;
    fixture.scanLog = fixture.reconstruction = true;
    const std::string opened = WriteDataset(fixture).front();
    // Boxes in the order transaxial (32 x 24), coronal (32 x 8) and sagittal (8 x 24). The slice
    // direction has a margin of 1, from a tenth of 8, which gives 1 to 7.
    const RECT central[3] = {{3, 2, 29, 22}, {3, 1, 29, 7}, {1, 2, 7, 22}};
    // The entry starts at (4, 3, 2) with size (10, 8, 4). x runs from 4 to 14 and the slices from
    // 2 to 6. y is counted from the other edge: 24 - 3 - 8 = 13 to 24 - 3 = 21.
    const RECT logged[3] = {{4, 13, 14, 21}, {4, 2, 14, 6}, {2, 13, 6, 21}};
    const VoiDefinition fits = Entry({4, 3, 2}, {10, 8, 4}, {32, 24, 8});
    struct Case {
        const char* what;
        std::map<int, VoiDefinition> entries;
        std::vector<int> kindsAsked;
        const RECT* boxes;
    };
    // An entry is refused if its extent is not that of the volume (11 slices against 8) or if it
    // runs out of it (5 + 4 = 9 slices, past 8). A refused general entry still ends the search:
    // the registration kind, 1, is asked for just when the general one, 0, is absent.
    const Case cases[] = {
        {"general entry", {{kGeneralVoiEntry, fits}}, {0}, logged},
        {"registration entry", {{kRegistrationVoiEntry, fits}}, {0, 1}, logged},
        {"another volume",
         {{kGeneralVoiEntry, Entry({4, 3, 2}, {10, 8, 4}, {32, 24, 11})}},
         {0},
         central},
        {"beyond the last slice",
         {{kGeneralVoiEntry, Entry({4, 3, 5}, {10, 8, 4}, {32, 24, 8})}},
         {0},
         central},
        {"no entry", {}, {0, 1}, central},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggedVoiStore store;
        store.entries = c.entries;
        doc.SetVoiStore(&store);
        ScriptedUser user;
        ASSERT_EQ(doc.LoadDataset(opened, 1, 0, 4, 0, 1), 0);
        tq::test::CallLog asked;
        for (int kind : c.kindsAsked)
            asked.push_back(
                tq::test::CallText("ParseVoiFromLog", "scan_rec.log", kind, 10, 10, 20));
        EXPECT_EQ(store.calls, asked);
        for (int w = 0; w < 3; ++w)
            EXPECT_TRUE(SameRect(windows.windows[w].roi.rcBound, c.boxes[w])) << w;
        // store ends with this pass of the loop, so the document must let go of it first.
        doc.SetVoiStore(nullptr);
    }
}

// A colour file opens in 2D in colour, or in grey by the current colour-to-grey method.
TEST_F(LoadDatasetTest, AColourFileOpensInTwoDInColourOrGrey) {
    tq::test::TempDir dir;
    DatasetFixture fixture;
    fixture.folder = dir.path().string();
    fixture.format = FixtureFormat::Bmp24;
    fixture.count = 1;
    fixture.width = 16;
    fixture.height = 12;
    const std::string opened = WriteDataset(fixture).front();
    // The same file is loaded into the same document three times, so the colour state of one load
    // must not carry over to the next. Method 0 keeps 24-bit colour; 1 and 4 give an 8-bit grey
    // picture.
    for (uint16_t method : {0, 1, 4}) {
        doc.wRgbToGrayCur = method;
        ScriptedUser user;
        ASSERT_EQ(doc.LoadDataset(opened, -1, 0, 4, 0, 1), 0) << method;
        const CImageWinEx& window = windows.windows[int(ImageWindowId::TwoD)];
        EXPECT_EQ(window.bRgb, method == 0 ? 1 : 0) << method;
        EXPECT_EQ(window.dib.GetHeader()->biBitCount, method == 0 ? 24 : 8) << method;
        EXPECT_EQ(doc.iImageUnit, method == 0 ? -1 : 0) << method;
    }
}

}  // namespace
