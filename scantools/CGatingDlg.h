#pragma once
// The "Image-based sorting" panel: the ROI step (benchmark stepping, ROI shape, density and type,
// "Get Curve") and the curve step (the curve plot and its view, the gates, "Sort "). It is the
// shared state of the sorting tool: its curves, gates, constraint and curve state. The rules
// it follows without its window are in scantools/engine/gating_panel_rules.h.
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "display/CCurveWin.h"
#include "document/DocumentPanels.h"
#include "platform/qt/RegisteredMessageMap.h"

class CPreciseSlider;
class CTarvelDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CGatingDlg : public QWidget, public GatingPanel {
    Q_OBJECT
public:
    enum { IDD = 197 };
    static constexpr int kWidthDu = 309, kHeightDu = 376;

    // `document` is the frame's document for the whole run (null: none).
    explicit CGatingDlg(CTarvelDoc* document, QWidget* parent = nullptr);
    ~CGatingDlg() override;

    int OnInitDialog();
    // Places the controls for a panel of cx x cy pixels; a negative size leaves them.
    void ArrangeControls(int cx, int cy);

    // GatingPanel.
    void ResetCurves(bool freeCurves, bool keepConstraint, bool updateControls) override;
    bool CurveMode() override { return bCurveMode != 0; }
    bool UpdateStepDisplay(int mode, bool resetRange, bool navigate) override;
    void UpdateControls() override;
    void SetCurrentProjection(int projection) override { iCurProjection = projection; }
    int CurrentProjection() override { return iCurProjection; }
    int AttachRoiTrack(GatingRoiTrack* track) override;
    void SetState(int state) override;
    int CurveState() override { return iCurveState; }
    bool SetGateDivisions(int count, const float* divisions) override;
    bool SetRoiType(int type, bool ask, bool selectInList) override;
    void SetDisplayChecks(int rotationSteps, int lockRange, int gateStatistics) override;
    void DisplayChecks(int& rotationSteps, int& lockRange, int& gateStatistics) override;

    // The curve: 0 success, 1..999 failures, 1000 and up stopped by the person.
    int32_t RetrieveIntensityCurve(std::string& message, bool retrieve, bool process,
                                   bool interactive);
    bool WriteRoiDescFile(const std::string& path, std::string& reason);
    bool GetOutputFolder(std::string& folder, std::string& parent, std::string& reason,
                         bool createSorted, bool createSub, bool* isDefault = nullptr);
    // The track changes only when the whole file passed: false with the reason otherwise.
    bool ReadRoiDescFile(const std::string& path, std::string& reason);
    void SaveOrLoadRoiFile(bool load);
    bool GetSettingsSummary(std::string& text);
    bool StoreSettingsInDoc();
    // False with the reason (empty when the person declined) and nothing applied.
    bool LoadSettingsFromIni(const std::string& path, std::string& reason);
    bool UpdateGateStatistics(bool labels);
    void PlotShownSteps(bool first, bool second);
    bool ShowCurveSegment(int count, const float* values, const float* second, float x0,
                          int index, int style);
    void EditGateDivision(int index);
    // A constraint from a sort record file the person chooses: 0 when one was loaded.
    int32_t LoadConstraintFile(std::string& error);

    // Handlers.
    void OnHelp();
    void OnNextBenchmark();
    void OnPreviousBenchmark();
    void OnGetCurve();
    void OnRedrawRoi();
    void OnElliptical();
    void OnDensityChanged();
    void OnRoiTypeChanged();
    void OnCurveSelChanged();
    void OnHScroll(int code, CPreciseSlider* slider);
    void OnViewNext();
    void OnViewPrevious();
    void OnViewZoomIn();
    void OnViewZoomOut();
    void OnLockRange();
    void OnShowRotationSteps();
    void OnShowGateStatistics();
    void OnGateCountChanged();
    void OnEditGates();
    LRESULT OnUpdateHorzRule(WPARAM index, LPARAM);
    LRESULT OnAskHorzRule(WPARAM index, LPARAM);
    void OnSort();
    void OnConstrain();
    void OnModifyConstraint();
    void OnSaveRoi();
    void OnLoadRoi();
    void OnKeepSettings();
    void OnSaveSettingsAs();
    void OnLoadSettings();
    void OnSaveCurve();
    void OnOutputFolder();

