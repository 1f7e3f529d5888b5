// The registration commands: showing a registration bar starts its session in the main view.
#include "document/CTarvelDoc.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"

// Does nothing while the document is busy. Opening may be refused at two points, both before any
// bar changes; closing skips these questions.
void CMainFrame::On2DRegistration() {
    if (document_ == nullptr || document_->bBusy.load() != 0) return;
    if (reg2DBar_.isHidden()) {
        // Comes before the question about loaded images, so answering Cancel there does not bring
        // back a 3D registration cleared here.
        if (!Clear3DRegistration(1)) return;
        if (document_->bVolumeLoaded != 0 || document_->iViewMode == 1) {
            if (MessageBox(this,
                           QStringLiteral("Images have been loaded. \nIt will be cleared before "
                                          "starting 2D registration. \nContinue? "),
                           QStringLiteral("Attention!"), MB_OKCANCEL) != IDOK)
                return;
            // The link ends while its dataset is still loaded, and only then is the document
            // cleared.
            document_->TerminateLinkSession(0);
            document_->ClearDocument(1, 1, 0);
        }
    }
    // Read once before the bar changes, since isHidden() would give the opposite answer
    // afterwards.
    const bool show = reg2DBar_.isHidden();
    reg2DBar_.setVisible(show);
    navBar_.setVisible(!show);
    navGLBar_.setVisible(!show);
    if (!show) {
        SetPaneText(1, std::string(), false);
        return;
    }
    // Stands as the title if the panel cannot supply one of its own below.
    SetFrameTitle("Tarvel - 2D registration");
    C2DRegDlg& panel = reg2DBar_.Panel();
    panel.GetViewSettings();
    panel.UpdateList(4);
    std::string ignored;
    panel.DisplayImage(ignored, 4, 0, 1);
    SetPaneText(1, "2D-registration mode", false);
    std::string title;
    if (panel.GetTitle(title, 1)) SetFrameTitle("Tarvel - " + title);
}

// Mirrors the 2D command with the roles swapped, including the order of clearing and asking.
void CMainFrame::On3DRegistration() {
    if (document_ == nullptr || document_->bBusy.load() != 0) return;
    if (reg3DBar_.isHidden()) {
        if (!Clear2DRegistration(1)) return;
        if (document_->bVolumeLoaded != 0 || document_->iViewMode == 1) {
            if (MessageBox(this,
                           QStringLiteral("Images have been loaded. \nIt will be cleared before "
                                          "starting 3D registration. \nContinue? "),
                           QStringLiteral("Attention!"), MB_OKCANCEL) != IDOK)
                return;
            document_->TerminateLinkSession(0);
            document_->ClearDocument(1, 1, 0);
        }
    }
    const bool show = reg3DBar_.isHidden();
    reg3DBar_.setVisible(show);
    navBar_.setVisible(!show);
    navGLBar_.setVisible(!show);
    if (!show) {
        SetPaneText(1, std::string(), false);
        return;
    }
    // The 2D bar is hidden explicitly, so the two registration bars do not stand side by side.
    reg2DBar_.hide();
    C3DRegDlg& panel = reg3DBar_.Panel();
    panel.GetViewSettings();
    panel.UpdateListLabels(4, -1, 1, 0, 1);
    panel.UpdateViews(4, -1, 0, 1, 1);
    SetPaneText(1, "3D-registration mode", false);
    std::string title;
    int digits = 4;
    // The condition runs first, so title is already filled when it is joined to the program name.
    SetFrameTitle(panel.GetTitle(title, digits, 1) ? "Tarvel - " + title : "Tarvel - 3D registration");
}
