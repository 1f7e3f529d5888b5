// The View menu's commands of the frame itself: showing and hiding the coronal and sagittal
// views, the single VOI, and turning or shifting the highlighted view by its rotation step.
#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvelView.h"

namespace {

// A window that does not exist counts as not highlighted, so callers need no null test.
bool Highlighted(DocumentView& view, ImageWindowId id) {
    const ImageWindowModel* window = view.ImageWindow(id);
    return window != nullptr && window->bHighlighted != 0;
}

TargetWindow HighlightedTarget(DocumentView& view, int32_t viewMode) {
    return RotateTarget(viewMode, Highlighted(view, ImageWindowId::Transaxial),
                        Highlighted(view, ImageWindowId::Coronal),
                        Highlighted(view, ImageWindowId::Sagittal));
}

}  // namespace

// Flips one view's flag and brings the windows into line with it. The wait for an idle document
// comes first: if it fails, the flag is left as it was.
void CMainFrame::ShowView(bool coronal) {
    CTarvelDoc* doc = document_;
    if (doc == nullptr || view_ == nullptr || !doc->WaitWhileBusy(3, 1)) return;
    // A reference into the document, so the assignment below changes the document's own flag;
    // wasShown keeps the old state for the branches.
    int32_t& shown = coronal ? doc->bShowCoronal : doc->bShowSagittal;
    const bool wasShown = shown != 0;
    shown = wasShown ? 0 : 1;
    const int32_t mode = doc->iViewMode;
    if ((mode == 2 || mode == 3) && doc->bVolumeLoaded) {
        // Just a view that comes up needs a new cut. Its bit goes into the update mask (2 coronal,
        // 4 sagittal), the stop flag is raised, and NavigateTo then runs at the unchanged
        // position.
        if (!wasShown) {
            doc->iUpdateMask += coronal ? 2 : 4;
            doc->bStopWorkers.exchange(1);
            // The navigation window needs both side views: it opens when the second one appears
            // and is hidden as soon as either goes.
            const int32_t other = coronal ? doc->bShowSagittal : doc->bShowCoronal;
            if (doc->bShowGLWindow && other) navGLBar_.show();
            doc->NavigateTo(doc->iCurX, doc->iCurY, doc->iCurZ, 0, 255, 0);
        } else if (!navGLBar_.isHidden()) {
            navGLBar_.hide();
        }
    } else if ((mode == 5 || mode == 7) && registration3D_ != nullptr) {
        if (!wasShown) {
            // The panel keeps its own point, transform and pose; only the redraw is asked.
            std::string message;
            registration3D_->RetrieveViews(message, doc->iCurX, doc->iCurY, doc->iCurZ, 0, 0, 1);
        } else {
            registration3D_->UpdateViews(4, -1, 0, 1, 1);
        }
    }
    // The layout runs in every mode, also when neither branch above applied, because the flag has
    // changed by now.
    view_->LayoutWindows(0);
}

void CMainFrame::OnShowCoronal() { ShowView(true); }
void CMainFrame::OnShowSagittal() { ShowView(false); }

void CMainFrame::OnSingleVoi() {
    CTarvelDoc* doc = document_;
    if (doc == nullptr || view_ == nullptr) return;
    // Needs a loaded volume in mode 2; mode 1 is accepted without that test.
    if (!((doc->bVolumeLoaded && doc->iViewMode == 2) || doc->iViewMode == 1)) return;
    // Zero and negative values both count as hidden and become 1; a positive value becomes 0.
    doc->bShowVoi = doc->bShowVoi <= 0 ? 1 : 0;
    view_->ApplyDisplayOptions();
    view_->ShowRoiStatus(0);
}

// The sign of the factor gives the direction and its size the number of rotation steps: 1 and -1
// for the single commands, 10 and -10 for the large ones. The turn itself is left to the main
// view, which gets the amount and the target window in a registered message.
void CMainFrame::RotateHighlighted(int factor) {
    CTarvelDoc* doc = document_;
    if (doc == nullptr || view_ == nullptr) return;
    StopAnimation(100);
    const TargetWindow target = HighlightedTarget(*view_, doc->iViewMode);
    // With no target window nothing is sent, though the animation has been stopped already.
    if (target == TargetWindow::None) return;
    // Every 3D window turns by the transaxial window's step.
    const ImageWindowModel* window = view_->ImageWindow(
        target == TargetWindow::TwoD ? ImageWindowId::TwoD : ImageWindowId::Transaxial);
    if (window == nullptr || mainView_ == nullptr) return;
    SendRegisteredMessage(mainView_, msgRotateImageView,
                          WParamOf(RotateThousandths(window->fMaxRotationStep, factor)),
                          RotateCode(target));
}

void CMainFrame::OnRotateLeft1() { RotateHighlighted(1); }
void CMainFrame::OnRotateRight1() { RotateHighlighted(-1); }
void CMainFrame::OnRotateLeft10() { RotateHighlighted(10); }
void CMainFrame::OnRotateRight10() { RotateHighlighted(-10); }

// Passes a shift to the registration panel of the current mode. Nothing moves when that panel is
// missing or its bar is hidden, but the animation is stopped in either case.
void CMainFrame::ShiftHighlighted(ShiftCommand command) {
    CTarvelDoc* doc = document_;
    if (doc == nullptr || view_ == nullptr) return;
    StopAnimation(100);
    const int32_t mode = doc->iViewMode;
    // In 2D registration the four directions map straight onto the panel's buttons, whichever
    // window is highlighted.
    if ((mode == 4 || mode == 6) && !reg2DBar_.isHidden() && registration2D_ != nullptr) {
        switch (command) {
        case ShiftCommand::Left:
            return registration2D_->OnShiftLeft();
        case ShiftCommand::Right:
            return registration2D_->OnShiftRight();
        case ShiftCommand::Up:
            return registration2D_->OnShiftUp();
        case ShiftCommand::Down:
            return registration2D_->OnShiftDown();
        }
        return;
    }
    if ((mode != 5 && mode != 7) || reg3DBar_.isHidden() || registration3D_ == nullptr) return;
    RegistrationPanel3D& panel = *registration3D_;
    // In 3D the same arrow can mean a different axis, so the button is chosen from the direction
    // together with the highlighted window. None means that the pair has no button, and the
    // command is dropped.
    switch (ShiftButtonFor(command, HighlightedTarget(*view_, mode))) {
    case ShiftButton::XLeft:
        return panel.OnShiftXLeft();
    case ShiftButton::XRight:
        return panel.OnShiftXRight();
    case ShiftButton::YUp:
        return panel.OnShiftYUp();
    case ShiftButton::YDown:
        return panel.OnShiftYDown();
    case ShiftButton::ZUp:
        return panel.OnShiftZUp();
    case ShiftButton::ZDown:
        return panel.OnShiftZDown();
    case ShiftButton::None:
        return;
    }
}

void CMainFrame::OnShiftLeft() { ShiftHighlighted(ShiftCommand::Left); }
void CMainFrame::OnShiftRight() { ShiftHighlighted(ShiftCommand::Right); }
void CMainFrame::OnShiftUp() { ShiftHighlighted(ShiftCommand::Up); }
void CMainFrame::OnShiftDown() { ShiftHighlighted(ShiftCommand::Down); }
