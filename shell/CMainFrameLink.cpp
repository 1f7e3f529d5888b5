#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

#include "core/window_messages.h"
#include "document/CTarvelDoc.h"
#include "document/engine/link_session.h"
#include "platform/dialog_codes.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"

void CMainFrame::ListenForLinkRecords() {
    messages_.Add(msgLink, [this](WPARAM wParam, LPARAM lParam) {
        return OnLinkMessage(wParam, lParam);
    });
    linkNotifier_ = std::make_unique<LinkChannelNotifier>(
        *linkChannel_, [this](const LinkRecordBytes& record) { OnCopyData(record); });
}

void CMainFrame::SetLinkFolder(const std::string& folder) {
    linkNotifier_.reset();
    linkChannel_ = std::make_unique<LinkChannel>(folder);
    ListenForLinkRecords();
}

void CMainFrame::BroadcastLinkState() {
    if (document_ == nullptr || document_->bLinkActive == 0) return;
    const LinkViewState& own = document_->linkState;
    // Only a member or a joiner speaks: a waiting copy (-100..100) has nothing to follow.
    if (own.sessionCode > -101 && own.sessionCode < 101) return;
    if (own.sourceWidth == 0 || own.sourceHeight == 0 || own.imageCount == 0 || own.bins == 0)
        return;
    LinkRecordBytes bytes;
    static_assert(sizeof own == std::tuple_size_v<LinkRecordBytes>);
    std::memcpy(bytes.data(), &own, bytes.size());
    linkChannel_->Broadcast(bytes);
}

int CMainFrame::OnCopyData(const LinkRecordBytes& record) {
    if (document_ == nullptr || document_->bLinkActive == 0) return 0;
    int result = 0;
    try {
        // The channel has vouched for size, identifier, user and sender; the record itself is
        // kept only when it decodes.
        if (document_->TakePeerLinkRecord(record.data(), record.size())) {
            const LinkHandshake answer =
                AnswerLinkRecord(document_->linkState, document_->linkPeerState);
            switch (answer.reply) {
            case LinkReply::Ignore:
                break;
            case LinkReply::Join: {
                // Rebuilt for the member's session without moving; its next record moves us.
                std::string message;
                document_->SetLinkMode(message, answer.ownCode, 0, 1);
                break;
            }
            case LinkReply::Apply:
                document_->linkState.sessionCode = answer.ownCode;
                // Navigation waits for the event loop, so that the sender is never held up.
                result = PostRegisteredMessage(this, msgLink, 0, 0) ? 1 : 0;
                break;
            case LinkReply::Relay:
                document_->linkState.sessionCode = answer.ownCode;
                BroadcastLinkState();
                break;
            }
        }
    } catch (const std::exception&) {
        result = 0;
    }
    ShowLinkStatus();
    return result;
}

LRESULT CMainFrame::OnLinkMessage(WPARAM, LPARAM) {
    if (document_ == nullptr) return 0;
    CTarvelDoc& doc = *document_;
    const LinkViewState& own = doc.linkState;
    const LinkViewState received = doc.linkPeerState;
    // Positions are followed in whole-volume 3D viewing only.
    if (own.viewMode != kView3D || doc.iViewMode != own.viewMode ||
        received.viewMode != own.viewMode)
        return 0;
    const std::optional<LinkPosition> p = ConvertLinkPosition(doc, received);
    if (!p) return 0;
    const bool rotated = received.axesPresent > 0.5f;
    if (!rotated && p->x == own.x && p->y == own.y && p->z == own.z && p->bin == own.bin)
        return 0;
    try {
        if (rotated && view_ != nullptr) {
            vec3 u(received.axis0[0], received.axis0[1], received.axis0[2]);
            vec3 v(received.axis1[0], received.axis1[1], received.axis1[2]);
            doc.poseView.SetFromAxes(u, v);
            const bool inMemory = doc.bImg3DInRam != 0 && doc.pImg3D != nullptr &&
                                  doc.pImg3D->rows != nullptr && doc.pImg3D->slices > 0;
            std::string message;
            if (std::fabs(doc.poseView.axis2.z - 1.0f) >= 1e-6f && !inMemory &&
                !doc.MoveVolumeToMemory(message, 1)) {
                MessageBox(this,
                           QString::fromStdString(message +
                                                  "\nFailed loading. No 3D rotation possible."),
                           QStringLiteral("Error!"), MB_OK);
                // Planes are cut turned only from memory: the position comes without the turn.
                doc.poseView.Reset();
            }
        }
        doc.NavigateTo(p->x, p->y, p->z, 1, static_cast<uint8_t>(p->bin), 0);
    } catch (const std::exception&) {
        // The position stays where it was; the sender has long moved on.
    }
    return 0;
}
