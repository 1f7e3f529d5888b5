// A micro-XRF dataset opened: its channels and logged primary offered to the overlay dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "tests/document/document_windows.h"
#include "platform/profile_file.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

class OverlayChoiceTest : public ::testing::Test {
protected:
    void SetUp() override { doc.SetFrame(&frame); }

    // Channel series "xrf~#BBCC~_rec" with a micro-XRF log naming its colour and lines.
    std::string WriteChannel(int bin, int count, const char* colour, const char* lines) {
        DatasetFixture fixture;
        fixture.folder = folder.path().string();
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "xrf~#%02d%02d~_rec", bin, count);
        fixture.prefix = count > 1 ? prefix : "xrf_rec";
        fixture.count = 3;
        fixture.scanLog = fixture.reconstruction = true;
        const std::string first = WriteDataset(fixture).front();
        const std::string log = folder.file(fixture.prefix + ".log");
        WritePrivateProfileStringA("Acquisition", "Mode", "micro-XRF", log.c_str());
        WritePrivateProfileStringA("Acquisition", "Color Mark (RGB)", colour, log.c_str());
        WritePrivateProfileStringA("Acquisition", "Characteristic Lines", lines, log.c_str());
        return first;
    }

    bool Logged(const std::string& call) const {
        return std::find(frame.log.begin(), frame.log.end(), call) != frame.log.end();
    }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
};

TEST_F(OverlayChoiceTest, ChannelsColoursLabelsAndAPrimaryFoundBesideTheDataset) {
    const std::string opened = WriteChannel(0, 3, "255 0 0", "Fe K");
    WriteChannel(1, 3, "0 255", "Cu K");  // two numbers: the dialog's own colour stays
    WriteChannel(2, 3, "0 0 255", "Zn K");
    const std::string log = folder.file("xrf~#0003~_rec.log");
    WritePrivateProfileStringA("Viewing options", "Last-used primary image", "C:\\x\\optical.bmp",
                               log.c_str());
    std::filesystem::copy_file(opened, folder.file("optical.bmp"));
    frame.overlay.colours[1] = 0x123456;

    ScriptedUser user;  // Cancel: the plain road
    EXPECT_EQ(doc.LoadDataset(opened, -1, 0, 4, 0, 1), 0);
    const std::string f = folder.path().string() + "/";
    EXPECT_TRUE(Logged("SetPrimary(" + f + "optical.bmp, 0, 255, 16777215)"));
    EXPECT_TRUE(Logged("SetChannel(0, " + f + "xrf~#0003~_rec0000.bmp, 0, 255, 16711680, Fe K)"));
    EXPECT_TRUE(Logged("SetChannel(1, " + f + "xrf~#0103~_rec0000.bmp, 0, 255, 1193046, Cu K)"));
    EXPECT_TRUE(Logged("SetChannel(2, " + f + "xrf~#0203~_rec0000.bmp, 0, 255, 255, Zn K)"));
    EXPECT_TRUE(Logged("SetChannelCount(3)"));
    EXPECT_TRUE(Logged("DoModal()"));
    EXPECT_EQ(doc.bOverlayMode, 0);
    EXPECT_FALSE(doc.pOverlaySetup);
    EXPECT_EQ(doc.iViewMode, kView2D);
    EXPECT_EQ(doc.strFilePath, opened);
}

TEST_F(OverlayChoiceTest, AcceptanceNeedsAPrimaryOrTwoChannels) {
    const std::string single = WriteChannel(0, 1, "1 2 3", "Fe K");
    frame.overlay.result = IDOK;
    ScriptedUser user;
    doc.LoadDataset(single, -1, 0, 4, 0, 1);
    EXPECT_FALSE(std::any_of(frame.log.begin(), frame.log.end(), [](const std::string& call) {
        return call.rfind("InitOverlay", 0) == 0;
    }));

    const std::string opened = WriteChannel(0, 2, "255 0 0", "Fe K");
    WriteChannel(1, 2, "0 255 0", "Cu K");
    frame.log.clear();
    frame.overlay.names[0] = "/chosen/channel0.bmp";
    frame.overlay.setup.secondaryCount = 2;
    user.AnswerMessageBox(IDOK);  // the slice composer's refusal of the recorded set-up
    doc.LoadDataset(opened, -1, 0, 4, 0, 1);
    // The document took the set-up: its display got as far as composing the slice.
    ASSERT_EQ(user.shown().size(), 1u);
    // The recorded set-up has no primary, and the recording dialog describes no secondary series.
    EXPECT_NE(user.shown()[0].text.toStdString().find(
                  "Something is wrong with the datasets: no proper dataset info! "),
              std::string::npos);
}

TEST_F(OverlayChoiceTest, NoOverlayDialogIsACancel) {
    const std::string opened = WriteChannel(0, 2, "255 0 0", "Fe K");
    WriteChannel(1, 2, "0 255 0", "Cu K");
    frame.overlayDialog = nullptr;
    ScriptedUser user;
    EXPECT_EQ(doc.LoadDataset(opened, -1, 0, 4, 0, 1), 0);
    EXPECT_EQ(doc.bOverlayMode, 0);
    EXPECT_EQ(doc.iViewMode, kView2D);
}

// A full path that names a file elsewhere is used as logged, before a file of that name beside
// the dataset.
TEST_F(OverlayChoiceTest, APrimaryInAnotherFolderIsUsedAsLogged) {
    const std::string opened = WriteChannel(0, 2, "255 0 0", "Fe K");
    WriteChannel(1, 2, "0 255 0", "Cu K");
    tq::test::TempDir elsewhere;
    const std::string primary = elsewhere.file("optical.bmp");
    std::filesystem::copy_file(opened, primary);
    std::filesystem::copy_file(opened, folder.file("optical.bmp"));
    WritePrivateProfileStringA("Viewing options", "Last-used primary image", primary.c_str(),
                               folder.file("xrf~#0002~_rec.log").c_str());
    ScriptedUser user;
    EXPECT_EQ(doc.LoadDataset(opened, -1, 0, 4, 0, 1), 0);
    EXPECT_TRUE(Logged("SetPrimary(" + primary + ", 0, 255, 16777215)"));
}

// Nine bins offer the dialog its eight channels; the ninth is left out with a line in the report.
TEST_F(OverlayChoiceTest, NineBinsPassEightChannels) {
    std::string opened;
    for (int bin = 0; bin < 9; ++bin) {
        const std::string first = WriteChannel(bin, 9, "0 0 255", "K");
        if (bin == 0) opened = first;
    }
    frame.overlay.result = IDOK;
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);  // the slice composer's refusal of the recorded set-up
    doc.LoadDataset(opened, -1, 0, 4, 0, 1);
    EXPECT_TRUE(Logged("SetChannelCount(8)"));
    EXPECT_FALSE(std::any_of(frame.log.begin(), frame.log.end(), [](const std::string& call) {
        return call.rfind("SetChannel(8,", 0) == 0;
    }));
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_NE(user.shown()[0].text.toStdString().find(
                  "\nOnly the first 8 of 9 channels are offered for the overlay. "),
              std::string::npos)
        << user.shown()[0].text.toStdString();
}

}  // namespace
