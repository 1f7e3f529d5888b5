#pragma once
#include <QMainWindow>

// The program's main window. It holds the menus, bars and the main view as they are added.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);

    // The caption of a window showing the named document ("Untitled" when none is open).
    void UpdateTitle(const QString& documentName);
};
