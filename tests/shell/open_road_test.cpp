/*
 * Drives OpenDataset and LoadFor3DViewing with a host that writes down each request instead of
 * carrying it out, so the tests can compare the order and arguments of the calls. The series are
 * real files in a temporary folder. The recorded load changes nothing by itself: a test that needs
 * the document to look loaded calls LoadsAs first, and the host then fills the document in from
 * inside LoadDataset. Message boxes are answered by replies queued before the call that raises
 * them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "shell/OpenRoad.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// Each call becomes one line of text with its arguments, so comparing the log checks both the
// order of the calls and the values passed.
class RecordingHost : public OpenRoadHost {
public:
    std::vector<std::string> log;
    // What the two clearing calls answer. False plays a registration session that could not be
    // ended.
    bool clear2D = true;
    bool clear3D = true;
    // Run inside LoadDataset, after the call is logged and before it returns, so the caller finds
    // the document already changed. Left empty, it is skipped and the load still returns 1.
    std::function<void(const std::string&)> onLoad;

    QWidget* OwnerWindow() override { return nullptr; }
    void StopAnimation() override { log.push_back("StopAnimation"); }
    void StartAnimation() override { log.push_back("StartAnimation"); }
    bool Clear2DRegistration(int ask) override {
        log.push_back("Clear2D(" + std::to_string(ask) + ")");
        return clear2D;
    }
    bool Clear3DRegistration(int ask) override {
        log.push_back("Clear3D(" + std::to_string(ask) + ")");
        return clear3D;
    }
    void ShowImageControlBar() override { log.push_back("ShowImageControlBar"); }
    int LoadDataset(const std::string& path, int openMode, int keepVois, int digits, int keepWindow,
                    int interactive) override {
        log.push_back("LoadDataset(" + path + ", " + std::to_string(openMode) + ", " +
                      std::to_string(keepVois) + ", " + std::to_string(digits) + ", " +
                      std::to_string(keepWindow) + ", " + std::to_string(interactive) + ")");
        if (onLoad) onLoad(path);
        return 1;
    }
};

class OpenRoad : public testing::Test {
protected:
    // Returns the path of the first file. The folder is named after the count, so Series(1) and
    // Series(16) in one test go to s1 and s16 and do not mix.
    std::string Series(int count) {
        DatasetFixture fixture;
        fixture.folder = dir.file("s" + std::to_string(count));
        fixture.width = 64;
        fixture.height = 48;
        fixture.count = count;
        return WriteDataset(fixture).front();
    }
    // The loading road as the document would leave it after a 2D or 3D load.
    void LoadsAs(int viewMode, int filesFound) {
        // The callback keeps `this`, which is valid because the host is a member of the same
        // fixture. The volume flag becomes 1 for kView3D alone.
        host.onLoad = [this, viewMode, filesFound](const std::string& path) {
            doc.strFilePath = path;
            doc.iViewMode = viewMode;
            doc.bVolumeLoaded = viewMode == kView3D;
            doc.dsInfo.iFilesFound = filesFound;
            doc.dsInfo.iTotalSeq = filesFound;
        };
    }

    // Members are destroyed in reverse order, so the folder outlives the document, the host and
    // the scripted user.
    tq::test::TempDir dir;
    CTarvelDoc doc;
    RecordingHost host;
    ScriptedUser user;
};

TEST_F(OpenRoad, SeriesIsLoadedAndItsAnimationStarted) {
    const std::string first = Series(16);
    LoadsAs(kView2D, 16);
    OpenDataset(&doc, host, first, 4);
    EXPECT_EQ(host.log, (std::vector<std::string>{"LoadDataset(" + first + ", 0, 0, 4, 0, 1)",
                                                  "StartAnimation"}));
    // Packs the three factors into one number: 1, 1, 1 gives 100 + 10 + 1 = 111, meaning no
    // down-sampling on any axis.
    EXPECT_EQ(doc.iResizeX * 100 + doc.iResizeY * 10 + doc.iResizeZ, 111);
}

// Two separate reasons for no animation: a single file with the setting untouched, then 16 files
// with bStartAnimation off. The log is not emptied in between, so the loop at the end covers both
// opens.
TEST_F(OpenRoad, SingleImageOrAnimationOffStartsNoAnimation) {
    const std::string single = Series(1);
    LoadsAs(kView2D, 1);
    OpenDataset(&doc, host, single, 4);
    const std::string first = Series(16);
    LoadsAs(kView2D, 16);
    doc.bStartAnimation = 0;
    OpenDataset(&doc, host, first, 4);
    for (const std::string& call : host.log) EXPECT_NE(call, "StartAnimation");
}

TEST_F(OpenRoad, SeriesBeyondTheLimitIsDownSampled) {
    const std::string first = Series(16);
    // The images are 64 wide against a limit of 16, so the X factor has to rise above 1. LoadsAs
    // is not called, since only the factors are looked at.
    doc.iDownsampleLimitX = doc.iDownsampleLimitY = doc.iDownsampleLimitZ = 16;
    OpenDataset(&doc, host, first, 4);
    EXPECT_GT(doc.iResizeX, 1);
    EXPECT_EQ(doc.iResizeX, doc.iResizeY);
    // Same series and same limits. The factors must return to 1, so those of the first open may
    // not linger in the document.
    doc.bAlwaysDownsample = 0;
    OpenDataset(&doc, host, first, 4);
    EXPECT_EQ(doc.iResizeX * 100 + doc.iResizeY * 10 + doc.iResizeZ, 111);
}

TEST_F(OpenRoad, UnreadableHeaderWithAndWithoutEngineeringMode) {
    const std::string missing = dir.file("gone0001.bmp");
    const std::string garbage = dir.file("junk0001.bmp");
    tq::test::WriteFileBytes(garbage, "not a picture at all");
    // Two answers for three opens: each try at the missing file shows a box, the garbage file
    // shows none.
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
    doc.strFilePath = "/d/open0001.bmp";
    OpenDataset(&doc, host, missing, 4);
    EXPECT_EQ(doc.strFilePath, "");  // the document was cleared
    doc.bEngineeringMode = 1;
    doc.strFilePath = "/d/open0001.bmp";
    OpenDataset(&doc, host, garbage, 4);  // exists, not empty: nothing
    OpenDataset(&doc, host, missing, 4);
    EXPECT_EQ(doc.strFilePath, "/d/open0001.bmp");
    // In none of the three opens was the host asked for anything, not even to stop the animation.
    EXPECT_TRUE(host.log.empty());
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].caption, "Error!");
    EXPECT_GE(user.shown()[0].text.size(), 2);
    EXPECT_EQ(user.shown()[1].text.toStdString(), "Failed to open raw data file " + missing);
    // Comes after the checks: with a null document the call only has to return.
    OpenDataset(nullptr, host, missing, 4);
}

TEST_F(OpenRoad, ReloadFailuresAndTheirTexts) {
    std::string report;
    EXPECT_FALSE(
        LoadFor3DViewing(nullptr, host, report, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 4));
    EXPECT_EQ(report, "\nNull pointer: not ready.");

    // A missing file: the sessions are already ended, the open dataset stays. The caller's earlier
    // text is gone before the reload reports.
    report = "\nan earlier text";
    doc.strFilePath = "/d/open0001.bmp";
    const std::string missing = dir.file("gone0001.bmp");
    EXPECT_FALSE(LoadFor3DViewing(&doc, host, report, missing.c_str(), nullptr, nullptr, nullptr,
                                  nullptr, 0, 4));
    EXPECT_EQ(report, "\nFile not found: " + missing);
    // The host is called before the missing file is reported, so a failed reload has already
    // stopped the animation and cleared both registrations.
    EXPECT_EQ(host.log, (std::vector<std::string>{"StopAnimation", "Clear2D(0)", "Clear3D(0)",
                                                  "ShowImageControlBar"}));
    EXPECT_EQ(doc.strFilePath, "/d/open0001.bmp");

    // A single image shown in 2D: no load.
    report.clear();
    host.log.clear();
    // With no file name given, the reload falls back on the document's own path, which is the one
    // named in the report.
    doc.iViewMode = kView2D;
    doc.dsInfo.iTotalSeq = 1;
    EXPECT_FALSE(
        LoadFor3DViewing(&doc, host, report, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 4));
    EXPECT_EQ(report, "\nFailed to load file for 3D viewing: /d/open0001.bmp");
    // rfind with position 0 matches only at the start of the text, so a load is found whatever its
    // arguments.
    for (const std::string& call : host.log)
        EXPECT_EQ(call.rfind("LoadDataset", 0), std::string::npos);

    report.clear();
    // The document is still the single 2D image of the step before, yet only the registration text
    // is reported: clearing is checked ahead of the view mode.
    host.clear3D = false;
    EXPECT_FALSE(
        LoadFor3DViewing(&doc, host, report, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 4));
    EXPECT_EQ(report, "\nFailed to clear registration session");
}

TEST_F(OpenRoad, DeclinedLinkEndStopsTheReload) {
    doc.bLinkActive = 1;
    doc.linkState.sessionCode = 102030;
    doc.linkState.sourceWidth = 64;
    // The user answers No when asked about the active link. The host would allow both clears, so
    // the refusal can come only from here.
    user.AnswerMessageBox(IDNO);
    std::string report;
    EXPECT_FALSE(
        LoadFor3DViewing(&doc, host, report, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 4));
    EXPECT_EQ(report, "\nFailed to stop a linked session");
}

TEST_F(OpenRoad, ReloadOfASeriesAndLoadOfANamedFile) {
    const std::string first = Series(16);
    LoadsAs(kView3D, 16);
    // Both settings are handed over by pointer and must end up in the document; the null arguments
    // beside them give no value.
    const uint8_t keep = 1;
    const int rx = 2;
    std::string report = "\nan earlier text";
    EXPECT_TRUE(
        LoadFor3DViewing(&doc, host, report, first.c_str(), &keep, &rx, nullptr, nullptr, 1, 4));
    // A successful reload also empties the caller's text, so nothing of an earlier report remains.
    EXPECT_EQ(report, "");
    EXPECT_EQ(doc.bKeepInMemory, 1);
    EXPECT_EQ(doc.iResizeX, 2);
    EXPECT_EQ(host.log.back(), "LoadDataset(" + first + ", 1, 0, 4, 0, 1)");

    // Without a file the open series is loaded again, VOIs and window kept.
    EXPECT_TRUE(
        LoadFor3DViewing(&doc, host, report, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 4));
    // The path now comes from the document, where the first load's callback put it. Compared with
    // the named file, keepVois and keepWindow turn from 0 to 1.
    EXPECT_EQ(host.log.back(), "LoadDataset(" + first + ", 1, 1, 4, 1, 1)");
}

}  // namespace
