// The frame's multi-VOI loading: which datasets it works on, the reload of a 2D dataset in 3D,
// which list file fills the panel, and the automatic task's ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "platform/dialog_codes.h"
#include "platform/profile_file.h"
#include "shell/AutomaticTask.h"
#include "shell/engine/CTarvelCommandLine.h"
#include "tests/shell/multi_voi_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace tq::test {
namespace {

// Collects what one LoadDatasetIn3D call gives back: done is its return value, the rest are filled
// by reference. An error text does not mean failure by itself, since a missing list file is
// reported with done still true.
struct Outcome {
    bool done = false;
    std::string error, info;
    bool stopped = false;
};

// Counts the direct subfolders only. Each saved VOI gets a folder of its own beside the series, so
// the number shows how many were saved.
int Subfolders(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.is_directory();
    return n;
}

// A null list leaves the choice of list file to the frame; save selects the task that also writes
// the VOIs to disk.
Outcome Load(MultiVoiFixture& f, const std::string* list = nullptr, bool save = false) {
    Outcome o;
    o.done = f.frame->LoadDatasetIn3D(o.error, o.info, o.stopped, 0, list, save);
    return o;
}

// A list file of `count` VOIs labelled prefix1, prefix2, ... beside the series or elsewhere.
void WriteList(MultiVoiFixture& f, const std::string& path, const std::string& prefix, int count) {
    // The boxes step 10 pixels in x: the second (i = 1) starts at (10, 5, 2) and measures 20 x 10
    // x 4. SaveVoiList returns the number of VOIs written, which must equal count, and the list is
    // released after that.
    VoiList list{};
    f.doc.InitVoiList(&list, 8, 1);
    for (int i = 0; i < count; ++i) {
        list.pVoi[i] = VoiRecord{10 * i, 5, 2, 20, 10, 4, 0, 0, ""};
        SetVoiLabel(list.pVoi[i], AutoVoiLabel(prefix, i + 1));
    }
    list.nVoi = count;
    ASSERT_EQ(f.doc.SaveVoiList(path.c_str(), &list, nullptr), count);
    ReleaseVoiList(list);
}

TEST(MultiVoiLoader, ProjectionsAreRefusedAndTheTaskRunsOn) {
    MultiVoiFixture f(FixtureFormat::Tif16, true, 32, 32, 180);
    f.Open(-1);
    ASSERT_EQ(f.doc.dsInfo.iType, DatasetKind::ShadowImages);
    CommandState state;
    // UpdateCommand returns true because the frame knows the command; whether it may run is told
    // separately by state.enabled.
    ASSERT_TRUE(f.frame->UpdateCommand(CMainFrame::ID_MULTIPLE_VOI, state));
    EXPECT_FALSE(state.enabled);
    const Outcome o = Load(f, nullptr, true);
    EXPECT_FALSE(o.done);
    EXPECT_EQ(o.error, "\nMulti-VOI is available only in 3D-view mode. \n");
    EXPECT_FALSE(f.frame->IsBarVisible(ControlBar::MultipleVoi));

    // "/m1 /C" shows the reason and does not end the program.
    std::vector<int> exits;
    // The exit is replaced by a recorder, because a real one would end the test program. It must
    // be put back before the test returns, as the function refers to the local exits.
    SetProcessExit([&](int code) { exits.push_back(code); });
    CTarvelCommandLine line;
    // The fields are set directly instead of parsing the command line.
    line.iMultiVoiMode = 2;
    line.bExitAfterTask = 1;
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    RunAutomaticTask(f.doc, f.frame.get(), line, *f.frame, f.frame->MultiVoiSettings());
    SetProcessExit(nullptr);
    EXPECT_TRUE(exits.empty());
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text, "\nMulti-VOI is available only in 3D-view mode. \n");
}

TEST(MultiVoiLoader, A2DDatasetIsReloadedIn3DAtFullResolution) {
    MultiVoiFixture f;
    f.Open(-1);
    ASSERT_EQ(f.doc.iViewMode, kView2D);
    // Reduction factors left at 2 must not survive the reload: it has to set all three to 1,
    // giving the width 200 and not 100.
    f.doc.iResizeX = f.doc.iResizeY = f.doc.iResizeZ = 2;
    const Outcome o = Load(f);
    ASSERT_TRUE(o.done) << o.error;
    EXPECT_EQ(f.doc.iViewMode, kView3D);
    EXPECT_EQ(f.doc.iResizeX * f.doc.iResizeY * f.doc.iResizeZ, 1);
    EXPECT_EQ(f.doc.nVolWidth, 200);
    EXPECT_EQ(o.info, "Given dataset is loaded for 3D viewing: \n" + f.doc.strFilePath + "\n");
    // There is no list file for this dataset, so the panel starts with a single VOI.
    EXPECT_EQ(f.doc.voiList.nVoi, 1);
    EXPECT_TRUE(f.frame->IsBarVisible(ControlBar::MultipleVoi));
}

