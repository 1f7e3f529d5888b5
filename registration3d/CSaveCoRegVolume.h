#pragma once
// "Save images after registration" (template 177): which images of a registered pair to save,
// the region, resolution, data range, file format and output folder. The caller fills the
// fields, runs DoModal (possibly several times on one object) and reads the fields back
// whatever closed it.
#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CSaveCoRegVolume : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 177 };

    explicit CSaveCoRegVolume(QWidget* parent = nullptr);

    int bSamePixelSize = 0;
    int bDownsized = 0;
    int bBoth16Bit = 0;
    int iRegion = 0;
    int iResolution = 0;
    int iRange = 0;
    int iFormat = 0;
    int iCombined = 0;  // 1 difference (2 sum and 3 mean only while the dialog is open)
    int bCombinedAllowed = 0;
    int bSaveReference = 0;
    int bSaveTarget = 1;
    std::string strFolder;

    // Fills the controls from the fields and shows the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    void accept() override;  // OnOK
    void reject() override;  // OnCancel

private:
    void BuildControls();
    void OnInitDialog();
    void OnBrowse();
    void OnResolutionChange(int selection);
    void OnRangeChange(int selection);
    void SelectCombined(int kind);
    // The fields that OK and Cancel both read from the controls.
    void ReadControls();

    QComboBox* region_ = nullptr;      // 1055
    QComboBox* resolution_ = nullptr;  // 1054
    QComboBox* range_ = nullptr;       // 1056
    QComboBox* format_ = nullptr;      // 1057
    QLineEdit* folder_ = nullptr;      // 1183
    QCheckBox* target_ = nullptr;      // 1066
    QCheckBox* reference_ = nullptr;   // 1064
    QCheckBox* diff_ = nullptr;        // 1065
    QCheckBox* mean_ = nullptr;        // 1067
    QCheckBox* sum_ = nullptr;         // 1068
    QLabel* resolutionNote_ = nullptr;  // 1184
};
