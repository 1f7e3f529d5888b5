#pragma once
// "Window layout": widens or narrows the ticked status-bar panes by 5 pixels, or resets all of
// them; every change is applied and stored at once, so OK and Cancel only close.
#include <QDialog>

class CMainFrame;

class CPrefLayoutDlg : public QDialog {
public:
    explicit CPrefLayoutDlg(CMainFrame* frame);

private:
    void Step(int delta);
    void ResetAll();

    CMainFrame* frame_;
};
