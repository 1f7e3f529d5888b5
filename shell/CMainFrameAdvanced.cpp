// Engineering mode, the "Advanced" popup it brings into the menu bar, and that popup's notices.
#include <QAction>
#include <QMenuBar>

#include "document/CTarvelDoc.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"
#include "shell/LinkCommand.h"

void CMainFrame::OnEngineeringMode() {
    if (document_ == nullptr) return;
    const bool on = document_->bEngineeringMode != 0;
    if (MessageBox(this, QString::fromUtf8(EngineeringModeText(on)), QStringLiteral("Tarvel"),
                   MB_OKCANCEL) != IDOK)
        return;
    document_->bEngineeringMode = on ? 0 : 1;
    // Inserted before the last popup, "&Options".
    menuBar_->ModifyPopupByText(QStringLiteral("Advanced"), on, kAdvancedMenu,
                                int(menuBar_->actions().size()) - 1);
    menuBar_->update();
    // The sorting panel shows its engineering controls only in that mode.
    if (GatingPanel* gating = Gating(); gating != nullptr && !gatingBar_.isHidden())
        gating->UpdateControls();
}

void CMainFrame::OnApplyThermalShift() { ::OnApplyThermalShift(document_); }

void CMainFrame::OnOtherDataFormat() {
    MessageBox(this, QStringLiteral("Sorry! This function is not yet implemented!"),
               QStringLiteral("Attention!"), MB_OK);
}

void CMainFrame::OnZoomVolume() { SettleAnimation(); }

void CMainFrame::OnTestOnly() {
    MessageBox(this, QStringLiteral("No test function available!"), QStringLiteral("Attention!"),
               MB_OK);
}
