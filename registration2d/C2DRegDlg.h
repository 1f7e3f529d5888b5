#pragma once
// The panel of the "2D registration" bar: a target and a reference image chosen in its list,
// shown on one common grid in the main view's 2D window, aligned by hand or by the automatic
// search, and saved as result images beside the target.
#include <QWidget>
#include <atomic>
#include <string>

#include "display/engine/AnnotationSettings.h"
#include "document/DocumentPanels.h"
#include "platform/qt/RegisteredMessageMap.h"
#include "registration2d/engine/RegImage2D.h"

class CColorScale;
class CCurveWin;
class CTarvelDoc;
class DocumentFrame;
class DocumentView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QTreeWidget;

class C2DRegDlg : public QWidget, public RegistrationPanel2D {
public:
    enum { IDD = 157 };

    C2DRegDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent = nullptr);
    ~C2DRegDlg() override;
    // The bar decides the panel's size; controls that do not fit are cut off.
    QSize minimumSizeHint() const override { return {0, 0}; }

    // RegistrationPanel2D
    void GetDisplayRangeText(std::string& low, std::string& high, std::string& third,
                             std::string& fourth, int scaled) override;
    void SetStopFlag(int value) override { iStopFlag.exchange(value); }
    void ClearAll() override;
    int GetTitle(std::string& title, int both) override;
    int DisplayImage(std::string& log, int mode, int noControlUpdate, int annotation) override;
    void UpdateViewRoi(int redraw) override;
    int RunningRegistrations() override { return bBusy.load(); }
    bool ImagesLoaded() override { return bTargetLoaded || bReferenceLoaded; }
    void AddTransform(float angle, float dx, float dy) override;
    void OnReset() override;
    RegDisplaySelection* DisplaySelection() override { return &lastShown; }
    CColorScale* ColorScale() override { return colorScale; }
    void ImageFileNames(std::string& target, std::string& reference) override;

    // Loading (C2DRegDlgLoad.cpp).
    int LoadImage(std::string& log, const std::string& path, int which, const float* pixelX,
                  const float* pixelY);
    int PrepareImages(std::string& log);
    void ClearImage(int which);
    void OnLoad();
    void OnUseTargetResolution();
    void OnListDoubleClick(int row);
    int BrowseForFile(std::string& path, const std::string& title, const char* hint, int folder,
                      int save);

    // Display and manual alignment (C2DRegDlgDisplay.cpp).
    void UpdateControls(int mode);
    void UpdateList(int mode);
    void GetViewSettings();
    void OnShiftUp() override;
    void OnShiftDown() override;
    void OnShiftLeft() override;
    void OnShiftRight() override;
    void OnRotateLeft();
    void OnRotateRight();
    void OnZoomIn();
    void OnZoomOut();
    void OnBlendSlider(int position);

    // Contrast and colours of the shown target or reference (C2DRegDlgContrast.cpp).
    void OnColorSchemeChange();
    LRESULT OnChangeColorScale(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateColorScale(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateMinMax(WPARAM wParam, LPARAM lParam);
    void OnHistogramDoubleClick();

    // The options and data-information dialogs (C2DRegDlgDialogs.cpp).
    void OnOptions();
    void OnDataInfo();

    // The automatic run (C2DRegDlgRegister.cpp) and the result images (C2DRegDlgSave.cpp).
    void OnRegister();
    void EnableControls(int busy);
    void OnSave();

    float fReferencePixelSize = 0, fTargetPixelSize = 0;  // µm overrides; 0 from the file
    uint16_t wColorToGray = 4;
    std::atomic<int32_t> iStopFlag{0};
    std::atomic<int32_t> bBusy{0};
    int bFlipX = 0, bFlipY = 0;
    int iRoiDisplay = 0;
    float fShiftStep = 1.0f, fRotationStep = 0.5f, fScalingStep = 0.001f, fZoomStep = 0.1f;
    int nShiftLimitX = 0, nShiftLimitY = 0;
    float fShiftRange = 50, fRotationRange = 45, fScalingRange = 10;
    int bZoom = 0, bShiftX = 1, bShiftY = 1, bRotation = 1;
    int iShownImage = 1;
    float fShiftX = 0, fShiftY = 0, fAngle = 0, fScaleX = 1, fScaleY = 1;
    int iBlendMode = 1;
    uint32_t targetColour = 0x00EDE39D;     // bytes 157, 227, 237, 0
    uint32_t referenceColour = 0x00121C62;  // bytes 98, 28, 18, 0: its complement
    RegDisplaySelection lastShown{};
    int bReady = 0, bTargetLoaded = 0, bReferenceLoaded = 0;
    std::string strTargetPath, strReferencePath;
    RegImage2D target, reference;
    RegGrid2D grid;
    int bUseTargetResolution = 0;

    // Controls, by the ids of template 157.
    QPushButton* loadButton = nullptr;        // 1094
    QTreeWidget* list = nullptr;              // 1096
    QCheckBox* useTargetResolution = nullptr; // 1064
    QCheckBox* flipX = nullptr;               // 1156
    QCheckBox* flipY = nullptr;               // 1157
    QPushButton* dataInfoButton = nullptr;    // 1095
    QPushButton* optionsButton = nullptr;     // 1159
    QPushButton* saveButton = nullptr;        // 1158
    QPushButton* registerButton = nullptr;    // 1083
    QPushButton* resetButton = nullptr;       // 1085
    CColorScale* colorScale = nullptr;        // 1090
    CCurveWin* histogram = nullptr;           // 1091
    QComboBox* schemeCombo = nullptr;         // 1003
    QCheckBox* inverse = nullptr;             // 1002
    QSlider* blendSlider = nullptr;           // 1097
    QLabel* blendLabel = nullptr;             // 1098
    QLabel* targetShare = nullptr;            // 1099
    QLabel* referenceShare = nullptr;         // 1104
    QComboBox* roiCombo = nullptr;            // 1054
    QLineEdit* shiftXEdit = nullptr;          // 1105
    QLineEdit* shiftYEdit = nullptr;          // 1106
    QLineEdit* angleEdit = nullptr;           // 1107
    QLineEdit* zoomEdit = nullptr;            // 1185
    QToolButton* rightButton = nullptr;
    QToolButton* leftButton = nullptr;
    QToolButton* upButton = nullptr;
    QToolButton* downButton = nullptr;
    QToolButton* rotateRightButton = nullptr;  // 1169
    QToolButton* rotateLeftButton = nullptr;   // 1170
    QToolButton* zoomInButton = nullptr;       // 1186
    QToolButton* zoomOutButton = nullptr;      // 1187
    QCheckBox* shiftXSwitch = nullptr;         // 1188
    QCheckBox* shiftYSwitch = nullptr;         // 1189
    QCheckBox* rotationSwitch = nullptr;       // 1190
    QCheckBox* zoomSwitch = nullptr;           // 1191

protected:
    bool event(QEvent* e) override { return messages_.Dispatch(e) || QWidget::event(e); }

private:
    void BuildControls();
    // The shown grey image (0 target, 1 reference), or null for the fusion.
    RegImage2D* ShownGreyImage();
    // The colour scale, "Inverse", the scheme list and the histogram for the shown image.
    void ShowContrast(RegImage2D& image);
    // The list's "[Min...Max]" column: each loaded image's display window.
    void ShowWindowRanges();
    void ResetPose();
    void ShowCurrent();
    void SetFrameTitleFromState();
    DocumentView* View() const;
    void OnEdit(QLineEdit* edit);
    void OnSwitch(QCheckBox* box);

    CTarvelDoc* doc_;
    DocumentFrame* frame_;
    RegisteredMessageMap messages_;
};
