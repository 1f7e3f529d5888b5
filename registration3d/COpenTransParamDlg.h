#pragma once
// The open dialog for a scan log that holds a kept transform: a file chooser with, below it, the
// transform of the log currently selected, read through its Co-registration section, so the
// values are seen before the file is opened. The caller reads the values after OK.
#include <QDialog>
#include <QString>
#include <string>

#include "core/RigidTransParams.h"

class QFileDialog;
class QTreeWidget;

class COpenTransParamDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 175 };

    COpenTransParamDlg(const QString& caption, const QString& fileName, const QStringList& filters,
                       QWidget* parent = nullptr);
    ~COpenTransParamDlg() override;

    QFileDialog* FileDialog() const { return fileDialog_; }
    QString GetPathName() const { return chosenPath_; }
    QTreeWidget* List() const { return list_; }

    // Writes the list: insertRows first makes the nine named rows; clear shows "---" everywhere,
    // else the fields' values.
    void ShowParameters(bool clear, bool insertRows);
    // Reads a selection: the fields are cleared and, for an existing "log" (any letter case) with
    // a valid section, filled; the list follows.
    void ReadSelection(const QString& path);

    int bReady = 0;
    int bParamsValid = 0;
    RigidTransParams params{};
    int flipX = 0, flipY = 0;
    std::string strReference;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ClearFields();

    QFileDialog* fileDialog_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QString chosenPath_;
    bool initialised_ = false;
};
