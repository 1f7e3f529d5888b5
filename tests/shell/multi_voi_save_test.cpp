// Saving every VOI of the multi-VOI panel before anything is written: clashing labels, labels
// that would leave the dataset's folder, a sub-folder that cannot be made, and a source that
// stays while not every VOI was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "platform/dialog_codes.h"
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
    const std::string script = R"(
import glob, sys
import numpy as np
from PIL import Image
source = np.stack([np.array(Image.open(p)) for p in sorted(glob.glob(sys.argv[1] + '/scan[0-9]*.bmp'))])
height = source.shape[1]
for prefix, x, y, z, w, h, d in [(sys.argv[2], 4, 6, 2, 12, 10, 5), (sys.argv[3], 40, 20, 8, 16, 8, 4)]:
    files = sorted(glob.glob(prefix + '[0-9]*.bmp'))
    saved = np.stack([np.array(Image.open(p)) for p in files])
    # VOI rows count from the bottom of the picture, as the views show them.
    box = source[z:z + d, height - y - h:height - y, x:x + w]
    print(len(files), saved.shape[1:], bool(np.array_equal(saved, box)))
)";
    EXPECT_EQ(RunPython(script, {data, data + "/Left/scan_Left_", data + "/Right/scan_Right_"}),
              "5 (10, 12) True\n4 (8, 16) True\n");
}

}  // namespace
}  // namespace tq::test
