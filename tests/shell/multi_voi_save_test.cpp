// Saving every VOI of the multi-VOI panel: clashing labels, labels that would leave the
// dataset's folder, sub-folders that cannot be made or written, the series' formats and voxels
// read back by tifffile and PIL, and the source removed only once every VOI is on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CSimProgDlg.h"
#include "tests/shell/multi_voi_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"

namespace tq::test {
namespace {

namespace fs = std::filesystem;

int Entries(const fs::path& folder) {
    int n = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) ++n;
    return n;
}

void Label(MultiVoiFixture& f, int i, const char* label) {
    SetVoiLabel(f.doc.voiList.pVoi[i], label);
    f.Panel().bAutoLabel = 0;
    f.Panel().RefreshList();
}

TEST(MultiVoiSave, ClashingLabelsAreRefusedInteractivelyAndRenamedByTheTask) {
    MultiVoiFixture f(FixtureFormat::Bmp8, false, 64, 48, 16);
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    f.SetVois({{4, 6, 2, 10, 10, 4}, {30, 6, 2, 10, 10, 4}, {4, 30, 2, 10, 10, 4},
               {30, 30, 2, 10, 10, 4}});
    Label(f, 0, "Tumor");
    Label(f, 1, "tumor ");
    Label(f, 2, "VOI_");
    Label(f, 3, "VOI__");
    const int before = Entries(f.dir.path());
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    std::string message;
    bool cancelled = false;
    EXPECT_FALSE(f.Panel().SaveAllVois(message, cancelled, true));
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text,
              "VOI 1 and 2 have identical label.\nVOI 3 and 4 have identical label.\n"
              "\nIdentical labels will cause conflicts. Please modify first. ");
    EXPECT_EQ(user.shown()[0].caption, "Attention");
    EXPECT_EQ(Entries(f.dir.path()), before);

    f.Panel().SaveAllVois(message, cancelled, false);
    EXPECT_EQ(f.Label(1), "tumorR");
    EXPECT_EQ(f.Label(3), "VOI__R");
    EXPECT_EQ(f.Panel().list->topLevelItem(3)->text(1), "VOI__R");
}

TEST(MultiVoiSave, LabelsCannotLeaveTheFolderAndTheSourceStaysUnlessEveryVoiIsSaved) {
    MultiVoiFixture f(FixtureFormat::Bmp8, false, 64, 48, 16);
    f.Open();
    WriteRegInt(kAppName, kPreferencesSection, "Multi-VOI Remove Original Files", 1);
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    ASSERT_EQ(f.Panel().options.bRemoveOriginals, 1);
    f.SetVois({{4, 6, 2, 10, 10, 4}, {30, 6, 2, 10, 10, 4}, {4, 30, 2, 10, 10, 4},
               {30, 30, 2, 10, 10, 4}});
    Label(f, 0, "Blocked");
    Label(f, 1, "../x");
    Label(f, 2, "..__");
    Label(f, 3, "a\\b");
    const std::string data = f.dataset.folder;
    std::ofstream(data + "/Blocked") << "a file where the folder would go";
    std::string message;
    bool cancelled = false;
    EXPECT_FALSE(f.Panel().SaveAllVois(message, cancelled, false));
    EXPECT_EQ(message, "Failed to create sub-folder: " + data + "/Blocked . \n" +
                           "Failed to save VOI 2: ../x . \n" + "Failed to save VOI 3: ..__ . \n" +
                           "Failed to save VOI 4: a\\b . \n" +
                           "\nFailed to save VOI's (0 out of 4 VOI's saved).\n");
    EXPECT_FALSE(fs::exists(f.dir.file("x")));
    for (const std::string& p : f.paths) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(data + "/scan.log"));
    EXPECT_EQ(f.doc.strFilePath, f.paths[0]);

    // The automatic task reports the failed save as its failure, so "/C" cannot end the program.
    std::string error, info;
    EXPECT_FALSE(f.frame->LoadDatasetIn3D(error, info, cancelled, 0, nullptr, true));
    EXPECT_EQ(error, message);
}

