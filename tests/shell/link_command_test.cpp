/*
 * Runs the link command on a document with scripted answers in place of a person, and checks how a
 * prompt becomes a link mode. A test queues its answers first, calls OnEnableLink, then reads the
 * link fields of the document, the dialogs recorded by the scripted user and the refreshes logged
 * by the frame. The command ends an active session instead of prompting, so a test that prompts
 * repeatedly must clear bLinkActive in between. The thermal shift switch is tested apart, on a
 * plain document.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "platform/qt/UserDialogs.h"
#include "shell/LinkCommand.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"

namespace {

using Prompt = ScriptedUser::PromptAnswer;

// Prepares the state in which the command prompts: a loaded volume in 3D view. The document holds
// a pointer to the frame, so frame is declared before doc and is destroyed after it.
class LinkCommand : public testing::Test {
protected:
    void SetUp() override {
        doc.SetFrame(&frame);
        doc.SetLinkClock([] { return ClockTime{10, 20, 30}; });  // own code 102030
        doc.bVolumeLoaded = 1;
        doc.iViewMode = kView3D;
    }
    // The code SetLinkMode was given: 0 waits, the own code starts, a negative code joins.
    int AppliedCode() const { return doc.bLinkActive ? doc.linkState.sessionCode : -999; }
    // Counts log entries equal to this exact text, so another spelling in the recording frame
    // would give 0.
    int StatusRefreshes() const {
        return static_cast<int>(std::count(frame.log.begin(), frame.log.end(), "ShowLinkStatus()"));
    }

    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    ScriptedUser user;
};

// Builds one reply to the prompt: the typed session in values[0], "start" in checks[0] and "wait"
// in checks[1]. The reply confirms unless another result is passed.
Prompt Answer(const char* value, bool start, bool wait, int result = IDOK) {
    Prompt answer;
    answer.result = result;
    answer.values[0] = QString::fromLatin1(value);
    answer.checks[0] = start;
    answer.checks[1] = wait;
    return answer;
}

TEST_F(LinkCommand, PromptTextsAndTheThreeChoices) {
    user.AnswerPrompt(Answer("", true, false));
    OnEnableLink(&doc, &frame);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Link this viewing session with other sessions");
    EXPECT_EQ(user.shown()[0].text, "It requires same view mode (2D or 3D)");
    EXPECT_EQ(user.shown()[0].details, QStringList{"Join an existing session (e.g.: 102030) "});
    EXPECT_EQ(doc.bLinkActive, 1);
    // The fixed clock 10:20:30 read as digits: 10 * 10000 + 20 * 100 + 30 = 102030.
    EXPECT_EQ(doc.linkState.sessionCode, 102030);
    EXPECT_GE(StatusRefreshes(), 1);

    doc.bLinkActive = 0;
    user.AnswerPrompt(Answer("", false, true));
    OnEnableLink(&doc, &frame);
    EXPECT_EQ(doc.bLinkActive, 1);
    EXPECT_EQ(doc.linkState.sessionCode, 0);

    doc.bLinkActive = 0;
    user.AnswerPrompt(Answer("91500", false, false));
    OnEnableLink(&doc, &frame);
    EXPECT_EQ(doc.bLinkActive, 1);
    // With neither option checked the typed number is joined, and joining stores it negated.
    EXPECT_EQ(doc.linkState.sessionCode, -91500);
}

// The typed session is read in 64 bits: a number outside the session codes waits, as letters do.
TEST_F(LinkCommand, TypedSessionCodes) {
    // The cases lie around the limits: 240100 is still joined and 240101 waits. 2147483648 is one
    // too many for a 32-bit int, -2147483648 has no positive counterpart there, and the twenty
    // nines exceed even 64 bits; all three must end as 0 and not as a wrapped code.
    const struct {
        const char* typed;
        int code;
    } cases[] = {{"91500", -91500}, {"240100", -240100}, {"240101", 0},
                 {"2147483648", 0}, {"-2147483648", 0},  {"99999999999999999999", 0},
                 {"-5", 0},         {"letters", 0},      {"101", -101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        doc.bLinkActive = 0;
        user.AnswerPrompt(Answer(c.typed, false, false));
        OnEnableLink(&doc, &frame);
        EXPECT_EQ(doc.bLinkActive, 1);
        EXPECT_EQ(doc.linkState.sessionCode, c.code);
    }
}

TEST_F(LinkCommand, BothOptionsAskAgainAndCancelChangesNothing) {
    // Answers are used in the order queued: the prompt with both options, the message about it,
    // then the second prompt, which is cancelled.
    user.AnswerPrompt(Answer("", true, true))
        .AnswerMessageBox(IDOK)
        .AnswerPrompt(Answer("", false, false, IDCANCEL));
    OnEnableLink(&doc, &frame);
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[1].text,
              "Please choose one of the options (initialize or enable-and-wait), not both.");
    EXPECT_EQ(user.shown()[1].caption, "Attention!");
    EXPECT_EQ(doc.bLinkActive, 0);
    // A cancelled command changes no link state, so the status is not refreshed either.
    EXPECT_EQ(StatusRefreshes(), 0);
}

TEST_F(LinkCommand, OwnCodeTypedAsksWhetherToTryAgain) {
    const QString question =
        "You want to link to an existing session (code can be found at top of the program "
        "window). However, the given session code is not adjusted.\nThis is equivalent to "
        "starting a new session.\nTry again to specify a session to link to?";
    // Yes leads back to the prompt, where the same code is typed again; No then accepts it as it
    // stands.
    user.AnswerPrompt(Answer("102030", false, false))
        .AnswerMessageBox(IDYES)
        .AnswerPrompt(Answer("102030", false, false))
        .AnswerMessageBox(IDNO);
    OnEnableLink(&doc, &frame);
    ASSERT_EQ(user.shown().size(), 4u);
    EXPECT_EQ(user.shown()[1].text, question);
    // The mask drops the icon and default-button flags, leaving the set of buttons to compare.
    EXPECT_EQ(user.shown()[1].type & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(doc.bLinkActive, 1);
    // The code stays negative: after No the document joins its own number, unlike a start, which
    // would store 102030.
    EXPECT_EQ(doc.linkState.sessionCode, -102030);

    doc.bLinkActive = 0;
    user.AnswerPrompt(Answer("102030", false, false)).AnswerMessageBox(IDCANCEL);
    OnEnableLink(&doc, &frame);
    EXPECT_EQ(doc.bLinkActive, 0);
}

TEST_F(LinkCommand, OutsideThreeDimensionalViewingOnlyEndsASession) {
    doc.iViewMode = kView2D;
    OnEnableLink(&doc, &frame);  // no session: nothing, no prompt
    EXPECT_EQ(doc.bLinkActive, 0);
    doc.bLinkActive = 1;
    OnEnableLink(&doc, &frame);  // ended without a question
    EXPECT_EQ(doc.bLinkActive, 0);
    // No answers were queued, and the empty record shows that neither call asked anything.
    EXPECT_TRUE(user.shown().empty());
}

TEST_F(LinkCommand, ActiveSessionInThreeDimensionsIsLeft) {
    doc.bLinkActive = 1;
    OnEnableLink(&doc, &frame);
    EXPECT_EQ(doc.bLinkActive, 0);
    // The session was set directly in the document, so the one refresh comes from ending it.
    EXPECT_EQ(StatusRefreshes(), 1);
    EXPECT_TRUE(user.shown().empty());
    OnEnableLink(nullptr, &frame);  // no document: nothing
}

TEST(ThermalShift, TogglesOnlyInEngineeringMode) {
    CTarvelDoc doc;
    // Outside engineering mode the call leaves the flag at 0; once the mode is on, each call flips
    // it.
    OnApplyThermalShift(&doc);
    EXPECT_EQ(doc.bApplyThermalShift, 0);
    doc.bEngineeringMode = 1;
    OnApplyThermalShift(&doc);
    EXPECT_EQ(doc.bApplyThermalShift, 1);
    OnApplyThermalShift(&doc);
    EXPECT_EQ(doc.bApplyThermalShift, 0);
    OnApplyThermalShift(nullptr);
}

}  // namespace
