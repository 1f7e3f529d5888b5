#pragma once
// The panel of the "3D registration" bar: a target and a reference dataset (up to eight channels
// each) chosen in its list, shown as previews on a common matrix in the main view's three
// orthogonal windows, with the transform of the target onto the reference.
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/RegPose.h"
#include "core/RigidTransParams.h"
#include "display/engine/AnnotationSettings.h"
#include "document/DocumentPanels.h"
#include "document/engine/registration_volume.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "platform/qt/RegisteredMessageMap.h"
#include "platform/win_types.h"
#include "registration3d/engine/reg_save_logs.h"
#include "registration3d/engine/reg_save_options.h"
#include "registration3d/engine/reg3d_run_rules.h"

class CColorScale;
struct RegSavePlan;
class CColorScale2D;
class CSimProgDlg;
class cRigidReg;
struct RigidReg3DRun;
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

inline constexpr int kRegSlots = 32;  // 0-7 target, 8-15 reference, 16-31 companions

class C3DRegDlg : public QWidget, public RegistrationPanel3D {
public:
    enum { IDD = 158 };

    C3DRegDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent = nullptr);
    ~C3DRegDlg() override;
    QSize minimumSizeHint() const override { return {0, 0}; }

    // RegistrationPanel3D
    void GetDisplayRangeText(std::string& low, std::string& high, std::string& third,
                             std::string& fourth, int markers) override;
    void SetStopFlag(int value) override { iStopFlag.exchange(value); }
    void ResetState() override;
    int GetTitle(std::string& text, int& digits, int registration) override;
    bool UpdateViews(int kind, int channel, int allChannels, int colourScale,
                     int annotation) override;
    void RedrawMainView(int redraw) override;
    int RunningRegistrations() override { return bBusy.load(); }
    bool ImagesLoaded() override { return bLoaded != 0; }
    void ApplyManualTransform(int view, float angle, float dx, float dy) override;
    void OnReset() override;
    void RetrieveViews(std::string& message, int x, int y, int z, int rotation, int transform,
                       int redraw) override;
    RegDisplaySelection* DisplaySelection() override { return &lastShown; }
    CColorScale* ColorScale() override { return colorScale; }
    CColorScale2D* TwoDColorScale() override { return colorScale2D; }
    bool TwoDColorScaleActive() override { return bColorScale2D != 0; }
    void DatasetRecords(AcqInfo*& targetAcq, RecInfo*& targetRec, AcqInfo*& referenceAcq,
                        RecInfo*& referenceRec) override;
    bool SaveRegistration(std::string& message, int transformOption, int voiOption,
                          const char* voiFile, int showVoiFailure) override;
    void LoadTransformAndVoi(std::string& message, int transformOption, int voiOption,
                             int ask) override;
    // One shift step (C3DRegDlgShiftSteps.cpp).
    void OnShiftXLeft() override;
    void OnShiftXRight() override;
    void OnShiftYUp() override;
    void OnShiftYDown() override;
    void OnShiftZUp() override;
    void OnShiftZDown() override;

    // State and controls (C3DRegDlg.cpp).
    void EnableControls(int busy);
    void UpdateControls(int kind, int channel, const char* status);
    void GetViewSettings();
    void SetViewOption(int option) override;
    int GetListRow(int kind, int channel) const;
    int BrowseForFile(std::string& path, const std::string& title, const char* hint, int folder,
                      int save);
    // Reads the check boxes into the fields (the data exchange's one value and the flips).
    void ReadControls();
    // Puts the fields into the controls.
    void WriteControls();
    void SetStatus(const std::string& text);

    // Page-file buffering (C3DRegDlgBuffer.cpp): 1 when the voxels are where asked.
    int BufferVolume(Img3DRecord& record, int toMemory);

    // Choosing and pre-loading (C3DRegDlgChoose.cpp).
    void OnListDblClk(int row);
    void OnListItemChanged(int row);
    int PreloadDataset(std::string& message, const std::string& path, int side);
    void ClearSides(bool target, bool reference);
    void ExcludeChannel(int side, int channel);
    void FreePlaneBuffers();
    void UpdateListLabels(int kind, int channel, int updateControls, int retrieve, int redraw);

    // The common matrix and the previews (C3DRegDlgMatrix.cpp).
    int SetupCommonMatrix(int useTarget);

    // The Co-registration section, the transform and the VOI (C3DRegDlgKeep.cpp).
    bool LoadVoi(std::string& message, const std::string& path, int general);
    bool SaveVoi(std::string& message, const std::string& path, int show);
    // The default scan log of the first target or reference channel.
    std::string TargetLog() const;
    std::string ReferenceLog() const;

    // Loading the pair and setting up registration (C3DRegDlgLoad.cpp).
    void OnLoad();
    int SetupRegistration(std::string& message);
    int LoadPreviews(std::string& message);

    // The searches (C3DRegDlgRegister.cpp): results as their callers read them.
    int RegisterTrue3D(CSimProgDlg* progress);
    int RegisterView(int view, float* cost, CSimProgDlg* progress);
    int RegisterPseudo3D();
    static int True3DThreadProc(RigidReg3DRun* run);
    static int ViewThreadProc(cRigidReg* reg);
    void OnRegisterAll();
    void OnRegisterTra() { RegisterOneView(0, "2D registration on X-Y(TRA) view  "); }
    void OnRegisterCor() { RegisterOneView(1, "2D registration on X-Z(COR) view  "); }
    void OnRegisterSag() { RegisterOneView(2, "2D registration on Z-Y(SAG) view  "); }

    // The manual transform, the steps and the typed parameters (C3DRegDlgManual.cpp).
    void OnParameterChanged();
    void OnRotateLeftCor() { StepRotation(1, 1, "Rotate to the left by %.3fdeg in X-Z(COR) view"); }
    void OnRotateRightCor() {
        StepRotation(1, -1, "Rotate to the right by %.3fdeg in X-Z(COR) view");
    }
    void OnRotateLeftTra() {
        StepRotation(2, -1, "Rotate to the left by %.3fdeg in X-Y(TRA) view");
    }
    void OnRotateRightTra() {
        StepRotation(2, 1, "Rotate to the right by %.3fdeg in X-Y(TRA) view");
    }
    void OnRotateLeftSag() { StepRotation(0, 1, "Rotate to the LEFT by %.3fdeg in Z-Y(sag) view"); }
    void OnRotateRightSag() {
        StepRotation(0, -1, "Rotate to the right by %.3fdeg in Z-Y(sag) view");
    }
    // The edit of box k (0-2 shifts x, y, z; 3-5 Alpha, Beta, Gamma) changed.
    void OnParameterEdit(int k);
    void OnReload();

    // Display handlers (C3DRegDlgDisplay.cpp).
    LRESULT OnUpdateColorScale(WPARAM wParam, LPARAM lParam);
    LRESULT OnHistogramRange(WPARAM wParam, LPARAM lParam);
    void OnHistogramDblClk();
    void OnColorSchemeChange();
    LRESULT OnChangeColorScale(WPARAM wParam, LPARAM lParam);
    void OnBlendSlider(int position);
    void OnAutoRange() { AdjustRanges(true); }
    void OnResetRange() { AdjustRanges(false); }

    // The dialogs and the log (C3DRegDlgDialogs.cpp).
    void OnKeep();
    void OnLoadTransform();
    void OnOptions();
    void OnDataInfo();
    void OnUseTargetResolution();

    // "Save ...": the registered pair as new series (C3DRegDlgSave.cpp; from the datasets on
    // disk C3DRegDlgSaveOriginal.cpp).
    void SaveRegisteredVolumes();

    // The views (C3DRegDlgViews.cpp).
    int AllocatePlaneBuffers(int previews);
    int RetrieveViews(std::string& message, const int* position, const RegPose* rotation,
                      const RigidTransParams* transform, int redraw);
    void SetFusionColorScale(int mode, float share, float parameter);

    // Preview pixels of the first reference channel per common-matrix pixel along an axis.
    float PreviewToCommonRatio(int axis) const;
    void StepShift(int axis, int direction, const char* statusFormat);

    int TargetCount() const { return nTargetChannels % 100; }
    int ReferenceCount() const { return nReferenceChannels % 100; }

    // State, in the order of the design.
    int iViewOption = 0;
    int bTargetViewsStale = 1, bReferenceViewsStale = 1;
    uint16_t wColorToGray = 4;
    std::atomic<int32_t> iStopFlag{0};
    std::atomic<int32_t> bBusy{0};
    // Per view (0 X-Z, 1 Z-Y, 2 X-Y) and channel: the extracted plane; empty for none.
    std::vector<uint8_t> pTargetPlane[3][8];
    std::vector<uint8_t> pReferencePlane[3][8];
    RegDisplaySelection lastShown{};
    int iPreviewDim = 256;
    int iStrategy = 0;
    float fShiftStep = 0.5f, fRotationStep = 0.5f, fScalingStep = 0.001f;
    float fShiftRange = 50, fRotationRange = 45, fRotationRange3D = 360;
    int iKeepLoadOption = 0;
    int bFlipX = 0, bFlipY = 0;
    int bLoaded = 0;
    int nTargetChannels = 0, nReferenceChannels = 0;
    int iBlendPercent = 50;
    int iFusionScheme = 1;
    int bColorScale2D = 0;
    int iShownImage = 1;
    int iShownChannel = 0;
    int viewPos[3] = {-1, -1, -1};
    std::string strTargetName[8], strReferenceName[8];
    DatasetInfo dsInfoTarget{}, dsInfoReference{};
    uint16_t channelMask[2] = {0, 0};  // pre-loaded channels of target, reference: bit k = channel k
    AcqInfo acqTarget{}, acqReference{};
    RecInfo recTarget{}, recReference{};
    BITMAPINFOHEADER hdrTarget{}, hdrReference{};
    int nTargetDigits = 4, nReferenceDigits = 4;
    std::unique_ptr<ImgDscpGlobal> pTargetDscp, pReferenceDscp, pCommonPixel;
    std::unique_ptr<Img3DRecord> pImg3D[kRegSlots];
    int nMaxIteration = 3;
    int iViewOrder[4] = {0, 1, 2, 5};
    int matrixSize[3] = {0, 0, 0};  // the first reference preview's X, Y, Z
    RigidTransParams pose;
    RegPose regPose;
    std::string strTempFolder;
    int bVoiHidden = 0;
    uint32_t channelColor[16] = {};
    int bUseTargetResolution = 0;
    RegSaveOptions saveOptions;
    std::string strSaveFolder;
    // The free physical memory the previews must fit (bytes); tests put in their own.
    std::function<uint64_t()> availableMemory;

    // Controls, by the ids of template 158.
    QTreeWidget* list = nullptr;               // 1113
    QPushButton* loadButton = nullptr;         // 1094
    CColorScale* colorScale = nullptr;         // 1114
    QCheckBox* inverse = nullptr;              // 1002
    QComboBox* schemeCombo = nullptr;          // 1003
    QLabel* targetShare = nullptr;             // 1099
    QLabel* referenceShare = nullptr;          // 1104
    QSlider* blendSlider = nullptr;            // 1097
    QLabel* blendLabel = nullptr;              // 1098
    CCurveWin* histogram = nullptr;            // 1150
    QLineEdit* paramEdit[6] = {};              // 1105, 1106, 1116, 1119, 1123, 1126
    QLabel* paramLabel[6] = {};                // 1109, 1110, 1117, 1120, 1122, 1125
    QPushButton* registerAllButton = nullptr;  // 1083
    QToolButton* stepButton[18] = {};          // 1129 - 1146
    QPushButton* viewButton[3] = {};           // 1147 - 1149 "R"
    QLabel* viewLabel[3] = {};                 // the views' names beside their steps
    QLabel* status = nullptr;                  // 1154
    QCheckBox* flipX = nullptr;                // 1156
    QCheckBox* flipY = nullptr;                // 1157
    QPushButton* optionsButton = nullptr;      // 1159
    QComboBox* voiCombo = nullptr;             // 1054
    QCheckBox* useTargetResolution = nullptr;  // 1064
    QPushButton* autoRangeButton = nullptr;    // 1018
    QPushButton* resetRangeButton = nullptr;   // 1019
    CColorScale2D* colorScale2D = nullptr;     // 1152
    QPushButton* resetButton = nullptr;        // 1017
    QPushButton* saveButton = nullptr;         // 1158
    QPushButton* dataInfoButton = nullptr;     // 1160
    QPushButton* reloadButton = nullptr;       // 1162
    QPushButton* keepButton = nullptr;         // 1163
    QPushButton* loadKeptButton = nullptr;     // 1164 " Load ..."

    DocumentView* View() const;
    CTarvelDoc* Document() const { return doc_; }

