/*
 * Switches the link session on and off and keeps its two records, the document's own and the
 * peer's. Each mode change first blanks both, so nothing from an earlier session survives; a
 * nonzero code then fills the own record, which is broadcast through the frame unless the caller
 * forbids it. Bytes from the peer are decoded into the other record only.
 */
#include <QString>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "platform/qt/UserDialogs.h"

namespace {

void ClearLinkArea(DocumentState& s) {
    s.linkState = LinkViewState{};
    s.linkPeerState = LinkViewState{};
}

}  // namespace

int CTarvelDoc::SetLinkMode(std::string& message, int code, int leave, int noBroadcast) {
    message.clear();
    ClearLinkArea(*this);
    if (leave) {
        bLinkActive = 0;
        if (frame_) frame_->ShowLinkStatus();
        return 1;
    }
    bLinkActive = 1;
    if (code == 0) return 1;
    if (!FillLinkRecord(*this, code, linkState)) {
        message += "Invalid mode. ";
        return 0;
    }
    if (!noBroadcast && frame_) {
        frame_->ShowLinkStatus();
        frame_->BroadcastLinkState();
    }
    return 1;
}

// Returns 1 only when the person refuses to end the session, so the caller must drop its action; 0
// means go ahead, also when no session was active.
int CTarvelDoc::TerminateLinkSession(int ask) {
    if (!bLinkActive) return 0;
    if (ask && linkState.sessionCode > 100 && linkState.sourceWidth > 1 &&
        MessageBox(frame_ ? frame_->OwnerWindow() : nullptr,
                   "To continue your action, link session will be terminated. Continue?",
                   "Attention!", MB_YESNO) == IDNO)
        return 1;
    ClearLinkArea(*this);
    bLinkActive = 0;
    if (frame_) frame_->ShowLinkStatus();
    return 0;
}

int CTarvelDoc::MakeLinkSessionCode() const { return ::MakeLinkSessionCode(linkClock_); }

bool CTarvelDoc::TakePeerLinkRecord(const uint8_t* bytes, size_t size) {
    return DecodeLinkRecord(bytes, size, linkPeerState);
}
