// Closing the frame, clearing its windows, and closing the registration sessions before another
// task.
#include <QCloseEvent>
#include <string>

#include "document/CTarvelDoc.h"
#include "document/DocumentPanels.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"

namespace {

// With 2000 ms between them, ten requests can hold the calling thread for about 20 seconds per
// session before the busy question is asked.
constexpr int kStopPolls = 10;       // stop requests to a running registration
constexpr int kStopPollWait = 2000;  // milliseconds between them

}  // namespace

// Gives the document's workers up to six stop requests, 10 ms apart, and refuses the close if they
// are still busy after that. The refusal comes before any registration is cleared or bar closed,
// so the window that stays open keeps both.
void CMainFrame::closeEvent(QCloseEvent* event) {
    SettleAnimation();
    if (document_ != nullptr) {
        for (int poll = 0; poll < 6 && (document_->bBusy != 0 || document_->bWorkerBusy != 0);
             ++poll) {
            document_->bStopWorkers.exchange(1);
            Sleep(10);
        }
        if (document_->bBusy != 0 || document_->bWorkerBusy != 0) {
            event->ignore();
            return;
        }
    }
    Clear2DRegistration(0);
    Clear3DRegistration(0);
    for (CSizingControlBar* bar :
         {static_cast<CSizingControlBar*>(&reg2DBar_),
          static_cast<CSizingControlBar*>(&reg3DBar_),
          static_cast<CSizingControlBar*>(&profileBar_),
          static_cast<CSizingControlBar*>(&distBar_), static_cast<CSizingControlBar*>(&roiBar_),
          static_cast<CSizingControlBar*>(&gatingBar_),
          static_cast<CSizingControlBar*>(&navGLBar_)})
        if (!bar->isHidden()) bar->CloseByButton();
    // Despite its name this only stores the bars' sizes and layout. It runs after the loop, so
    // bars closed there are stored as closed, and the window still exists for SaveWindowRect to
    // measure.
    DestroyWindow();
    SaveWindowRect();
    event->accept();
}

void CMainFrame::OnClearWindows() {
    if (document_ == nullptr || document_->bBusy > 0) return;
    document_->TerminateLinkSession(0);
    StopAnimation(0);
    Clear2DRegistration(0);
    Clear3DRegistration(0);
    // Closing a registration can wait or put up a message box, so the busy count is read again
    // before the VOI array is freed.
    if (document_->bBusy <= 0) {
        if (!roiBar_.isHidden()) roiBar_.hide();
        delete[] document_->voiList.pVoi;
        // The whole list is replaced right after the delete, so no pointer to the freed array
        // stays in the document.
        document_->voiList = VoiList{};
        document_->bShowVoi = 0;
        update();
    }
    if (document_->bBusy <= 0 && !gatingBar_.isHidden()) gatingBar_.hide();
    document_->ClearDocument(1, 1, 0);
    SetFrameTitle("Tarvel - Untitled");
    update();
}

// Returns true when no 2D session stands in the way, either because none was loaded or because it
// was closed, and false when the user chose to keep it. A caller that passes a nonzero ask should
// give up its own task on false.
bool CMainFrame::Clear2DRegistration(int ask) {
    RegistrationPanel2D* panel = registration2D_;
    if (panel == nullptr || !panel->ImagesLoaded()) return true;
    std::string message;
    // The refresh callback holds a reference to the local message. That works because
    // CloseRegistration runs the callbacks before it returns; a session stored for later use would
    // refer to a dead string.
    return CloseRegistration(
        {reg2DBar_,
         "Images have been loaded for 2D registration. \nClear it first before proceeding for "
         "other task? ",
         "2D registration seems to be busy. Failed to stop it. \nClear it anyway? ",
         [panel] { return panel->RunningRegistrations(); }, [panel] { panel->SetStopFlag(1); },
         [panel] { panel->ClearAll(); },
         [panel, &message] { panel->DisplayImage(message, 4, 0, 1); }},
        ask);
}

// Without ask a loaded 3D session is closed as the 2D one is, so that callers that go on as if
// none were loaded find none.
bool CMainFrame::Clear3DRegistration(int ask) {
    RegistrationPanel3D* panel = registration3D_;
    if (panel == nullptr || !panel->ImagesLoaded()) return true;
    return CloseRegistration(
        {reg3DBar_,
         "Images have been loaded for 3D registration. \nClear it first before proceeding for "
         "other task?",
         "3D registration seems to be busy. Failed to stop it. \nClear it anyway? ",
         [panel] { return panel->RunningRegistrations(); }, [panel] { panel->SetStopFlag(1); },
         [panel] { panel->ResetState(); }, [panel] { panel->UpdateViews(4, -1, 0, 1, 1); }},
        ask);
}

bool CMainFrame::CloseRegistration(const RegistrationSession& session, int ask) {
    // Leaving a session open also brings its bar back if it was hidden, so the user can see what
    // blocked the other task.
    auto keep = [&] {
        if (session.bar.isHidden()) session.bar.show();
        session.refresh();
        return false;
    };
    if (ask != 0 && MessageBox(this, QString::fromUtf8(session.question),
                               QStringLiteral("Attention!"), MB_OKCANCEL) == IDCANCEL)
        return keep();
    // An idle registration skips the loop and costs no wait. A running one is asked again before
    // each wait: one that ends after 3 seconds gets two requests and is noticed at 4 seconds.
    for (int poll = 0; poll < kStopPolls && session.running() != 0; ++poll) {
        session.stop();
        Sleep(kStopPollWait);
    }
    // This question does not depend on ask, so a call with 0 can still open a box, though only
    // when the registration outlasted the polls.
    if (session.running() != 0 && MessageBox(this, QString::fromUtf8(session.busyQuestion),
                                             QStringLiteral("Attention!"), MB_YESNO) == IDNO)
        return keep();
    session.clear();
    session.refresh();
    if (!session.bar.isHidden()) session.bar.hide();
    // The closed session's view mode and file must not outlive it in the document.
    if (document_) document_->ClearDocument(1, 1, 0);
    return true;
}
