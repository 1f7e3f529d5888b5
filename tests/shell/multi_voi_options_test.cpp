// The multi-VOI panel's options prompt with the default list, and its Load and Keep buttons over
// VOI list files, cross-checked with Python's configparser.
#include <gtest/gtest.h>

#include <QPushButton>
#include <cmath>
#include <filesystem>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "platform/dialog_codes.h"
#include "tests/shell/multi_voi_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"

namespace tq::test {
namespace {

// The tests run the options prompt and the Load and Keep buttons against answers queued in a
// ScriptedUser, so the queue must match the order of the windows. Results are then checked in
// three places: the texts shown, the settings read back through ReadRegInt, and the list files on
// disk. The fixture opens a dataset and the panel before each test body runs. The script here
// prints each key of a list file as section|key|value; optionxform is replaced because
// configparser would otherwise turn the keys into lower case.
constexpr char kConfigKeys[] = R"(
import configparser, sys
ini = configparser.ConfigParser(strict=False)
ini.optionxform = str
ini.read(sys.argv[1])
for s in ini.sections():
    for k in ini[s]:
        print(s + '|' + k + '|' + ini[s][k])
)";

class MultiVoiOptionsTest : public testing::Test {
protected:
    void SetUp() override {
        f.Open();
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on without
        // the panel.
        ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    }
    std::string DefaultList() const { return f.dir.file("TQ_defaultMultiVOI.vlf"); }
    MultiVoiFixture f;
};

TEST_F(MultiVoiOptionsTest, AStartWithoutSettingsAndALabelKeptOverARestart) {
    C3DROIDlg& panel = f.Panel();
    EXPECT_EQ(panel.options.strDefaultLabel, "VOI");
    EXPECT_EQ(panel.strLabelPrefix, "VOI");
    EXPECT_EQ(panel.options.bSaveInSubfolder, 1);
    EXPECT_EQ(panel.options.bKeepPrefix, 1);
    // The three flags are summed so that one comparison with 0 covers them all.
    EXPECT_EQ(panel.options.bUseDefaultVlf + panel.options.bRemoveOriginals +
                  panel.options.bCreateSpr,
              0);
    EXPECT_EQ(panel.strDefaultVlf, DefaultList());
    f.SetVois({{20, 20, 2, 30, 30, 10}, {80, 30, 4, 30, 30, 10}});

    ScriptedUser user;
    ScriptedUser::PromptAnswer empty;
    // Blanks alone count as no label: the prompt is refused with a message and comes back, which
    // is why the queue alternates prompt and message.
    empty.values[0] = QStringLiteral("   ");
    ScriptedUser::PromptAnswer tumor;
    // The leading blank is dropped on the way in; the label is stored as "Tumor".
    tumor.values[0] = QStringLiteral(" Tumor");
    tumor.checks[1] = false;  // no sub-folder
    tumor.checks[2] = true;   // remove originals
    user.AnswerPrompt(empty).AnswerMessageBox(IDOK).AnswerPrompt(tumor).AnswerMessageBox(IDOK);
    panel.optionsButton->click();
    // A fatal check, because the lines below index into the four windows.
    ASSERT_EQ(user.shown().size(), 4u);
    EXPECT_EQ(user.shown()[0].caption, "Options for multi-VOI function");
    EXPECT_EQ(user.shown()[0].details.value(0), "Default VOI label (VOI),current is VOI");
    EXPECT_EQ(user.shown()[1].text, "Invalid default VOI label. Please input again.");
    EXPECT_EQ(user.shown()[3].text,
              "Default VOI name is now: Tumor. Replace the current name (VOI)?");
    // Accepting the replacement relabels the existing VOIs at once: prefix "Tumor" plus position 1
    // + 1 gives "Tumor2".
    EXPECT_EQ(f.Label(1), "Tumor2");
    // The fallback 5 is neither on nor off, so a setting that was never written cannot pass for
    // either value.
    EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Multi-VOI Save In Sub-folder", 5), 0);
    EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Multi-VOI Remove Original Files", 5), 1);

    // A second panel on the same document plays the restart: its options can match only if they
    // come from what the first one stored.
    C3DROIDlg restarted(&f.doc, f.frame.get());
    EXPECT_EQ(restarted.options.strDefaultLabel, "Tumor");
    EXPECT_EQ(restarted.options.strLastUsedLabel, "Tumor");
    EXPECT_EQ(restarted.options.bSaveInSubfolder, 0);
    restarted.ResetOptions();
    EXPECT_EQ(restarted.strLabelPrefix, "Tumor");
}

TEST_F(MultiVoiOptionsTest, UseDefaultWithoutTheFileOffersTheConfigurationAndAChosenFileIsCopied) {
    C3DROIDlg& panel = f.Panel();
    ScriptedUser::PromptAnswer on;
    // In the options prompt check 0 is the use of the default list; checks 1 and 2 are the
    // sub-folder and the removal of originals.
    on.checks[0] = true;
    {
        ScriptedUser user;
        user.AnswerPrompt(on).AnswerMessageBox(IDCANCEL);
        panel.OnOptions();
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_TRUE(user.shown()[1].text.startsWith(
            QString::fromStdString("The default VOI list file is not found: " + DefaultList())));
        // Declining the configuration takes the option back, both in the panel and in the
        // settings, since there is no file for it to use.
        EXPECT_EQ(panel.options.bUseDefaultVlf, 0);
        EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Multi-VOI Use Default VLF", 5), 0);
    }
    f.SetVois({{20, 20, 2, 30, 30, 10}, {80, 30, 4, 30, 30, 10}, {40, 40, 4, 10, 10, 10}});
    const std::string chosen = f.dir.file("chosen.vlf");
    ASSERT_EQ(f.doc.SaveVoiList(chosen.c_str(), &f.doc.voiList, nullptr), 3);
    // The bytes are taken before the prompt so that both files can be compared with them: the
    // default must be an exact copy and the chosen file must stay unchanged.
    const std::string before = ReadFileBytes(chosen);
    ScriptedUser::PromptAnswer select;
    // The second prompt offers alternatives, so the first check is cleared when the second,
    // picking a file, is set.
    select.checks[0] = false;
    select.checks[1] = true;
    {
        ScriptedUser user;
        user.AnswerPrompt(on).AnswerMessageBox(IDOK).AnswerPrompt(select).AnswerOpenFile(
            QString::fromStdString(chosen));
        panel.OnOptions();
        ASSERT_EQ(user.shown().size(), 4u);
        EXPECT_EQ(user.shown()[2].caption, "Configure default VLF file.");
        EXPECT_EQ(user.shown()[3].caption, "Select a VLF file as default(*.vlf)");
        // The file dialog starts from the default list's own path.
        EXPECT_EQ(user.shown()[3].text.toStdString(), DefaultList());
    }
    EXPECT_EQ(ReadFileBytes(DefaultList()), before);
    EXPECT_EQ(ReadFileBytes(chosen), before);
    EXPECT_EQ(panel.options.bUseDefaultVlf, 1);
    EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Multi-VOI Use Default VLF", 5), 1);

    // With the default present and described, "Save current list" overwrites it.
    f.SetVois({{20, 20, 2, 30, 30, 10}});
    ScriptedUser::PromptAnswer off;
    // The option is switched off first, so that the next prompt turns it on anew and leads to the
    // question about the existing default.
    off.checks[0] = false;
    ScriptedUser user;
    user.AnswerPrompt(off);
    panel.OnOptions();
    EXPECT_EQ(panel.options.bUseDefaultVlf, 0);
    // An empty answer changes nothing in the prompt. The single VOI parsed below shows that its
    // preset choice is to save the current list.
    ScriptedUser::PromptAnswer current;
    user.AnswerPrompt(on).AnswerMessageBox(IDOK).AnswerPrompt(current);
    panel.OnOptions();
    // The same user serves both calls, so index 0 is the switching off, 1 the switching on and 2
    // this message. It still counts the 3 VOIs of the copied file.
    EXPECT_TRUE(user.shown()[2].text.contains("This default list is configured as: \n3 VOI's"));
    std::string prefix;
    VoiList read{};
    EXPECT_EQ(f.doc.ParseVoiListFile(&read, prefix, DefaultList().c_str(), nullptr), 1);
    // Parsing fills the list with VOIs that the caller has to release.
    ReleaseVoiList(read);
}

TEST_F(MultiVoiOptionsTest, LoadAppliesOrResetsTheRotationAndKeepWritesItOnlyWhenRotated) {
    C3DROIDlg& panel = f.Panel();
    f.SetVois({{20, 20, 2, 30, 30, 10}, {80, 30, 4, 30, 30, 10}});
    const std::string plain = f.dir.file("plain.vlf"), turned = f.dir.file("turned.vlf");
    {
        ScriptedUser user;
        user.AnswerSaveFile(QString::fromStdString(plain)).AnswerMessageBox(IDOK);
        panel.keepButton->click();
        EXPECT_EQ(user.shown()[1].text.toStdString(), "VOI list is saved in: \n   " + plain);
    }
    // From here on Keep puts a question before the file dialog, so the next block queues three
    // answers where the unrotated save needed two.
    f.doc.poseView.SetEulerAngles(30, 0, 0);
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDOK)
            .AnswerSaveFile(QString::fromStdString(turned))
            .AnswerMessageBox(IDOK);
        panel.keepButton->click();
        EXPECT_TRUE(user.shown()[0].text.startsWith("Current image is rotated."));
    }
    const std::string plainKeys = RunPython(kConfigKeys, {plain});
    const std::string turnedKeys = RunPython(kConfigKeys, {turned});
    EXPECT_EQ(plainKeys.find("Global Rotation"), std::string::npos);
    for (const char* key : {"Alpha", "Beta", "Gamma"})
        EXPECT_NE(turnedKeys.find(std::string("Image Dimension For VOI|Global Rotation ") + key),
                  std::string::npos)
            << turnedKeys;
    // Keys count from 0 and labels from 1, so ROI 1 carries the name VOI2.
    EXPECT_NE(turnedKeys.find("VOI List|ROI 1 Name|VOI2"), std::string::npos);

    // Pose and list are both cleared, so what is found after loading can only come from the file.
    f.doc.poseView.Reset();
    panel.removeAllButton->click();
    {
        ScriptedUser user;
        user.AnswerOpenFile(QString::fromStdString(turned)).AnswerMessageBox(IDOK);
        panel.loadButton->click();
        EXPECT_EQ(user.shown()[0].caption, "Read VOI definition from a text file (*.vlf)");
        EXPECT_EQ(user.shown()[1].text,
                  "The loaded VOI list contains global rotation: it is applied automatically. ");
    }
    // The rotation's w is 1 in the identity pose; a turn of 30 degrees about one axis gives cos
    // 15, about 0.966, well beyond the tolerance.
    EXPECT_GT(std::fabs(f.doc.poseView.rotation.w - 1.0f), 1e-3f);
    EXPECT_EQ(f.doc.voiList.nVoi, 2);
    EXPECT_EQ(f.Voi(1), (std::vector<int>{80, 30, 4, 30, 30, 10}));
    EXPECT_EQ(panel.iCurVoi, 0);
    {
        ScriptedUser user;
        // The view is still turned from the previous load, which is what makes the list without
        // rotation report a reset.
        user.AnswerOpenFile(QString::fromStdString(plain)).AnswerMessageBox(IDOK);
        panel.loadButton->click();
        EXPECT_EQ(user.shown()[1].text,
                  "The loaded VOI list contains no rotation. Reset current rotation. ");
    }
    EXPECT_FLOAT_EQ(f.doc.poseView.rotation.w, 1.0f);
}

