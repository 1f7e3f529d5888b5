#pragma once
// The dataset open dialog: a file chooser with, beside it, a live preview of the selected image,
// the size of its dataset, the choice between a 2D series and a 3D volume, down-sampling factors
// for datasets beyond the voxel limit, and the colour-to-grey method. Every selection is
// recognised as a dataset and the controls follow from the result. The caller sets the
// settings, runs it through the user-dialogs seam and reads the results after OK.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "formats/dataset_recognition.h"
#include "platform/win_types.h"

class CImageWinEx;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QSpinBox;

class COpenDialog : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 141 };

    COpenDialog(const QString& defaultExtension, const QString& fileName,
                const QStringList& filters, QWidget* parent = nullptr);
    ~COpenDialog() override;

    // The embedded chooser, for the caller's title, filters and initial folder.
    QFileDialog* FileDialog() const { return fileDialog_; }
    QString GetPathName() const { return chosenPath_; }
    int GetOpenAs2D() const { return bOpenAs2D; }
    // nFactor and the per-axis factors while resizing; 1 for all four otherwise.
    int GetResizeFactors(int* fx, int* fy, int* fz) const;

    // Recognises the selection (or a given path) and fills the controls; 1 when it passed.
    int CheckSelection(const QString& path);
    void ResetSelection();
    CImageWinEx* Preview() const { return preview_; }

    int bPreview = 1;
    QString strImageSize, strNewSize;
    int bResize = 0;
    int nImageCount = 0;
    int bSelectionOk = 0;
    int bOpenAs2D = 0;
    int nFactor = 1;
    int nFactorX = 1, nFactorY = 1, nFactorZ = 1;
    int b3DPossible = 0;
    BITMAPINFOHEADER imgInfo{};
    uint8_t nDigits = 0;
    int iTypeCode = 0;
    std::string strLastPath;
    DatasetInfo dsInfoSel{};
    uint64_t nVoxelLimit = 134217728;
    int bAlwaysResize = 1;
    int bAuto3D = 0;
    int bShadow3D = 0;
    uint16_t* pRgbToGray = nullptr;
    float fPreviewMax = 0, fPreviewMin = 0;
    int bAveraging = 0;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    void OnInitDialog();
    bool IsSameDataset(const std::string& path) const;
    void FillOpenAs(bool with3D, bool select3D);
    void UpdateSizeInfo(bool keepFactors);
    void OnResize();
    void UpdateNewSize();
    void OnPreviewClicked();
    void OnRgbChanged(int index);
    bool LoadPreview(const std::string& path);
    void ShowPlaceholder();
    void ShowTexts();
    int RgbMethod() const { return pRgbToGray ? *pRgbToGray : ownRgbToGray_; }

    QFileDialog* fileDialog_ = nullptr;  // in place of 1119
    QCheckBox* previewCheck_ = nullptr;  // 1047
    CImageWinEx* preview_ = nullptr;     // 1048
    QLabel* imageSize_ = nullptr;        // 1049
    QLabel* openAsLabel_ = nullptr;      // 1050
    QComboBox* openAs_ = nullptr;        // 1051
    QLabel* newSize_ = nullptr;          // 1052
    QSpinBox* factor_ = nullptr;         // 1053 with its spin 1054
    QCheckBox* resize_ = nullptr;        // 1055
    QCheckBox* averaging_ = nullptr;     // 1056
    QComboBox* rgbToGray_ = nullptr;     // 1182
    QString chosenPath_;
    uint16_t ownRgbToGray_ = 0;
    bool initialised_ = false;
    bool filling_ = false;  // controls being filled by the dialog, not the person
};
