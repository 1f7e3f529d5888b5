#include "shell/CMainFrame.h"

#include <cstring>

#include "document/CTarvelDoc.h"

void CMainFrame::SetLinkFolder(const std::string& folder) {
    linkChannel_ = std::make_unique<LinkChannel>(folder);
}

void CMainFrame::BroadcastLinkState() {
    if (document_ == nullptr || document_->bLinkActive == 0) return;
    const LinkViewState& own = document_->linkState;
    // A waiting copy (code within -99..99) has nothing a peer could follow.
    if (own.sessionCode > -100 && own.sessionCode < 100) return;
    if (own.sourceWidth == 0 || own.sourceHeight == 0 || own.imageCount == 0 || own.bins == 0)
        return;
    LinkRecordBytes bytes;
    static_assert(sizeof own == std::tuple_size_v<LinkRecordBytes>);
    std::memcpy(bytes.data(), &own, bytes.size());
    linkChannel_->Broadcast(bytes);
}