TEST(MultiVoiLoader, TheDatasetsListWinsOverTheDefaultWhichIsUsedOnlyWhenSwitchedOn) {
    MultiVoiFixture f;
    f.Open();
    const std::string ownList = f.doc.DefaultVoiListPath();
    const std::string defaultList = f.dir.file("TQ_defaultMultiVOI.vlf");
    WriteList(f, defaultList, "Default", 2);
    // The VOIs are removed before each load, so that the count afterwards comes from the list
    // chosen and not from the load before.
    const auto reload = [&] {
        f.Panel().OnRemoveAll();
        return Load(f);
    };
    // Switched off: the default is not read; one VOI.
    Outcome o = reload();
    // The counts tell the sources apart: 1 means no list was read, 2 the default list and 3 the
    // dataset's own.
    EXPECT_EQ(f.doc.voiList.nVoi, 1);
    EXPECT_TRUE(o.info.empty());
    WriteRegInt(kAppName, kPreferencesSection, "Multi-VOI Use Default VLF", 1);
    o = reload();
    ASSERT_EQ(f.doc.voiList.nVoi, 2);
    EXPECT_EQ(f.Label(1), "Default2");
    EXPECT_EQ(o.info, "2 VOI's are found in vlf file: TQ_defaultMultiVOI.vlf. \n ");
    WriteList(f, ownList, "Own", 3);
    o = reload();
    ASSERT_EQ(f.doc.voiList.nVoi, 3);
    EXPECT_EQ(f.Label(2), "Own3");
    // The prefix for further labels is taken from the list that was loaded: "Own3" without its
    // number gives "Own".
    EXPECT_EQ(f.Panel().strLabelPrefix, "Own");
    EXPECT_EQ(f.frame->MultiVoiSettings().defaultListFile, defaultList);
}

TEST(MultiVoiLoader, AMissingListFileIsNamedAndAPartialVolumeEndsTheSavingTask) {
    MultiVoiFixture f;
    f.Open();
    const std::string missing = f.dir.file("missing.vlf");
    Outcome o = Load(f, &missing);
    // A missing list file is named in the error text but does not fail the load, which goes on
    // with one VOI.
    EXPECT_TRUE(o.done);
    EXPECT_EQ(o.error, "No VOI is found in (or file does not exist): " + missing + ".\n");
    EXPECT_EQ(f.doc.voiList.nVoi, 1);

    f.Panel().OnRemoveAll();
    // Pretends that the last slice was not loaded: 23 of 24. The saving task must then stop before
    // it creates a VOI or a folder.
    f.doc.nVolSlices = f.doc.nVolSlicesTotal - 1;
    o = Load(f, nullptr, true);
    EXPECT_FALSE(o.done);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.error, "\nData are not fully loaded. \n");
    EXPECT_EQ(f.doc.voiList.nVoi, 0);
    EXPECT_EQ(Subfolders(f.dataset.folder), 0);
}

// The saving task with a list file that is missing names it and saves the one VOI it starts
// with; a list whose label would lead out of the folder fails that VOI and saves the other.
TEST(MultiVoiLoader, TheSavingTaskSavesTheOneVoiWithoutAListAndRefusesALabelLeavingTheFolder) {
    MultiVoiFixture f(FixtureFormat::Bmp8, false, 64, 48, 16);
    f.Open();
    const std::string missing = f.dir.file("missing.vlf");
    Outcome o = Load(f, &missing, true);
    EXPECT_TRUE(o.done) << o.error;
    EXPECT_EQ(o.error, "No VOI is found in (or file does not exist): " + missing + ".\n");
    EXPECT_EQ(Subfolders(f.dataset.folder), 1);
    // The label names both the folder and the file: series prefix "scan" and label "VOI1" give
    // VOI1/scan_VOI1_.log.
    EXPECT_TRUE(std::filesystem::exists(f.dataset.folder + "/VOI1/scan_VOI1_.log"));
    EXPECT_EQ(o.info.rfind("In total, 1 VOI's are saved.", 0), 0u) << o.info;

    f.Panel().OnRemoveAll();
    const std::string list = f.dir.file("away.vlf");
    WriteList(f, list, "Kept", 2);
    // Changes the label in the finished file. The entries count from 0, so "ROI 1" is the second
    // VOI, which the error text calls VOI 2.
    WritePrivateProfileStringA("VOI List", "ROI 1 Name", "../x", list.c_str());
    o = Load(f, &list, true);
    // One failed VOI makes the whole task fail, although the other was saved and stays on disk.
    EXPECT_FALSE(o.done);
    EXPECT_EQ(o.error,
              "Failed to save VOI 2: ../x . \n"
              "\nFailed to save VOI's (1 out of 2 VOI's saved).\n");
    EXPECT_TRUE(std::filesystem::exists(f.dataset.folder + "/Kept1/scan_Kept1_.log"));
    // VOI1 from the first run and Kept1 from this one; the refused VOI adds no folder.
    EXPECT_EQ(Subfolders(f.dataset.folder), 2);
    EXPECT_EQ(Subfolders(f.dir.path().string()), 1);  // only the data folder
}

}  // namespace
}  // namespace tq::test
