// The frame's Open, Open Recent and Load For 3D Viewing commands around the dialogs they run.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "core/settings.h"
#include "document/CDlgRecentFile.h"
#include "document/COpenDialog.h"
#include "document/engine/preferences.h"
#include "document/engine/recent_files.h"
#include "platform/dialog_codes.h"
#include "shell/CTarvelView.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

using tq::test::FrameFixture;

namespace {

// Writes a null value over each numbered entry, from 1 to kRecentFileCount inclusive. The list
// lives in the settings and outlasts a fixture, so tests that depend on its content call this
// first, and the one that adds an entry calls it again at the end.
void ForgetRecentFiles() {
    for (int i = 1; i <= kRecentFileCount; ++i)
        WriteRegString(kAppName, "RecentFiles",
                       ("Last viewed file Nr " + std::to_string(i)).c_str(), nullptr);
}

// Cancelling the question about the loaded registration ends the command. RunCommand still returns
// true, as the command was handled, and the untouched path shows that nothing was opened.
TEST(FrameOpen, AKeptRegistrationEndsOpenBeforeTheDialog) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    f.registration2D.loaded = true;
    ScriptedUser user;  // an open dialog would fail the test: none is scripted
    user.AnswerMessageBox(IDCANCEL);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_FILE_OPEN));
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Attention!");
    EXPECT_TRUE(f.doc.strFilePath.empty());
}

TEST(FrameOpen, OpenRecentWithoutEntriesShowsTheOpenDialog) {
    ForgetRecentFiles();
    FrameFixture f;
    CMainFrame& frame = f.Make();
    ScriptedUser user;
    bool openDialog = false;
    // The answer runs inside RunCommand while the dialog is up, so the dialog's type is noted in a
    // captured flag and checked afterwards.
    user.AnswerDialog([&](QDialog& dialog) {
        openDialog = dynamic_cast<COpenDialog*>(&dialog) != nullptr;
        return IDCANCEL;
    });
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_OPEN_RECENT));
    EXPECT_TRUE(openDialog);
}

// The third of five files is stored with the number 4. Choosing it must bring back both parts: the
// path becomes the document's and the 4 its index length.
TEST(FrameOpen, OpenRecentLoadsTheChosenEntryIn2D) {
    ForgetRecentFiles();
    tq::test::TempDir dir;
    DatasetFixture fixture;
    fixture.folder = dir.file("data");
    fixture.count = 5;
    const std::vector<std::string> paths = WriteDataset(fixture);
    AddRecentFile(paths[2], 4);
    FrameFixture f;
    CMainFrame& frame = f.Make();
    frame.SetView(frame.MainView());  // the loading road draws into the real windows
    ScriptedUser user;
    user.AnswerDialog([](QDialog& dialog) {
        // A cast to a reference throws when another dialog appears, so the steps below cannot run
        // on the wrong one.
        auto& recent = dynamic_cast<CDlgRecentFile&>(dialog);
        auto* list = recent.findChild<QTreeWidget*>();
        // The list was emptied before one entry was added, so the top row is that entry.
        list->setCurrentItem(list->topLevelItem(0));
        recent.accept();
        return IDOK;
    });
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_OPEN_RECENT));
    EXPECT_EQ(f.doc.strFilePath, paths[2]);
    EXPECT_EQ(f.doc.iViewMode, kView2D);
    EXPECT_EQ(f.doc.nIndexLength, 4);
    ForgetRecentFiles();
}

// Cross sections need more than one image: 16 are let in, 1 is not. Shadow images and RGB colour
// each depend on their own preference, and an inconsistent set is refused even with both switched
// on.
TEST(FrameOpen, LoadFor3DIsOfferedOnlyForSeriesThePreferencesLetIn) {
    struct Case {
        DatasetKind kind;
        int total;
        int shadow;
        int rgb;
        bool enabled;
    };
    const Case cases[] = {
        {DatasetKind::CrossSections, 16, 0, 1, true}, {DatasetKind::CrossSections, 1, 0, 1, false},
        {DatasetKind::ShadowImages, 16, 0, 1, false}, {DatasetKind::ShadowImages, 16, 1, 1, true},
        {DatasetKind::ColourRgb, 16, 0, 0, false},    {DatasetKind::ColourRgb, 16, 0, 1, true},
        {DatasetKind::Inconsistent, 16, 1, 1, false},
    };
    FrameFixture f;
    CMainFrame& frame = f.Make();
    // Only update handlers are asked here, so nothing is loaded from this path.
    f.doc.strFilePath = "/data/scan0000.bmp";
    for (const Case& c : cases) {
        f.doc.dsInfo.iType = c.kind;
        f.doc.dsInfo.iTotalSeq = c.total;
        f.doc.bEnable3DShadow = c.shadow;
        f.doc.bEnable3DRgb = c.rgb;
        CommandState state;
        ASSERT_TRUE(frame.UpdateCommand(CMainFrame::ID_LOAD_3D, state));
        EXPECT_EQ(state.enabled, c.enabled) << int(c.kind) << " " << c.total;
    }
    // The last case left 16 images and both preferences on, so restoring the type alone makes the
    // series loadable again. The refusal that follows is then due to the busy flag.
    f.doc.dsInfo.iType = DatasetKind::CrossSections;
    f.doc.bBusy = 1;
    CommandState state;
    frame.UpdateCommand(CMainFrame::ID_LOAD_3D, state);
    EXPECT_FALSE(state.enabled);
    frame.UpdateCommand(CMainFrame::ID_FILE_OPEN, state);
    EXPECT_FALSE(state.enabled);
    f.doc.bBusy = 0;
}

}  // namespace