    std::atomic<int32_t> bBusy{0};
    GatingRoiTrack* pRoiTrack = nullptr;
    int32_t iCurProjection = -1;
    int32_t nGates = 4;
    int32_t iRoiType = 0;
    std::string strOutputFolder;
    std::vector<int32_t> pGateMissingSteps;
    std::vector<float> pGateMeanFrames;
    std::vector<float> pGateDivision;
    int32_t bShowRotationSteps = 1;
    int32_t bLockRange = 1;
    int32_t bShowGateStatistics = 1;
    int32_t iCurveState = 0;
    CCurveWin* wndCurve = nullptr;  // 1230
    // Curves of one float per frame; empty = none.
    std::vector<float> pRawCurve;
    float fRawMin = 0, fRawMax = 0;
    std::vector<float> pPlotCurve1, pPlotCurve2;
    std::vector<float> pNormCurve;
    std::vector<float> pFlatCurve;
    float fFlatMin = 0, fFlatMax = 0;
    int32_t nShownSteps = 8;
    int32_t iFirstShownStep = 0;
    uint8_t bCurveMode = 0;
    int32_t iStepLineStyle = 1;
    int32_t nZoomStep = 1;
    std::vector<uint8_t> pConstraintMask;  // empty: no constraint
    std::string strConstraintFile;
    std::string strConstraintText;
    uint8_t excludedBins[8] = {};
    std::string strRoiEditableNote =
        "* ROI can now be modified. Attention: size/shape changes apply to all steps!";
    std::string strRoiInterpolatedNote =
        "^ Interpolated ROI. Move with arrow keys to an editable step.";

protected:
    bool event(QEvent* event) override;

private:
    void BuildControls();
    QWidget* Control(int id) const;
    void ShowStep(int image, int direction);
    void ClearPlot();
    // The selected curve entry plotted, busy or not.
    void ApplyCurveSelection();
    void DropConstraint();
    int32_t FramesTotal() const;
    // P: the scan's path without its frame and step stamps, the base of the default file names.
    std::string ScanPrefix() const;
    std::string SettingsBackupFile() const;
    bool Engineering() const;
    // A constraint that the checked "Constrain" box asks for but that is missing: the person
    // loads one or goes on without; false when they cancel the curve.
    bool AskForMissingConstraint();
    int32_t RetrieveRaw(std::string& message, class BlockReadProgress* progress);
    int32_t ProcessCurve(std::string& message, class BlockReadProgress* progress);
    void ShowSortReport(int32_t result, int32_t bins, int32_t emptyBins,
                        const std::string& sortMessage, const std::string& folder);

    CTarvelDoc* doc_;
    RegisteredMessageMap messages_;
    QComboBox* curveList_ = nullptr;    // 1237
    QComboBox* gateList_ = nullptr;     // 1055
    QComboBox* densityList_ = nullptr;  // 1054
    QComboBox* roiTypeList_ = nullptr;  // 1258
    QLineEdit* stepEdit_ = nullptr;     // 1185
    QLineEdit* firstEdit_ = nullptr;    // 1250
    QLineEdit* lastEdit_ = nullptr;     // 1251
    QLineEdit* frameEdit_ = nullptr;    // 1253
    CPreciseSlider* firstBar_ = nullptr;  // 1248
    CPreciseSlider* lastBar_ = nullptr;   // 1249
    QCheckBox* ellipticalCheck_ = nullptr;  // 1064
    QCheckBox* stepsCheck_ = nullptr;       // 1246
    QCheckBox* lockCheck_ = nullptr;        // 1252
    QCheckBox* statisticsCheck_ = nullptr;  // 1247
    QCheckBox* constrainCheck_ = nullptr;   // 1256
};
