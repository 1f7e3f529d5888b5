// Turning the orthogonal views: the handler of "Rotate_Image_View" that every rotation road
// ends in, and the View menu's rotate commands.
#include <cmath>
#include <cstdio>

#include "core/angles.h"
#include "core/message_params.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CTarvelView.h"
#include "shell/engine/view_rotation.h"

namespace {

// 360 minus an Euler angle, folded below 360.
float ShownAngle(float a) {
    // An angle of 90 shows as 270. An angle of 0 gives 360, which the next line folds to 0.
    const float v = 360.0f - a;
    return v >= 360.0f ? v - 360.0f : v;
}

}  // namespace

// Modes 4 and 5 hand the turn to their registration panel and leave the document's pose alone. The
// other modes change poseView, then move the current position from the old pose into the new one
// and show it. Returns what Navigate returned, or 0 where it was not called.
LRESULT CTarvelView::OnRotateImageView(WPARAM wParam, LPARAM lParam) {
    if (!Ready()) return 0;
    const int32_t mode = doc_->iViewMode;
    if (!doc_->bVolumeLoaded && mode != 1 && mode != 4 && mode != 5) return 0;
    // Copied before anything turns, since the position and the distance points must later be taken
    // out of this pose.
    const RegPose oldPose = doc_->poseView;
    DocumentFrame* frame = Frame();
    frame->StopAnimation(0);
    const RotateNotice notice = DecodeRotateNotice(wParam, lParam);
    // The start of a drag has done its work once the animation is stopped.
    if (notice.dragStart) return 0;
    float angle = static_cast<float>(notice.angleDegrees);
    const int view = notice.axis;
    if (mode == 4) {
        RegistrationPanel2D* panel = frame->Registration2D();
        // A flat image turns only in its own plane, so notices for other axes are dropped here, as
        // are those that come while the panel's bar is hidden.
        if (view == 0 && panel && frame->IsBarVisible(ControlBar::Registration2D)) {
            if (notice.reset)
                panel->OnReset();
            else
                panel->AddTransform(angle, 0, 0);
        }
        return 0;
    }
    if (mode == 5) {
        RegistrationPanel3D* panel = frame->Registration3D();
        if (panel && frame->IsBarVisible(ControlBar::Registration3D)) {
            if (notice.reset)
                panel->OnReset();
            else
                panel->ApplyManualTransform(view, angle, 0, 0);
        }
        return 0;
    }
    if (notice.reset) {
        // Cancels the running sum: with 30 degrees accumulated, the angle becomes -30 and the sum
        // below returns to 0.
        angle = -doc_->fRotAngle2D;
    } else if ((view == 1 || view == 2) && !doc_->bImg3DInRam) {
        // Turning out of the slice plane needs the volume in memory. While the document is
        // processing, it is moved without asking and a failure shows no message.
        std::string reason;
        if (doc_->bProcessing.load()) {
            if (!doc_->MoveVolumeToMemory(reason, 1)) angle = 0;
        } else {
            std::string text = "3D rotation requires data being stored in memory.";
            if (doc_->memMgr.bytesPerPixel == 2)
                text += "\n 16-bit pixels will be converted into 8-bit using current range.";
            text += "\n Load it from temp buffer? ";
            if (MessageBox(frame->OwnerWindow(), QString::fromStdString(text), "Attention!",
                           MB_OKCANCEL) != IDOK) {
                // A refusal does not leave the handler: the turn goes on with angle 0, so the pose
                // keeps its orientation and the views are still navigated and the status text
                // renewed.
                angle = 0;
            } else if (!doc_->MoveVolumeToMemory(reason, 1)) {
                MessageBox(
                    frame->OwnerWindow(),
                    QString::fromStdString(reason + "\nFailed loading. No 3D rotation possible."),
                    "Error!", MB_OK);
                angle = 0;
            }
        }
    }
    doc_->fRotAngle2D = FoldedAngle(doc_->fRotAngle2D + angle);
    const bool loaded = doc_->bVolumeLoaded != 0;
    // Slice spacing relative to the pixel width: 2.0 for pixels of 10 and slices of 20. A pixel
    // width that is not positive gives 1 instead of a division by zero.
    const float r = doc_->fPixelSizeX > 0 ? doc_->fPixelSizeZ / doc_->fPixelSizeX : 1.0f;
    VoxelPosition position{doc_->iCurX, doc_->iCurY, doc_->iCurZ};
    // The position is first taken back to the unturned volume with the old pose. After the pose
    // has changed it is turned forward again, so the views stay on the same point of the object.
    if (loaded && PoseIsRotated(oldPose))
        position = UnturnedPosition(oldPose, position, doc_->nVolWidth, doc_->nVolHeight,
                                    doc_->nVolSlicesTotal, r);
    const float radians = static_cast<float>(angle * kPi / 180.0);
    // A reset sets the pose anew instead of turning it back by the angle, so it also clears turns
    // about the other axes. View 0 turns about axis 2 with the sign reversed: 90 degrees become
    // about -1.571 radians. Views 1 and 2 turn about axes 1 and 0 with the sign kept.
    if (notice.reset)
        doc_->poseView.Reset();
    else if (view == 0)
        doc_->poseView.RotateAboutAxis(-radians, 2);
    else if (view == 1)
        doc_->poseView.RotateAboutAxis(radians, 1);
    else
        doc_->poseView.RotateAboutAxis(radians, 0);
    if (loaded)
        position = TurnedPosition(doc_->poseView, position, doc_->nVolWidth, doc_->nVolHeight,
                                  doc_->nVolSlicesTotal, r);
    SetPane(2, "");
    LRESULT result = 0;
    if (mode != 1 && loaded) {
        if (mode != 3) {
            // Voxel proportions as loaded, relative to x, with the resize factors included. With x
            // resized by 2 at pixel size 10 and z by 1 at 20, zr is 20 / 20 = 1.
            const float zr = static_cast<float>(doc_->iResizeZ) * doc_->fPixelSizeZ /
                             (static_cast<float>(doc_->iResizeX) * doc_->fPixelSizeX);
            const float yr = static_cast<float>(doc_->iResizeY) * doc_->fPixelSizeY /
                             (static_cast<float>(doc_->iResizeX) * doc_->fPixelSizeX);
            const PointFrame pointFrame{
                {doc_->iResizeX, doc_->iResizeY, doc_->iResizeZ}, doc_->iSeqFirst, doc_->iSeqStep};
            // The remapping works in loaded coordinates, so the points are converted, moved from
            // the old pose to the new, and converted back with the same frame. Leaving out either
            // conversion would mix the two coordinate systems.
            DistPointsToLoaded(doc_->distPoints, pointFrame);
            RemapDistancePoints(doc_->distPoints, oldPose, doc_->poseView, doc_->nVolWidth,
                                doc_->nVolHeight, doc_->nVolSlicesTotal, zr, yr);
            DistPointsToDocument(doc_->distPoints, pointFrame);
            if (DistancePanel* panel = frame->Distances()) panel->UpdatePointList(-1);
        }
        doc_->iUpdateMask = 7;
        doc_->bStopWorkers.store(1);
        result = Navigate(position.x, position.y, position.z, 1, 255, notice.quiet ? 0 : 1);
    }
    // Mode 1 has no volume position to navigate to, so its current image is drawn again instead.
    if (mode == 1) doc_->UpdateImageAndTitle(1, doc_->iCurImage, 0, 0, -1, 1);
    SetZoomStatus(ZoomText(doc_->iZoomPercent), RotationText(doc_->poseView), false, 0);
    return result;
}

