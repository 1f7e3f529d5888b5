#pragma once
// The main window's status bar as the windows reach it: the frame points the accessor at its
// bar, tests at a stand-in. Controls that sit over a pane are children of the bar's widget.
#include <QRect>
#include <QString>

class QWidget;

class MainStatusBar {
public:
    virtual ~MainStatusBar() = default;
    virtual QWidget* BarWidget() = 0;
    // Pane `pane`'s rectangle in the bar's coordinates; false when the bar has no such pane.
    virtual bool GetItemRect(int pane, QRect* rect) const = 0;
    virtual void SetPaneText(int pane, const QString& text) = 0;
};

// The main window's status bar; null while there is none.
MainStatusBar* GetMainStatusBar();
void SetMainStatusBar(MainStatusBar* bar);
