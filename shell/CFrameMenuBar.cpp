/*
 * Finds, inserts and removes menu bar popups by exact text; an "&" mnemonic is part of that text
 * and must be given too.
 */
#include "shell/CFrameMenuBar.h"

#include <QAction>
#include <QMenu>

int CFrameMenuBar::FindItemByText(const QString& text) const {
    const QList<QAction*> items = actions();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->text() == text) return i;
    return -1;
}

int CFrameMenuBar::ModifyPopupByText(const QString& text, bool remove, int resource, int position) {
    if (text.isEmpty()) return 0;
    const int found = FindItemByText(text);
    const QList<QAction*> items = actions();
    if (remove) {
        if (found < 0) return 0;
        QAction* popup = items[found];
        removeAction(popup);
        // removeAction only detaches the popup; the deferred delete lets an event still running in
        // the menu finish first.
        if (QMenu* menu = popup->menu()) menu->deleteLater();
        return 1;
    }
    if (resource == 0 || found >= 0 || !loader_) return 0;
    QMenu* menu = loader_(resource, text, this);
    if (menu == nullptr) return 0;
    // With five items, position 2 inserts before the third, while 5 or -1 gives null, which
    // appends.
    QAction* before = position >= 0 && position < items.size() ? items[position] : nullptr;
    insertMenu(before, menu);
    return 1;
}
