// Engineering mode and the "Advanced" menu it brings into the menu bar.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "document/CTarvelDoc.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"

void CMainFrame::OnEngineeringMode() {
    if (document_ == nullptr) return;
    const bool on = document_->bEngineeringMode != 0;
    const QString text = on ? QStringLiteral("Engineering mode is being switched OFF\n"
                                             "To switch it back on, press CTL SHIFT ALT E again")
                            : QStringLiteral("Engineering mode is being switched ON\n"
                                             "To switch it off, press CTL SHIFT ALT E again");
    if (MessageBox(this, text, QStringLiteral("Tarvel"), MB_OKCANCEL) != IDOK) return;
    document_->bEngineeringMode = on ? 0 : 1;
    // The popup goes before "&Options", which is not the last one here: "&Help" follows it.
    const int options = FindItemByText(QStringLiteral("&Options"));
    ModifyPopupByText(QStringLiteral("Advanced"), on,
                      options >= 0 ? options : int(menuBar()->actions().size()) - 1);
    menuBar()->update();
    // The sorting panel shows its engineering controls only in that mode.
    if (GatingPanel* gating = Gating(); gating != nullptr && !gatingBar_.isHidden())
        gating->UpdateControls();
}

int CMainFrame::FindItemByText(const QString& text) const {
    const QList<QAction*> items = menuBar()->actions();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->text() == text) return i;
    return -1;
}

bool CMainFrame::ModifyPopupByText(const QString& text, bool remove, int position) {
    if (text.isEmpty()) return false;
    const int found = FindItemByText(text);
    const QList<QAction*> items = menuBar()->actions();
    if (remove) {
        if (found < 0) return false;
        QAction* popup = items[found];
        menuBar()->removeAction(popup);
        if (QMenu* menu = popup->menu()) menu->deleteLater();
        return true;
    }
    if (found >= 0) return false;
    auto* menu = new QMenu(text, menuBar());
    menu->addAction(CommandAction(ID_BALL_CALIBRATION));
    menu->addAction(CommandAction(ID_SAVE_AS_RAW_DATA));
    menu->addAction(CommandAction(ID_RENAME_COPY_DATASET));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateActions(menu->actions()); });
    QAction* before = position >= 0 && position < items.size() ? items[position] : nullptr;
    menuBar()->insertMenu(before, menu);
    return true;
}
