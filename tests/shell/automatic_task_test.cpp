/*
 * Runs RunAutomaticTask with a scripted loader in place of the real one and checks the status
 * text, the message boxes and the exit codes that result. A test sets the loader's result fields
 * before the call and reads afterwards what the loader was given. The fixture puts a recorder in
 * place of the process exit, so a requested exit becomes an entry in exits and the test goes on.
 */
#include <gtest/gtest.h>

#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "shell/AutomaticTask.h"
#include "shell/engine/CTarvelCommandLine.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"

namespace {

class ScriptedLoader : public MultiVoiLoader {
public:
    bool succeed = true;
    bool cancel = false;
    int calls = 0;
    bool savedAsked = false;
    std::string listGiven = "(none)";
    const CTarvelDoc* doc = nullptr;
    std::string processingText;
    bool LoadDatasetIn3D(std::string& failure, std::string& report, bool& cancelled,
                         int interactive, const std::string* voiListFile, bool save) override {
        ++calls;
        // Copied during the call, because the document is no longer marked once RunAutomaticTask
        // returns.
        if (doc && doc->bProcessing) processingText = doc->strProcessingText;
        EXPECT_EQ(interactive, 0);
        savedAsked = save;
        if (voiListFile) listGiven = *voiListFile;
        cancelled = cancel;
        // Both texts are filled whatever the outcome, so the text of a box tells which of the two
        // the task chose.
        failure = "no VOI list";
        report = "3 VOIs saved";
        return succeed;
    }
};

class AutomaticTask : public testing::Test {
protected:
    void SetUp() override {
        doc.strFilePath = "/nowhere/scan0001.bmp";
        loader.doc = &doc;
        SetProcessExit([this](int code) { exits.push_back(code); });
    }
    // The recorder captures this, so it has to be removed before the fixture goes.
    void TearDown() override { SetProcessExit(nullptr); }

    CTarvelCommandLine Line(int mode, bool exitAfter, const std::string& list = "") {
        CTarvelCommandLine line;
        line.iMultiVoiMode = mode;
        line.bExitAfterTask = exitAfter;
        line.strVoiListFile = list;
        return line;
    }

    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    ScriptedLoader loader;
    ScriptedUser user;
    std::vector<int> exits;
};

TEST_F(AutomaticTask, SavingTaskWithExitEndsTheProcessSilently) {
    const std::string status =
        RunAutomaticTask(doc, &frame, Line(2, true, "/x/My.vlf"), loader, {});
    EXPECT_EQ(status, "Automatic task: multi-VOI procedure. Use My.vlf. Save VOI's. Exit. ");
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(loader.savedAsked);
    EXPECT_EQ(loader.listGiven, "/x/My.vlf");
    EXPECT_TRUE(user.shown().empty());
    EXPECT_EQ(loader.processingText, status);  // the document is marked while the task runs
    EXPECT_EQ(doc.bProcessing, 0);
}

TEST_F(AutomaticTask, OutcomesWithoutExit) {
    user.AnswerMessageBox(IDOK);
    RunAutomaticTask(doc, &frame, Line(2, false), loader, {});  // report shown
    RunAutomaticTask(doc, &frame, Line(1, true), loader, {});   // /m0: nothing, /C ignored
    loader.succeed = false;
    user.AnswerMessageBox(IDOK);
    RunAutomaticTask(doc, &frame, Line(2, true), loader, {});  // failure shown, runs on
    loader.cancel = true;
    RunAutomaticTask(doc, &frame, Line(2, true), loader, {});  // cancelled: nothing
    // Four runs give two boxes: the report of the first and the failure of the third.
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].text, "3 VOIs saved");
    EXPECT_EQ(user.shown()[0].caption, "Attention");
    EXPECT_EQ(user.shown()[1].text, "no VOI list");
    EXPECT_TRUE(exits.empty());
    // The initial value is still there, so an empty list name reaches the loader as a null
    // pointer.
    EXPECT_EQ(loader.listGiven, "(none)");
}

}  // namespace
