/*
 * Cancels tracking in four image windows of the frame's active view, if there is one; the frame is
 * held by reference and must outlive the bar.
 */
#include "shell/CProfileBar.h"

#include "document/DocumentFrame.h"
#include "document/DocumentView.h"

CProfileBar::CProfileBar(DocumentFrame& frame, QWidget* panel)
    : CSizingControlBar(QStringLiteral("Profile"), 59457, panel), frame_(frame) {}

void CProfileBar::OnBarHidden(bool) {
    DocumentView* view = frame_.ActiveView();
    if (view == nullptr) return;
    for (ImageWindowId window : {ImageWindowId::TwoD, ImageWindowId::Transaxial,
                                 ImageWindowId::Coronal, ImageWindowId::Sagittal})
        view->CancelTracking(window);
}
