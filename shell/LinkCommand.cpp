/*
 * Runs the two commands through the document: linking this viewing session and toggling the
 * thermal shift. OnEnableLink first ends or switches off linking where that applies, and otherwise
 * repeats AskLinkSession until the answer is final. The answer travels as one signed number to
 * SetLinkMode: the own code starts a session, zero waits for one, and a negative code joins the
 * session of that number.
 */
#include "shell/LinkCommand.h"

#include <cstdlib>
#include <string>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"

namespace {

enum class LinkChoice { Cancel, Again, Apply };

QWidget* Owner(DocumentFrame* frame) { return frame ? frame->OwnerWindow() : nullptr; }

// Session codes are clock times HHMMSS, those up to 100 moved past midnight (up to 240100).
constexpr long long kLargestSessionCode = 240100;

// The typed session to join: a number outside the session codes counts as 0, as letters do.
int TypedSessionCode(const QString& text) {
    // Digits too long for the type saturate at its largest value, so they land above the limit and
    // become 0 too. "143025" gives 143025, "250000" gives 0.
    const long long typed = std::strtoll(text.toLatin1().constData(), nullptr, 10);
    return typed < 0 || typed > kLargestSessionCode ? 0 : static_cast<int>(typed);
}

// One round of the prompt; `sessionCode` receives what SetLinkMode takes.
LinkChoice AskLinkSession(int ownCode, DocumentFrame* frame, int& sessionCode) {
    CAskValueDlg dlg;
    dlg.titleText = QStringLiteral("Link this viewing session with other sessions");
    dlg.messageText = QStringLiteral("It requires same view mode (2D or 3D)");
    dlg.valueShown[0] = 1;
    dlg.labelText[0] = QStringLiteral("Join an existing session (e.g.: %1) ").arg(ownCode);
    dlg.checkShown[0] = 1;
    dlg.checkText[0] = QStringLiteral("Initialize a link session (%1)").arg(ownCode);
    dlg.checkShown[1] = 1;
    dlg.checkText[1] = QStringLiteral("Enable to wait for a session");
    if (dlg.DoModal() != IDOK) return LinkChoice::Cancel;
    // The two check boxes exclude each other, and either one takes precedence over the typed code,
    // which is read only when both are clear.
    if (dlg.checkState1 && dlg.checkState2) {
        MessageBox(Owner(frame),
                   "Please choose one of the options (initialize or enable-and-wait), not both.",
                   "Attention!", MB_OK);
        return LinkChoice::Again;
    }
    if (dlg.checkState1) {
        sessionCode = ownCode;
        return LinkChoice::Apply;
    }
    if (dlg.checkState2) {
        sessionCode = 0;
        return LinkChoice::Apply;
    }
    const int typed = TypedSessionCode(dlg.valueText[0]);
    // Joining one's own code would mean joining oneself, so the user is asked first. Yes prompts
    // again, Cancel gives up, and No goes on with the code as typed.
    if (typed == ownCode) {
        const int answer = MessageBox(
            Owner(frame),
            "You want to link to an existing session (code can be found at top of the program "
            "window). However, the given session code is not adjusted."
            "\nThis is equivalent to starting a new session."
            "\nTry again to specify a session to link to?",
            "Attention!", MB_YESNOCANCEL);
        if (answer == IDYES) return LinkChoice::Again;
        if (answer == IDCANCEL) return LinkChoice::Cancel;
    }
    // The minus sign marks a join: 143025 is passed as -143025. A typed 0 has no sign and so
    // equals the waiting choice.
    sessionCode = -typed;
    return LinkChoice::Apply;
}

}  // namespace

void OnEnableLink(CTarvelDoc* doc, DocumentFrame* frame) {
    if (!doc) return;
    // Outside a loaded volume in mode 2 the command only ends a session, without a prompt.
    if (!doc->bVolumeLoaded || doc->iViewMode != 2) {
        doc->TerminateLinkSession(0);
        return;
    }
    // With a link active the same command switches it off, so it acts as a toggle and asks
    // nothing.
    if (doc->bLinkActive) {
        doc->bLinkActive = 0;
        if (frame) frame->ShowLinkStatus();
        return;
    }
    const int ownCode = doc->MakeLinkSessionCode();
    int sessionCode = 0;
    LinkChoice choice = LinkChoice::Again;
    while (choice == LinkChoice::Again) choice = AskLinkSession(ownCode, frame, sessionCode);
    // Cancelling leaves the document's link mode untouched, since SetLinkMode has not been called
    // yet.
    if (choice == LinkChoice::Cancel) return;
    std::string ignored;
    doc->SetLinkMode(ignored, sessionCode, 0, 0);
    if (frame) frame->ShowLinkStatus();
}

void OnApplyThermalShift(CTarvelDoc* doc) {
    if (doc && doc->bEngineeringMode) doc->bApplyThermalShift = doc->bApplyThermalShift ? 0 : 1;
}