TEST_F(MultiVoiOptionsTest, KeepAlsoUpdatesTheDefaultListWhenAskedAndRefusesAnEmptyList) {
    C3DROIDlg& panel = f.Panel();
    panel.removeAllButton->click();
    {
        ScriptedUser user;
        // One answer is enough: the refusal comes before any file dialog.
        user.AnswerMessageBox(IDOK);
        panel.keepButton->click();
        EXPECT_EQ(user.shown()[0].text, "No VOI has been defined.");
    }
    // The default list starts with no VOIs, so a later count of 2 proves that Keep wrote it and 0
    // that it was left alone.
    WriteFileBytes(DefaultList(), "[VOI List]\r\nNumber of VOI=0\r\n");
    WriteRegInt(kAppName, kPreferencesSection, "Multi-VOI Use Default VLF", 1);
    // The setting was written behind the panel's back; ResetOptions makes the panel take it over.
    panel.ResetOptions();
    ASSERT_EQ(panel.options.bUseDefaultVlf, 1);
    f.SetVois({{20, 20, 2, 30, 30, 10}, {80, 30, 4, 30, 30, 10}});
    const std::string kept = f.dir.file("kept.vlf");
    struct Case {
        int answer;
        bool defaultWritten;
    };
    // Yes has to come last: it overwrites the default list, and the other two cases expect it
    // still empty.
    for (const Case c : {Case{IDCANCEL, false}, Case{IDNO, false}, Case{IDYES, true}}) {
        ScriptedUser user;
        user.AnswerMessageBox(c.answer);
        // Cancel ends Keep before the file dialog, so further answers are queued only for No and
        // Yes.
        if (c.answer != IDCANCEL)
            user.AnswerSaveFile(QString::fromStdString(kept)).AnswerMessageBox(IDOK);
        panel.keepButton->click();
        std::string prefix;
        VoiList read{};
        EXPECT_EQ(f.doc.ParseVoiListFile(&read, prefix, DefaultList().c_str(), nullptr),
                  c.defaultWritten ? 2 : 0);
        ReleaseVoiList(read);
        if (c.answer == IDYES) {
            EXPECT_EQ(user.shown().back().text.toStdString(),
                      "Default VLF is updated: \n   " + DefaultList() +
                          "\nVOI list is saved in: \n   " + kept);
        }
    }
}