// Sends a turn for the highlighted window, with lParam 0, 100 or 200 naming the transaxial,
// coronal or sagittal view. If several are highlighted, the first in that order wins; if none is,
// nothing turns. Modes 1, 4 and 6 have a single image and send 0. The angle is in thousandths of a
// degree, so 90000 is a quarter turn.
int CTarvelView::RotateCommand(int thousandths) {
    if (!Ready()) return 0;
    const int32_t mode = doc_->iViewMode;
    LPARAM lParam = 0;
    if (mode == 2 || mode == 3 || mode == 5 || mode == 7) {
        if (windows_[kWinTransaxial]->bHighlighted)
            lParam = 0;
        else if (windows_[kWinCoronal]->bHighlighted)
            lParam = 100;
        else if (windows_[kWinSagittal]->bHighlighted)
            lParam = 200;
        else
            return 0;
    } else if (mode != 1 && mode != 4 && mode != 6) {
        return 0;
    }
    return static_cast<int>(OnRotateImageView(WParamOf(thousandths), lParam));
}

// The registration modes reset through their panel, whether or not its bar is visible. Modes 1 to
// 3 go through the rotation handler.
void CTarvelView::OnResetRotation() {
    if (!Ready()) return;
    DocumentFrame* frame = Frame();
    frame->StopAnimation(100);
    const int32_t mode = doc_->iViewMode;
    if (mode == 5 || mode == 7) {
        if (RegistrationPanel3D* panel = frame->Registration3D()) panel->OnReset();
    } else if (mode == 4 || mode == 6) {
        if (RegistrationPanel2D* panel = frame->Registration2D()) panel->OnReset();
    } else if (mode >= 1 && mode <= 3) {
        // An lParam of 1 marks the notice as a reset; the angle in wParam is not used then.
        OnRotateImageView(0, 1);
    }
}

