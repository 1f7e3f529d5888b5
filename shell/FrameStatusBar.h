#pragma once
// The main frame's status bar: pane 0 a stretching message line without border, panes 1 to 6
// of fixed widths. Widths of panes 1 to 5 come back from the settings store at creation when
// they lie in 11..399; pane 6 always starts at its default.
#include <QRect>
#include <QStatusBar>
#include <QString>
#include <array>

#include "display/MainStatusBar.h"

class QLabel;

class CFrameStatusBar : public QStatusBar, public MainStatusBar {
public:
    static constexpr int kPaneCount = 7;
    static constexpr std::array<int, kPaneCount> kDefaultWidths{0, 160, 200, 140, 140, 100, 120};

    CFrameStatusBar();

    // Widths of panes 1..6 from the defaults and the stored "Default width for pane %d".
    void RestorePaneWidths();
    // Every adjustable pane back to its default, each written to the settings store.
    void ResetPaneWidths();
    int PaneWidth(int pane) const;
    // Sets the width of pane 1..6 and stores it.
    void StorePaneWidth(int pane, int width);

    // MainStatusBar
    QWidget* BarWidget() override { return this; }
    bool GetItemRect(int pane, QRect* rect) const override;
    void SetPaneText(int pane, const QString& text) override;

    QString PaneText(int pane) const;
    QWidget* Pane(int pane) const;

    // The menu and toolbar prompts show in pane 0; an empty prompt brings back its own text.
    void ShowPrompt(const QString& prompt);

private:
    std::array<QLabel*, kPaneCount> panes_{};
    QString messageText_;
};
