#pragma once
// A stand-in of the main status bar with the frame's seven panes: pane 0 takes what the others
// leave, panes 1 to 6 have fixed widths, all 2 pixels inside the bar's top and bottom.
#include <QWidget>
#include <array>

#include "display/MainStatusBar.h"

namespace tq::test {

class SevenPaneStatusBar : public MainStatusBar {
public:
    SevenPaneStatusBar() { SetMainStatusBar(this); }
    ~SevenPaneStatusBar() override { SetMainStatusBar(nullptr); }

    QWidget* BarWidget() override { return &bar; }
    bool GetItemRect(int pane, QRect* rect) const override {
        if (pane < 0 || pane >= 7) return false;
        int right = bar.width();
        for (int i = 6; i > pane; --i) right -= widths[i];
        const int left = pane == 0 ? 0 : right - widths[pane];
        *rect = QRect(QPoint(left, 2), QPoint(right - 1, bar.height() - 3));
        return true;
    }
    void SetPaneText(int pane, const QString& text) override { texts[pane] = text; }

    QWidget bar;
    std::array<int, 7> widths{0, 60, 60, 220, 80, 80, 140};
    std::array<QString, 7> texts;
};

}  // namespace tq::test