TEST_F(MultiVoiOptionsTest, AListWrittenByConfigParserIsLoadedAndAnEmptyOneWarns) {
    const std::string file = f.dir.file("python.vlf");
    // configparser writes blanks around the equals sign and puts the number of VOIs last here, so
    // the reader must cope with both.
    RunPython(R"(
import configparser, sys
ini = configparser.ConfigParser()
ini.optionxform = str
ini['Image Dimension For VOI'] = {'File Convention Version': '1', 'Global Image Width': '200',
    'Global Image Height': '120', 'Global Image Slices': '24', 'Global Image Start Sequence': '0',
    'Global Image Sequence Step': '1', 'Global Pixel Size In Micron X': '10',
    'Global Pixel Size In Micron Y': '10', 'Global Pixel Size In Micron Z': '10'}
ini['VOI List'] = {'ROI 0 Dimension': '0 30 20 10 5 6 7', 'ROI 0 Name': 'Bone1',
    'ROI 1 Dimension': '0 40 30 8 100 50 2', 'ROI 1 Name': 'Bone2', 'Number of VOI': '2'}
with open(sys.argv[1], 'w') as out:
    ini.write(out)
)",
              {file});
    C3DROIDlg& panel = f.Panel();
    ScriptedUser user;
    // Neither the file nor the view is rotated, so no message follows the file dialog.
    user.AnswerOpenFile(QString::fromStdString(file));
    panel.loadButton->click();
    ASSERT_EQ(f.doc.voiList.nVoi, 2);
    // The file holds the size before the origin: after the leading 0, "30 20 10 5 6 7" becomes
    // origin 5, 6, 7 and size 30, 20, 10.
    EXPECT_EQ(f.Voi(0), (std::vector<int>{5, 6, 7, 30, 20, 10}));
    EXPECT_EQ(f.Label(1), "Bone2");
    // Bone1 and Bone2 are one prefix followed by their positions, so the panel takes "Bone" as its
    // prefix and goes on labelling automatically.
    EXPECT_EQ(panel.strLabelPrefix, "Bone");
    EXPECT_EQ(panel.bAutoLabel, 1);

    const std::string empty = f.dir.file("empty.vlf");
    WriteFileBytes(empty, "[VOI List]\r\nNumber of VOI=0\r\n");
    user.AnswerOpenFile(QString::fromStdString(empty)).AnswerMessageBox(IDOK);
    panel.loadButton->click();
    EXPECT_EQ(user.shown().back().text.toStdString(),
              "Failed to obtain VOI info from " + empty + ". ");
    // A failed load leaves the two VOIs of the previous list in place.
    EXPECT_EQ(f.doc.voiList.nVoi, 2);
}

}  // namespace
}  // namespace tq::test
