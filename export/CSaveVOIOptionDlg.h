#pragma once
// "Options for saving a VOI " (template 178): the VOI box in numbers, its sides pushed to the
// volume's edge or into the rotated volume's margin, the view to save, the output down-sampling,
// name and format, and the summary of what will be saved. Every change of the box is drawn at
// once in the three views; the driver fills the members before showing it and reads them after
// OK. The rules without widgets are export/engine/voi_option_rules.h.
#include <QDialog>
#include <cstdint>
#include <string>

#include "export/engine/voi_option_rules.h"

class CTarvelDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CSaveVOIOptionDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 178 };

    // The document gives the view the box is drawn in, the save chooser and the index length;
    // no Qt parent (the driver keeps the dialog on its stack).
    explicit CSaveVOIOptionDlg(CTarvelDoc* document);

    int bVoiJustShown = 0;
    float fMaxMemoryMB = 0;
    float fPixelSize = 1.0f;
    int nImageWidth = 0;
    int nImageHeight = 0;
    int nVolWidth = 0;
    int nVolHeight = 0;
    int nVoiWidth = 0;
    int nVoiHeight = 0;
    uint16_t wVolSlices = 0;
    uint16_t wVoiSlices = 0;
    int iVoiOffsetX = 0;
    int iVoiOffsetY = 0;
    int iVoiOffsetZ = 0;
    uint16_t wMarginX = 0;
    uint16_t wMarginY = 0;
    uint16_t wMarginZ = 0;
    int bIntensityChanged = 0;
    uint16_t wTotalSeq = 0;
    uint16_t wFirstIndex = 0;
    uint8_t bIndexStep = 1;
    uint8_t bResizeX = 1;
    uint8_t bResizeY = 1;
    uint8_t bResizeZ = 1;
    uint8_t bOutResizeX = 1;
    uint8_t bOutResizeY = 1;
    uint8_t bOutResizeZ = 1;
    uint8_t bGated = 0;
    uint8_t bCurrentBinOnly = 0;
    uint8_t bOrientation = 0;
    uint8_t bRetainIntensity = 0;
    uint8_t bBytesPerPixel = 1;
    std::string strPrefixPath;
    std::string strOutputName;
    uint8_t bFileType = 0;

    // The buttons' handlers, also for tests.
    void OnApply();
    void OnReset(int percent);
    void OnExtendAll();
    // Axis 0 x, 1 y, 2 z; `plus` the far side; `margin` the "Extend (+)" row.
    void OnExtendCheck(int axis, bool plus, bool margin);
    void OnViewChange(int index);
    void OnResizeChange(int index);
    void OnChooseOutput();
    void accept() override;

protected:
    // Each showing starts from the members as they are.
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void ApplyVoiToViews(bool refresh);
    void ReadVoiEdits();
    void UpdateSummary();
    void TakePendingEdits();
    VoiAxis Axis(int axis) const;
    void SetAxis(int axis, const VoiAxis& a);
    QCheckBox* Check(int axis, bool plus, bool margin) const;

    CTarvelDoc* document_;
    QListWidget* summary_ = nullptr;          // 1066
    QLineEdit* sizeEdits_[3] = {};            // 1206, 1207, 1061
    QLineEdit* offsetEdits_[3] = {};          // 1209, 1210, 1062
    QCheckBox* equalChecks_[3][2] = {};       // 1208, 1211 / 1212, 1213 / 1214, 1215
    QCheckBox* marginChecks_[3][2] = {};      // 1216, 1217 / 1218, 1219 / 1220, 1221
    QPushButton* apply_ = nullptr;            // 1201
    QComboBox* viewCombo_ = nullptr;          // 1054
    QComboBox* resizeCombo_ = nullptr;        // 1080
    QCheckBox* retainCheck_ = nullptr;        // 1065
    QCheckBox* binOnlyCheck_ = nullptr;       // 1064
    QLineEdit* exampleEdit_ = nullptr;        // 1082
    QPushButton* browse_ = nullptr;           // 1083
};
