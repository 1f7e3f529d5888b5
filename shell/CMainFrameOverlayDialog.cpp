// The document's overlay dialog: a fresh one for each use, so no choice of an earlier opening
// leaks into the next.
#include "registration2d/CImgOverlayDlg.h"
#include "shell/CMainFrame.h"

OverlayDialog* CMainFrame::Overlay() {
    if (overlay_ != nullptr) return overlay_;  // a dialog handed in by SetOverlayDialog
    delete overlayDialog_;
    overlayDialog_ = new CImgOverlayDlg(document_, this);
    return overlayDialog_;
}
