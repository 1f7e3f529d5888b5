#pragma once
// "Recently viewed images ": the list of recent datasets for the frame's Open Recent command.
// The caller fills `entries` and `entryCount`, runs DoModal and, after IDOK, reads the chosen
// path and digit count (an empty path when "Other ... " or an invalid entry was chosen).
#include <QDialog>
#include <QString>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class CDlgRecentFile : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 193 };

    explicit CDlgRecentFile(QWidget* parent = nullptr);

    int DoModal();

    std::string entries[10];
    int entryCount = 0;
    std::string selectedPath;
    int selectedDigits = 0;

    void accept() override;  // the OK handler (OK button and a double-click on the list)

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();

    QTreeWidget* list_ = nullptr;  // 1209
    QLabel* openInLabel_ = nullptr;
    QComboBox* openIn_ = nullptr;  // 1054, hidden and never filled
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool filled_ = false;
};
