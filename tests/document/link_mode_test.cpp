// The document's link session: starting, waiting, leaving, ending with and without asking, and
// taking a peer's record.
#include <gtest/gtest.h>

#include "document/CTarvelDoc.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"

namespace {

using tq::test::CallLog;

// Gives the document a 2D view with a size and an image count, the state in which a link with a
// session code can start.
void Make2D(CTarvelDoc& doc) {
    doc.iViewMode = kView2D;
    doc.nImageWidth = 640;
    doc.nImageHeight = 480;
    doc.dsInfo.iTotalSeq = 100;
}

TEST(DocumentLink, StartWaitAndInvalidMode) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    // Text left from before, to show that the call clears it.
    std::string message = "old";
    // Waiting for any session: active, nothing filled, nothing sent.
    EXPECT_EQ(doc.SetLinkMode(message, 0, 0, 0), 1);
    EXPECT_EQ(doc.bLinkActive, 1);
    EXPECT_EQ(doc.linkState.viewMode, 0);
    EXPECT_EQ(message, "");
    EXPECT_TRUE(frame.log.empty());

    // Nothing shown: the mode cannot be linked, the session stays active and cleared.
    EXPECT_EQ(doc.SetLinkMode(message, 123456, 0, 0), 0);
    EXPECT_EQ(message, "Invalid mode. ");
    EXPECT_EQ(doc.bLinkActive, 1);
    EXPECT_TRUE(frame.log.empty());

    Make2D(doc);
    // A leftover peer mode, so that the 0 expected below proves the clearing.
    doc.linkPeerState.viewMode = 1;
    EXPECT_EQ(doc.SetLinkMode(message, 123456, 0, 0), 1);
    EXPECT_EQ(doc.linkState.sessionCode, 123456);
    EXPECT_EQ(doc.linkPeerState.viewMode, 0);  // both records are cleared together
    EXPECT_EQ(frame.log, (CallLog{"ShowLinkStatus()", "BroadcastLinkState()"}));
    frame.log.clear();
    // With the last argument 1 the same start succeeds without any call to the frame.
    EXPECT_EQ(doc.SetLinkMode(message, 123456, 0, 1), 1);
    EXPECT_TRUE(frame.log.empty());

    // With the third argument 1 the session is left: the status display is updated, but no state
    // is broadcast.
    EXPECT_EQ(doc.SetLinkMode(message, 0, 1, 0), 1);
    EXPECT_EQ(doc.bLinkActive, 0);
    EXPECT_EQ(frame.log, CallLog{"ShowLinkStatus()"});
}

TEST(DocumentLink, TerminateAsksOnlyAnEstablishedSessionAndNoKeepsIt) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    Make2D(doc);
    // 0 tells the caller to go on, and 1 that the user chose to keep the session.
    EXPECT_EQ(doc.TerminateLinkSession(1), 0);  // no session: nothing asked

    std::string message;
    doc.SetLinkMode(message, 123456, 0, 1);
    {
        // The scope gives this user its own answers and list of boxes, apart from the user of the
        // next block.
        ScriptedUser user;
        user.AnswerMessageBox(IDNO);
        EXPECT_EQ(doc.TerminateLinkSession(1), 1);
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Attention!");
        EXPECT_EQ(user.shown()[0].text,
                  "To continue your action, link session will be terminated. Continue?");
        EXPECT_EQ(user.shown()[0].type, MB_YESNO);
    }
    EXPECT_EQ(doc.bLinkActive, 1);
    EXPECT_EQ(doc.linkState.sessionCode, 123456);
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDYES);
        EXPECT_EQ(doc.TerminateLinkSession(1), 0);
    }
    EXPECT_EQ(doc.bLinkActive, 0);
    EXPECT_EQ(doc.linkState.sessionCode, 0);

    // Silently: without asking, and with a waiting or joining session that sends nothing.
    for (int code : {0, -123456}) {
        // Code 0 waits and a negative code joins; neither counts as established, so even with
        // asking requested the session ends without a box.
        doc.SetLinkMode(message, code, 0, 1);
        frame.log.clear();
        EXPECT_EQ(doc.TerminateLinkSession(1), 0) << code;  // the test's user expects no box
        EXPECT_EQ(frame.log, CallLog{"ShowLinkStatus()"});
    }
    doc.SetLinkMode(message, 123456, 0, 1);
    // With 0 even an established session ends unasked.
    EXPECT_EQ(doc.TerminateLinkSession(0), 0);
    EXPECT_EQ(doc.bLinkActive, 0);
}

TEST(DocumentLink, SessionCodeFromTheDocumentsClockAndPeerRecordsOnlyDecoded) {
    CTarvelDoc doc;
    doc.SetLinkClock([] { return ClockTime{0, 0, 30}; });
    // The digits are hour, minute and second, with midnight's hour written as 24: 24 * 10000 + 0 *
    // 100 + 30. The code thus keeps six digits and cannot be 0, which means waiting.
    EXPECT_EQ(doc.MakeLinkSessionCode(), 240030);

    Make2D(doc);
    std::string message;
    doc.SetLinkMode(message, 123456, 0, 1);
    LinkViewState sent = doc.linkState;
    // Points into sent itself, so the changes made below are part of the second record.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&sent);
    EXPECT_TRUE(doc.TakePeerLinkRecord(bytes, sizeof sent));
    EXPECT_EQ(doc.linkPeerState.sessionCode, 123456);
    // Damages the token and changes the code as well: the old code still being there shows that a
    // refused record leaves the peer state untouched.
    sent.token[0] = 'x';
    sent.sessionCode = 7;
    EXPECT_FALSE(doc.TakePeerLinkRecord(bytes, sizeof sent));
    EXPECT_EQ(doc.linkPeerState.sessionCode, 123456);
}

}  // namespace