// Reads the source series and each VOI's series with one tool (tifffile or PIL) and prints, per
// VOI, its file count, sample type and whether it equals the numpy box of the source. A VOI is
// "PATTERN,x,y,z,w,h,d" in source voxels; VOI rows count from the bottom of the picture, as the
// views show them.
constexpr char kBoxesScript[] = R"(
import glob, re, sys
import numpy as np
import tifffile
from PIL import Image
read = tifffile.imread if sys.argv[1] == 'tifffile' else (lambda p: np.array(Image.open(p)))
def series(pattern):
    return sorted(f for f in glob.glob(pattern) if re.search(r'\d{4}\.[a-z]+$', f))
source = np.stack([read(p) for p in series(sys.argv[2])])
height = source.shape[1]
for voi in sys.argv[3:]:
    pattern, x, y, z, w, h, d = voi.split(',')
    x, y, z, w, h, d = map(int, (x, y, z, w, h, d))
    files = series(pattern)
    saved = np.stack([read(p) for p in files]) if files else np.zeros(0)
    box = source[z:z + d, height - y - h:height - y, x:x + w]
    print(len(files), saved.dtype, bool(saved.shape == box.shape and np.array_equal(saved, box)))
)";

std::string Box(const std::string& pattern, const std::vector<int>& b) {
    return pattern + "," + std::to_string(b[0]) + "," + std::to_string(b[1]) + "," +
           std::to_string(b[2]) + "," + std::to_string(b[3]) + "," + std::to_string(b[4]) + "," +
           std::to_string(b[5]);
}

testing::AssertionResult OpenPanel(MultiVoiFixture& f) {
    std::string error, info;
    bool stopped = false;
    if (f.frame->LoadDatasetIn3D(error, info, stopped, 0, nullptr, false))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << error << " (kind " << int(f.doc.dsInfo.iType)
                                       << ", view mode " << f.doc.iViewMode << ")";
}

std::vector<std::string> TopLevelFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (!e.is_directory()) names.push_back(e.path().filename().string());
    return names;
}

// Each VOI becomes its own series, named after its label in a sub-folder of that name, holding
// the voxels of its box (identity pose): the files read by PIL equal numpy boxes of the source.
TEST(MultiVoiSave, EachVoiIsASeriesOfItsBoxInItsOwnSubFolder) {
    MultiVoiFixture f(FixtureFormat::Bmp8, false, 64, 48, 16);
    f.Open();
    WriteRegInt(kAppName, kPreferencesSection, "Multi-VOI Save In Sub-folder", 1);
    WriteRegInt(kAppName, kPreferencesSection, "Multi-VOI Keep Prefix In File Name", 1);
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    f.SetVois({{4, 6, 2, 12, 10, 5}, {40, 20, 8, 16, 8, 4}});
    Label(f, 0, "Left");
    Label(f, 1, "Right");
    std::string message;
    bool cancelled = false;
    ASSERT_TRUE(f.Panel().SaveAllVois(message, cancelled, false)) << message;
    EXPECT_FALSE(cancelled);

    const std::string data = f.dataset.folder;
    EXPECT_EQ(RunPython(kBoxesScript, {"PIL", data + "/scan[0-9]*.bmp",
                                       Box(data + "/Left/scan_Left_*.bmp", f.Voi(0)),
                                       Box(data + "/Right/scan_Right_*.bmp", f.Voi(1))}),
              "5 uint8 True\n4 uint8 True\n");
    EXPECT_TRUE(fs::exists(data + "/Left/scan_Left_.log"));
}