void CTarvelView::OnRotate90Left() {
    if (!Ready()) return;
    DocumentFrame* frame = Frame();
    frame->StopAnimation(100);
    const int32_t mode = doc_->iViewMode;
    // The animation has already been stopped at this point, even when the turn is then refused.
    if (mode >= 1 && mode <= 3 && doc_->bBusy.load()) return;
    RegistrationPanel2D* panel2D = frame->Registration2D();
    RegistrationPanel3D* panel3D = frame->Registration3D();
    if ((mode == 4 || mode == 6) && panel2D && panel2D->RunningRegistrations()) return;
    if ((mode == 5 || mode == 7) && panel3D && panel3D->RunningRegistrations()) return;
    RotateCommand(90000);
}

void CTarvelView::OnRotate180() {
    if (!Ready()) return;
    Frame()->StopAnimation(100);
    RotateCommand(180000);
}

void CTarvelView::OnRotate90Right() {
    if (!Ready()) return;
    Frame()->StopAnimation(100);
    RotateCommand(-90000);
}

// Writes the typed orientation straight into the pose, then calls the rotation handler with a zero
// turn to bring the views up to date. Cancelling leaves the pose unchanged.
void CTarvelView::OnRotateAny() {
    if (!Ready()) return;
    Frame()->StopAnimation(100);
    float a = 0, b = 0, c = 0;
    doc_->poseView.GetEulerAngles(&a, &b, &c, true);
    char text[64];
    CAskValueDlg dlg(Frame()->OwnerWindow());
    const bool twoD = doc_->iViewMode == 1;
    dlg.titleText = twoD ? "Image rotation" : "Image rotation (defined by Euler angles)";
    dlg.messageText =
        QString("(Alternative: Ctrl+left-mouse on the image view%1)").arg(twoD ? "" : "s");
    // Only the first angle is shown reversed; the line that stores the typed values reverses it
    // back. A stored 270 shows as 90, and a typed 90 is stored as 270.
    const float shown[3] = {ShownAngle(a), b, c};
    const char* labels[3] = {twoD ? "Rotate to angle (in deg, CCW): " : "Alpha (deg.): ",
                             "Beta (deg.): ", "Gamma (deg.): "};
    const int count = twoD ? 1 : 3;
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(shown[i]));
        dlg.valueShown[i] = 1;
        dlg.labelText[i] = labels[i];
        dlg.valueText[i] = text;
    }
    if (dlg.DoModal() != IDOK) return;
    // The zeros stand for fields not shown in mode 1 and for text that does not begin with a
    // number, which sscanf leaves unread.
    float v[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
        std::sscanf(dlg.valueText[i].toStdString().c_str(), "%f", &v[i]);
    doc_->poseView.SetEulerAngles(360.0f - v[0], v[1], v[2]);
    // A second or third angle beyond 0.0001 tilts the volume out of the slice plane. The notice
    // then names the coronal view, so that the handler brings the volume into memory first.
    const LPARAM lParam = !twoD && (std::fabs(v[1]) > 1e-4f || std::fabs(v[2]) > 1e-4f) ? 100 : 0;
    OnRotateImageView(0, lParam);
}

void CTarvelView::OnUpdateResetRotation(CommandState& state) {
    state.enabled = false;
    if (!doc_) return;
    const int32_t mode = doc_->iViewMode;
    if ((doc_->bVolumeLoaded || mode == 1) && !doc_->bBusy.load()) {
        float a = 0, b = 0, c = 0;
        doc_->poseView.GetEulerAngles(&a, &b, &c, true);
        // One angle that differs from both 0 and a full turn is enough: 90 enables the command,
        // 360 does not. The small threshold ignores rounding residue.
        for (float e : {a, b, c})
            if (e > 1e-6f && e < 360.0f) state.enabled = true;
    }
}

void CTarvelView::OnUpdateRotate(CommandState& state) {
    state.enabled = false;
    if (!doc_) return;
    const int32_t mode = doc_->iViewMode;
    const bool highlighted = windows_[kWinTransaxial]->bHighlighted ||
                             windows_[kWinCoronal]->bHighlighted ||
                             windows_[kWinSagittal]->bHighlighted;
    // The frame and its panels may be absent here; an absent panel counts as having no
    // registration running.
    DocumentFrame* frame = Frame();
    RegistrationPanel2D* panel2D = frame ? frame->Registration2D() : nullptr;
    RegistrationPanel3D* panel3D = frame ? frame->Registration3D() : nullptr;
    if (mode == 2 || mode == 3)
        state.enabled = highlighted && !doc_->bBusy.load();
    else if (mode == 5 || mode == 7)
        state.enabled = highlighted && !(panel3D && panel3D->RunningRegistrations());
    else if (mode == 1)
        state.enabled = !doc_->bBusy.load();
    else if (mode == 4 || mode == 6)
        state.enabled = !(panel2D && panel2D->RunningRegistrations());
}

void CTarvelView::OnUpdateRotateAny(CommandState& state) {
    state.enabled = doc_ && !doc_->bBusy.load() && (doc_->bVolumeLoaded || doc_->iViewMode == 1);
}
