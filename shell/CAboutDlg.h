#pragma once
// The About box (template 100): product name, version, legal notice and the program's path.
#include <QDialog>
#include <QFont>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100 };

    // `programPath` is the active document's; empty when there is none.
    explicit CAboutDlg(const QString& programPath, QWidget* parent = nullptr);

private:
    void OnInitDialog(const QString& programPath);

    QFont productFont_;
    QLabel* productName_ = nullptr;  // 1030
    QLabel* version_ = nullptr;      // 1027
    QLabel* legalNotice_ = nullptr;  // 1026
    QLabel* homeDir_ = nullptr;      // 1031
};