// 16-bit data give TIFF series whatever the source, 8-bit TIFF data PNG series; both options
// off and on the other way round name the files beside the source or by the label alone.
TEST(MultiVoiSave, SixteenBitGivesTiffAndEightBitTiffGivesPngOfTheSameVoxels) {
    struct Case {
        FixtureFormat format;
        bool subFolder, keepPrefix;
        const char* tool;
        const char* source;
        const char* voi;  // the series' pattern under the data folder
        const char* printed;
    };
    for (const Case c : {Case{FixtureFormat::Tif16, false, true, "tifffile", "/scan_rec[0-9]*.tif",
                              "/scan_rec_Lesion_*.tif", "4 uint16 True\n"},
                         Case{FixtureFormat::Tif8, true, false, "PIL", "/scan_rec[0-9]*.tif",
                              "/Lesion/Lesion_*.png", "4 uint8 True\n"}}) {
        MultiVoiFixture f(c.format, false, 64, 48, 16, "scan_rec");
        f.Open();
        ASSERT_TRUE(OpenPanel(f));
        f.SetVois({{10, 5, 6, 20, 14, 4}});
        Label(f, 0, "Lesion");
        f.Panel().options.bSaveInSubfolder = c.subFolder;
        f.Panel().options.bKeepPrefix = c.keepPrefix;
        std::string message;
        bool cancelled = false;
        ASSERT_TRUE(f.Panel().SaveAllVois(message, cancelled, false)) << message;
        const std::string data = f.dataset.folder;
        EXPECT_EQ(RunPython(kBoxesScript, {c.tool, data + c.source, Box(data + c.voi, f.Voi(0))}),
                  c.printed)
            << c.voi;
    }
}

// A VOI that cannot be written into its sub-folder fails alone: the others are saved, the
// result is false with the count, and the source stays although its removal was asked for.
TEST(MultiVoiSave, AnUnwritableSubFolderFailsItsVoiOnlyAndKeepsTheSource) {
    MultiVoiFixture f(FixtureFormat::Bmp8, false, 64, 48, 16);
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    f.SetVois({{4, 6, 2, 12, 10, 5}, {40, 20, 8, 16, 8, 4}});
    Label(f, 0, "Left");
    Label(f, 1, "Right");
    f.Panel().options.bRemoveOriginals = 1;
    const std::string data = f.dataset.folder;
    // Read-only, and (for a run as root, whom modes do not stop) every name a file of the
    // series could take held by a folder that is not empty.
    fs::create_directory(data + "/Left");
    for (int i = 0; i < 16; ++i) {
        const std::string name =
            data + "/Left/scan_Left_" + (i < 10 ? "000" : "00") + std::to_string(i) + ".bmp";
        fs::create_directories(name + "/kept");
    }
    fs::permissions(data + "/Left", fs::perms::owner_read | fs::perms::owner_exec);
    std::string message;
    bool cancelled = false;
    const bool saved = f.Panel().SaveAllVois(message, cancelled, false);
    fs::permissions(data + "/Left", fs::perms::owner_all);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(message,
              "Failed to save VOI 1: Left . \n"
              "\nFailed to save VOI's (1 out of 2 VOI's saved).\n");
    // A series that could not be written has no log beside it.
    EXPECT_FALSE(fs::exists(data + "/Left/scan_Left_.log"));
    EXPECT_EQ(RunPython(kBoxesScript, {"PIL", data + "/scan[0-9]*.bmp",
                                       Box(data + "/Right/scan_Right_*.bmp", f.Voi(1))}),
              "4 uint8 True\n");
    for (const std::string& p : f.paths) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(f.doc.strFilePath, f.paths[0]);
}

