#pragma once
// "Copy/rename a dataset, or shift the sequence numbers" (template 196): describes the open
// dataset, proposes a destination folder and prefix, and on Start clears the destination and
// copies the dataset there with new numbers through CTarvelDoc::RenameCopyDataset.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class CTarvelDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

class CRenameDatasetDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 196 };

    explicit CRenameDatasetDlg(CTarvelDoc* document, QWidget* parent = nullptr);

    std::string strInputPrefixPath;
    int nInputDigits = 0;
    std::string strInputExt;
    int iFirstIndex = 0;
    int iLastIndex = 0;
    int iIndexStep = 0;
    int nGates = 0;
    int iCurrentGate = 0;
    std::string strOutFolder;
    std::string strOutPrefix;
    int nOutDigits = 4;
    std::string strOutExt;
    int iShift = 0;
    uint8_t bInvert = 0;
    uint8_t bDescribed = 0;

    void accept() override;

private:
    void BuildControls();
    bool OnInitDialog();
    void DescribeInput(bool warnProjections);
    void FillControls();
    void OnDigitsChanged(int index);
    void OnShiftEdited();
    void OnPrefixEdited();
    void OnChooseFolder();
    std::string DestinationStem() const;
    // Names of the gate stamps of the run, one empty stamp for a dataset without gates.
    std::vector<std::string> GateStamps() const;

    CTarvelDoc* document_;
    QListWidget* infoList_ = nullptr;   // 1222
    QLineEdit* shiftEdit_ = nullptr;    // 1225
    QComboBox* digitsCombo_ = nullptr;  // 1054
    QCheckBox* invertCheck_ = nullptr;  // 1255
    QLineEdit* folderEdit_ = nullptr;   // 1223
    QLineEdit* prefixEdit_ = nullptr;   // 1224
};