protected:
    bool event(QEvent* e) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void RegisterOneView(int view, const char* text);
    void StepRotation(int axis, int direction, const char* statusFormat);
    void AdjustRanges(bool automatic);
    // The preview pixels per common pixel of the first reference channel, per axis.
    PreviewRatios Ratios() const;
    // The shown side's preview of the shown channel; null for the fused image or none.
    Img3DRecord* ShownPreview();
    void ResetPose();
    // The side's digits, names, records and description (side 0 target, 1 reference).
    std::string* Names(int side) { return side == 0 ? strTargetName : strReferenceName; }
    int& Count(int side) { return side == 0 ? nTargetChannels : nReferenceChannels; }
    // After a new dataset was chosen for either side.
    void NewDatasetChosen();
    // The pose's shifts in preview voxels of the reference.
    RigidTransParams PoseInPreviewVoxels() const;
    // The steps of "Save ...": the dialog until its choices can be written (false: nothing to
    // do), the older series replaced after the person agreed, the slice grid, the two roads.
    bool AskSaveOptions(RegSavePlan& plan);
    bool ReplaceOlderSeries(const RegSavePlan& plan);
    void PlanSaveGrid(RegSavePlan& plan);
    void SaveAtLoadedResolution(const RegSavePlan& plan);
    void SaveAtOriginalResolution(const RegSavePlan& plan);
    // The pose as the logs of saved series quote it (micrometres and degrees).
    RegLogTransform SaveTransformText() const;
    // Takes a read transform (micrometres) as the pose, re-extracts and reports where from.
    void TakeLoggedTransform(const RigidTransParams& micrometres, const std::string& file);

    CTarvelDoc* doc_;
    DocumentFrame* frame_;
    RegisteredMessageMap messages_;
};