// With "Remove original images after saving VOI's" the source series, its log and companions go
// once every VOI is on disk, and the frame then shows no dataset.
TEST(MultiVoiSave, TheSourceGoesAfterEveryVoiAndTheFrameShowsNoDataset) {
    MultiVoiFixture f(FixtureFormat::Bmp8, false, 64, 48, 16);
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    f.SetVois({{4, 6, 2, 12, 10, 5}, {40, 20, 8, 16, 8, 4}});
    f.Panel().options.bRemoveOriginals = 1;
    const std::string data = f.dataset.folder;
    ASSERT_FALSE(TopLevelFiles(data).empty());
    const std::string kept = f.dir.file("source.npy");
    RunPython(
        "import glob, sys, numpy as np\nfrom PIL import Image\n"
        "np.save(sys.argv[2], np.stack([np.array(Image.open(p)) for p in "
        "sorted(glob.glob(sys.argv[1]))]))\n",
        {data + "/scan[0-9]*.bmp", kept});
    // Each VOI's series is checked on disk before the next one starts.
    int runs = 0;
    f.doc.onVoiSaveRun = [&](CSimProgDlg*, int, int) {
        ++runs;
        for (const std::string& p : f.paths) EXPECT_TRUE(fs::exists(p)) << "VOI " << runs;
    };
    std::string message;
    bool cancelled = false;
    ASSERT_TRUE(f.Panel().SaveAllVois(message, cancelled, false)) << message;
    f.doc.onVoiSaveRun = nullptr;
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(TopLevelFiles(data), std::vector<std::string>{});
    EXPECT_TRUE(f.doc.strFilePath.empty());
    EXPECT_EQ(f.frame->windowTitle(), "Tarvel - Untitled");
    EXPECT_FALSE(f.frame->IsBarVisible(ControlBar::MultipleVoi));
    EXPECT_EQ(RunPython(R"(
import glob, re, sys
import numpy as np
from PIL import Image
source = np.load(sys.argv[1])
files = sorted(f for f in glob.glob(sys.argv[2]) if re.search(r'\d{4}\.bmp$', f))
box = source[2:7, 48 - 6 - 10:48 - 6, 4:16]
print(len(files), np.array_equal(np.stack([np.array(Image.open(p)) for p in files]), box))
)",
                        {kept, data + "/VOI1/scan_VOI1_*.bmp"}),
              "5 True\n");
}

// An empty list saves nothing and says so in the summary's own words; even with "Remove
// original" on, the source stays, since no VOI's series is on disk to replace it.
TEST(MultiVoiSave, AnEmptyListSavesNothingAndKeepsTheSource) {
    MultiVoiFixture f(FixtureFormat::Bmp8, false, 64, 48, 16);
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    f.SetVois({});
    f.Panel().options.bRemoveOriginals = 1;
    const std::vector<std::string> before = TopLevelFiles(f.dataset.folder);
    const int entries = Entries(f.dataset.folder);
    std::string message;
    bool cancelled = false;
    EXPECT_TRUE(f.Panel().SaveAllVois(message, cancelled, false)) << message;
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(message,
              "In total, 0 VOI's are saved. The last VOI can be found here: \n . \nOther VOI's "
              "can be found in similar locations.");
    EXPECT_EQ(TopLevelFiles(f.dataset.folder), before);
    EXPECT_EQ(Entries(f.dataset.folder), entries);
    EXPECT_FALSE(f.doc.strFilePath.empty());
}

