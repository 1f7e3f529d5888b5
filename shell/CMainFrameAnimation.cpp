// The animation timer: one timer of the frame steps through the images or bins of a 2D series,
// or moves a slice position of the 3D view, at the document's speed.
#include <QTimerEvent>

#include "document/CTarvelDoc.h"
#include "shell/AnimationTarget.h"
#include "shell/CMainFrame.h"

// iAnimationTimer doubles as the running flag, so a start while it is non-zero does nothing. There
// must also be something to step through: a volume of two or more slices, or a 2D view with two or
// more files.
void CMainFrame::StartAnimation() {
    if (document_ == nullptr || iAnimationTimer != 0) return;
    const bool volume = document_->bVolumeLoaded != 0 && document_->nVolSlices > 1;
    const bool series = document_->iViewMode == kView2D && document_->dsInfo.iFilesFound > 1;
    if (!volume && !series) return;
    // A stored speed of 0 would divide by zero: it runs at one frame per second.
    const int speed = document_->iAnimationSpeed & 0xFF;
    // Whole milliseconds: a speed of 25 gives 40 ms, and 255, the largest the mask lets through,
    // gives 3 ms.
    animationPeriod_ = 1000 / (speed == 0 ? 1 : speed);
    iAnimationTimer = startTimer(animationPeriod_, Qt::PreciseTimer);
}

// The pause is taken only if a timer was killed; the busy flag is released in either case, so that
// later ticks are not shut out.
void CMainFrame::StopAnimation(int milliseconds) {
    if (iAnimationTimer != 0) {
        killTimer(iAnimationTimer);
        iAnimationTimer = 0;
        Sleep(milliseconds);
    }
    bTimerBusy.exchange(0);
}

// Costs its one-second wait only if an animation was running, and does not start it again
// afterwards.
void CMainFrame::SettleAnimation() {
    if (iAnimationTimer == 0) return;
    StopAnimation(0);
    Sleep(1000);
}

void CMainFrame::OnAnimation() {
    if (iAnimationTimer != 0)
        StopAnimation(0);
    else
        StartAnimation();
    setFocus();
}

void CMainFrame::OnAnimationReverse() {
    if (iAnimationTimer == 0 || document_ == nullptr) return;
    // 0 and 1 both become -1, and -1 becomes 1, so a reversed series has left the one-way mode
    // that 0 selects in OnTimer.
    document_->bAnimationCyclic =
        document_->bAnimationCyclic == 0 ? -1 : -document_->bAnimationCyclic;
}

void CMainFrame::timerEvent(QTimerEvent* event) {
    if (event->timerId() != iAnimationTimer || iAnimationTimer == 0) {
        QMainWindow::timerEvent(event);
        return;
    }
    OnTimer();
}

void CMainFrame::OnTimer() {
    CTarvelDoc* doc = document_;
    // A tick that arrives while another is still being handled is dropped, not queued.
    if (doc == nullptr || bTimerBusy.load() != 0) return;
    bTimerBusy.exchange(1);
    int axis = doc->iAnimationAxis & 0xFF;
    // An axis whose view or bins are not available falls back to 0. Just the low byte holds the
    // axis, so the higher bits of iAnimationAxis are kept.
    if ((axis == 1 && !(doc->bVolumeLoaded != 0 && doc->bShowCoronal != 0)) ||
        (axis == 2 && !(doc->bVolumeLoaded != 0 && doc->bShowSagittal != 0)) ||
        (axis == 3 && doc->nBins < 2)) {
        axis = 0;
        doc->iAnimationAxis &= ~0xFF;
    }
    try {
        if (doc->iViewMode == kView2D) {
            // A reference, so that a turn at either end is stored in the document and holds for
            // the following ticks.
            int& d = doc->bAnimationCyclic;
            const DatasetInfo& ds = doc->dsInfo;
            const int step = ds.iSeqStep;
            int shown = 1;
            if (animationTarget_ != nullptr) {
                if (d == 0 && axis == 3) {
                    shown = animationTarget_->UpdateImageAndTitle(1, doc->iCurImage, 1, 1,
                                                                  doc->iCurBin + 1, 1);
                } else if (d == 0) {
                    shown = animationTarget_->UpdateImageAndTitle(1, doc->iCurImage + step, 1, 0,
                                                                  -1, 1);
                } else if (axis == 3 && doc->nBins > 1) {
                    // Turns before stepping: with 4 bins, bin 3 and d = 1, d becomes -1 and bin 2
                    // is shown next.
                    if (doc->iCurBin == doc->nBins - 1 && d > 0)
                        d = -1;
                    else if (doc->iCurBin == 0 && d < 0)
                        d = 1;
                    shown = animationTarget_->UpdateImageAndTitle(1, doc->iCurImage, d, 1,
                                                                  doc->iCurBin + d, 1);
                } else {
                    if (doc->iCurImage == ds.iLastFound && d > 0)
                        d = -1;
                    else if (doc->iCurImage == ds.iFirstFound && d < 0)
                        d = 1;
                    shown = animationTarget_->UpdateImageAndTitle(1, doc->iCurImage + d * step, d,
                                                                  0, -1, 1);
                }
            }
            // The target reports 0 to end the animation. Clearing the id lets OnAnimation start it
            // again. Without a target, shown stays 1 and the timer goes on.
            if (shown == 0) {
                killTimer(iAnimationTimer);
                iAnimationTimer = 0;
                Sleep(100);
            }
        } else if (animationTarget_ != nullptr) {
            animationTarget_->AnimationStep(axis, 1, 1, 0);
        }
    } catch (...) {
        // A failed step ends only this tick; the next one tries again.
    }
    // Reached after a caught exception too; a flag left at 1 would make the following ticks return
    // at the top.
    bTimerBusy.exchange(0);
}
