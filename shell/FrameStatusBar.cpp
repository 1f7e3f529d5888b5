/*
 * Builds a status bar whose first pane stretches while the others keep fixed widths, and stores
 * those widths in the settings. The constructor uses the defaults; stored widths take effect only
 * when RestorePaneWidths is called. The first pane shares its label between the lasting message
 * and passing prompts, so the message is also kept in messageText_.
 */
#include "shell/FrameStatusBar.h"

#include <QLabel>
#include <string>

#include "core/settings.h"
#include "document/engine/preferences.h"

namespace {

std::string WidthName(int pane) { return "Default width for pane " + std::to_string(pane); }

}  // namespace

CFrameStatusBar::CFrameStatusBar() {
    setObjectName("59393");
    for (int pane = 0; pane < kPaneCount; ++pane) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(pane));
        panes_[pane] = label;
        if (pane == 0) {
            addWidget(label, 1);
        } else {
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            label->setFixedWidth(kDefaultWidths[pane]);
            addPermanentWidget(label);
        }
    }
}

void CFrameStatusBar::RestorePaneWidths() {
    for (int pane = 1; pane < kPaneCount; ++pane) {
        int width = kDefaultWidths[pane];
        if (pane < kPaneCount - 1) {
            // A stored width counts only from 11 to 399; 400 falls back to the default. The last
            // pane skips this and keeps its default.
            const int stored =
                ReadRegInt(kAppName, kPreferencesSection, WidthName(pane).c_str(), width);
            if (stored >= 11 && stored <= 399) width = stored;
        }
        panes_[pane]->setFixedWidth(width);
    }
}

void CFrameStatusBar::ResetPaneWidths() {
    for (int pane = 1; pane < kPaneCount; ++pane) StorePaneWidth(pane, kDefaultWidths[pane]);
}

int CFrameStatusBar::PaneWidth(int pane) const {
    return pane >= 0 && pane < kPaneCount ? panes_[pane]->width() : 0;
}

void CFrameStatusBar::StorePaneWidth(int pane, int width) {
    // Pane 0 is refused because it takes whatever width is left.
    if (pane < 1 || pane >= kPaneCount) return;
    panes_[pane]->setFixedWidth(width);
    WriteRegInt(kAppName, kPreferencesSection, WidthName(pane).c_str(), width);
}

void CFrameStatusBar::SetPaneText(int pane, const QString& text) {
    if (pane < 0 || pane >= kPaneCount) return;
    if (pane == 0) messageText_ = text;
    panes_[pane]->setText(text);
}

QString CFrameStatusBar::PaneText(int pane) const {
    return pane >= 0 && pane < kPaneCount ? panes_[pane]->text() : QString();
}

bool CFrameStatusBar::GetItemRect(int pane, QRect* rect) const {
    if (pane < 0 || pane >= kPaneCount) return false;
    *rect = panes_[pane]->geometry();
    return true;
}

// An empty prompt brings back the last message set through SetPaneText.
void CFrameStatusBar::ShowPrompt(const QString& prompt) {
    panes_[0]->setText(prompt.isEmpty() ? messageText_ : prompt);
}

QWidget* CFrameStatusBar::Pane(int pane) const { return panes_.at(pane); }