// A save the person stops, or a low-memory question declined (which the save reports as a
// stop), removes nothing: the source and what was saved before stay, the result is a stop.
TEST(MultiVoiSave, AStopOrADeclinedMemoryQuestionRemovesNothing) {
    struct Case {
        FixtureFormat format;
        bool decline;
        int seriesLeft;  // VOI series on disk afterwards
    };
    for (const Case c :
         {Case{FixtureFormat::Tif16, true, 0}, Case{FixtureFormat::Bmp8, false, 1}}) {
        MultiVoiFixture f(c.format, false, 64, 48, 16, "scan_rec");
        f.Open();
        ASSERT_TRUE(OpenPanel(f));
        // The whole volume first: a tenth of it does not fit in what the decline case tells of.
        f.SetVois({{0, 0, 0, 64, 48, 16}, {40, 20, 8, 16, 8, 4}});
        C3DROIDlg& panel = f.Panel();
        panel.options.bRemoveOriginals = 1;
        ScriptedUser user;
        if (c.decline) {
            panel.availableMemory = [] { return uint64_t{1000}; };
            user.AnswerMessageBox(IDCANCEL);
        } else {
            f.doc.onVoiSaveRun = [&](CSimProgDlg* window, int, int) {
                if (f.doc.voiList.nVoi > 1 && fs::exists(f.dataset.folder + "/VOI2"))
                    window->OnBnClickedCancel();
            };
        }
        std::string message = "old";
        bool cancelled = false;
        EXPECT_TRUE(panel.SaveAllVois(message, cancelled, false)) << message;
        f.doc.onVoiSaveRun = nullptr;
        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(message.empty()) << message;
        if (c.decline) {
            ASSERT_EQ(user.shown().size(), 1u);
            EXPECT_TRUE(user.shown()[0].text.startsWith("Maximum amount of memory available"));
        }
        for (const std::string& p : f.paths) EXPECT_TRUE(fs::exists(p)) << p;
        EXPECT_EQ(f.doc.strFilePath, f.paths[0]);
        int logs = 0;
        for (const char* voi : {"/VOI1/scan_rec_VOI1_.log", "/VOI2/scan_rec_VOI2_.log"})
            logs += fs::exists(f.dataset.folder + voi);
        EXPECT_EQ(logs, c.seriesLeft);
    }
}

// Interactively the save is confirmed first (Cancel saves nothing) and the summary asks again
// before the source goes (Cancel keeps it); a volume that cannot be brought into memory at full
// resolution ends the save with the reload's reason.
TEST(MultiVoiSave, AnInteractiveSaveAsksFirstAndAFailedReloadEndsIt) {
    MultiVoiFixture f(FixtureFormat::Bmp8, false, 64, 48, 16);
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    f.SetVois({{4, 6, 2, 12, 10, 5}});
    C3DROIDlg& panel = f.Panel();
    panel.options.bRemoveOriginals = 1;
    const std::string data = f.dataset.folder;
    std::string message;
    bool cancelled = false;
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDCANCEL);
        EXPECT_TRUE(panel.SaveAllVois(message, cancelled, true));
        EXPECT_TRUE(cancelled);
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Attention!");
        EXPECT_EQ(user.shown()[0].text,
                  "Each VOI will be saved as an individual dataset in a seperate folder "
                  "(<VOILabel>).\nIf files with same name in the destination folder are found, "
                  "they will be removed first.\n\n!!!Original files will be REMOVED after "
                  "successful saving. \n\nContinue?");
        EXPECT_FALSE(fs::exists(data + "/VOI1"));
    }
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDOK).AnswerMessageBox(IDCANCEL);
        EXPECT_TRUE(panel.SaveAllVois(message, cancelled, true));
        EXPECT_FALSE(cancelled);
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_EQ(user.shown()[1].text.toStdString(),
                  "In total, 1 VOI's are saved. The last VOI can be found here: \n " + data +
                      "/VOI1/scan_VOI1_. \nOther VOI's can be found in similar locations."
                      "\n\nOriginal data will be deleted as specified in the options.\n\n"
                      "Continue?");
        EXPECT_TRUE(fs::exists(data + "/VOI1/scan_VOI1_.log"));
        for (const std::string& p : f.paths) EXPECT_TRUE(fs::exists(p)) << p;
    }
    f.doc.bImg3DInRam = 0;
    panel.reloadFor3D = [](std::string& reason, bool) {
        reason = "no memory left";
        return false;
    };
    EXPECT_FALSE(panel.SaveAllVois(message, cancelled, false));
    EXPECT_EQ(message, "Failed loading in 3D. Possible reason: \n  no memory left");
    f.doc.bImg3DInRam = 1;
}

}  // namespace
}  // namespace tq::test
