#pragma once
// The program's main window: toolbar "59392", the status bar with its seven panes, the eight
// docking bars, the animation timer and the caption made of the title and the link status. It
// is the document's frame (DocumentFrame).
#include <QMainWindow>
#include <QToolBar>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "document/CommandState.h"
#include "display/CPaneStatic.h"
#include "display/CWheelAnywhere.h"
#include "document/DocumentFrame.h"
#include "platform/link_channel.h"
#include "platform/qt/LinkChannelNotifier.h"
#include "platform/qt/RegisteredMessageMap.h"
#include "navigation/C3DDistBar.h"
#include "navigation/C3DROIBar.h"
#include "navigation/CNavGLBar.h"
#include "navigation/CNavBar.h"
#include "shell/CFrameMenuBar.h"
#include "shell/CGatingBar.h"
#include "registration2d/C2DRegBar.h"
#include "registration3d/C3DRegBar.h"
#include "shell/CProfileBar.h"
#include "shell/CSizingControlBar.h"
#include "shell/FrameStatusBar.h"
#include "shell/AutomaticTask.h"
#include "shell/OpenRoad.h"
#include "shell/engine/frame_commands.h"

class AnimationTarget;
class MemManager;
class VolumeBuffer;
class CProfileDlg;
class CGatingDlg;
class CImgOverlayDlg;
class CTarvelDoc;
class CTarvelView;
class QAction;
class QMenu;

class CMainFrame : public QMainWindow, public DocumentFrame, public MultiVoiLoader {
    Q_OBJECT
public:
    // Command ids of the frame's own commands and of the toolbar's buttons.
    enum Command : int {
        ID_FILE_OPEN = 57601,
        ID_OPEN_RECENT = 32931,
        ID_ANIMATION = 32799,
        ID_LOAD_3D = 32826,
        ID_ENABLE_LINK = 32928,
        ID_NAVIGATOR_3D = 32814,
        ID_ADD_3D_POINT = 32844,
        ID_ZOOM_IN = 32777,
        ID_ZOOM_OUT = 32778,
        ID_FIT = 32779,
        ID_ACTUAL_SIZE = 32780,
        ID_HAND_MODE = 32846,
        ID_ABOUT_DATASET = 32811,
        ID_CONTEXT_HELP = 57669,
        ID_ANIMATION_REVERSE = 32853,
        ID_APP_EXIT = 57665,
        ID_APP_ABOUT = 57664,
        ID_PROFILING_WINDOW = 32793,
        ID_VIEW_STATUS_BAR = 59393,
        ID_VIEW_TOOLBAR = 59392,
        ID_PREF_LAYOUT = 32934,
        ID_PREF_LOADING = 32795,
        ID_NAVIGATE = 32893,
        ID_RESET_ROTATION = 32865,
        ID_ROTATE_90_LEFT = 32866,
        ID_ROTATE_90_RIGHT = 32944,
        ID_ROTATE_180 = 32867,
        ID_ROTATE_ANY = 32869,
        ID_PREF_VIEWING = 32797,
        ID_CONTROL_WINDOW = 32829,
        ID_VIEW_3D_POINTS = 32863,
        ID_ENGINEERING_MODE = 32800,
        ID_BALL_CALIBRATION = 32873,
        ID_IMAGE_BASED_SORTING = 32937,
        ID_2D_REGISTRATION = 32905,
        ID_SAVE_AS_RAW_DATA = 32897,
        ID_RENAME_COPY_DATASET = 32902,
        ID_RENAME_COPY_SHIFT_DATASET = 32935,
        ID_3D_REGISTRATION = 32907,
        ID_MULTIPLE_VOI = 32933,
        ID_SELECT_VOI_TO_SAVE = 32810,
        ID_SAVE_CORONAL_IMAGE = 32802,
        ID_SAVE_SAGITTAL_IMAGE = 32806,
        ID_SAVE_TRANSAXIAL_IMAGE = 32857,
        ID_SAVE_CORONAL_DATASET = 32804,
        ID_SAVE_SAGITTAL_DATASET = 32808,
        ID_SAVE_TRANSAXIAL_DATASET = 32855,
        ID_SAVE_SCREEN_DISPLAY = 32896,
        ID_ROTATE_LEFT_1 = 32938,
        ID_ROTATE_RIGHT_1 = 32939,
        ID_ROTATE_LEFT_10 = 32914,
        ID_ROTATE_RIGHT_10 = 32916,
        ID_SHIFT_LEFT = 32900,
        ID_SHIFT_RIGHT = 32911,
        ID_SHIFT_UP = 32912,
        ID_SHIFT_DOWN = 32913,
        ID_SINGLE_VOI = 32924,
        ID_VOI_VIEWING_MODE = 32781,
        ID_SHOW_CORONAL = 32774,
        ID_SHOW_SAGITTAL = 32776,
        ID_PREF_ANNOTATION = 32927,
        ID_OVERLAY_OPTIONS = 32883,
        ID_UNIT_ATTENUATION = 32819,
        ID_UNIT_HOUNSFIELD = 32821,
        ID_UNIT_GREY = 32823,
        ID_HELP_TOPICS = 57667,
        ID_HELP = 57670,
        ID_THERMAL_SHIFT = 32881,
        ID_OTHER_DATA_FORMAT = 32877,
        ID_ZOOM_VOLUME = 32899,
        ID_TEST_ONLY = 32901,
    };
    // The bars' control ids.
    enum BarId : int {
        kNavBar = 59456,
        kProfileBar = 59457,
        kNavGLBar = 59458,
        kDistBar = 59459,
        kReg2DBar = 59460,
        kReg3DBar = 59461,
        kRoiBar = 59462,
        kGatingBar = 59463,
    };

    explicit CMainFrame(CTarvelDoc* document = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Saves the bars' sizes and the bar state under "BarState", then closes the window.
    bool DestroyWindow();
    // Pane 1..6 widened or narrowed by delta when the result lies in 1..limit (half the
    // window's width within 16..512); the width is stored. False otherwise.
    bool SetPaneWidth(int pane, int delta);
    bool ResetPaneWidths();
    int ShowShiftStatus(int dx, int dy);
    void ShowWelcomePage();
    void ShowStatusPrompt(const QString& prompt) { statusBar_.ShowPrompt(prompt); }

    CSizingControlBar* Bar(int id);
    CSizingControlBar* Bar(ControlBar bar);
    CFrameStatusBar& StatusBarPanes() { return statusBar_; }
    CPaneStatic& ScaleBarPane() { return paneStatic_; }
    QToolBar& ToolBar() { return toolBar_; }
    QAction* CommandAction(int id);
    CTarvelDoc* Document() { return document_; }
    // The view the frame made as its central widget.
    CTarvelView* MainView() { return mainView_; }

    // Runs a command as its menu item would: its update handler first, nothing when disabled.
    bool RunCommand(int id);
    // The update handler of a command; false when no handler exists (the item stays disabled).
    bool UpdateCommand(int id, CommandState& state);
    // The states the enablement rules read, taken afresh.
    FrameCommandStates CommandStates() const;
    CFrameMenuBar& FrameMenuBar() { return *menuBar_; }

    // "tq_clear_windows": back to the untitled, empty state unless the document is busy.
    void OnClearWindows();
    void OnAnimation();
    void OnAnimationReverse();
    void OnPrefLayout();
    void OnAppAbout();
    void OnPrefLoading();
    // Stops a running animation and lets its last tick settle (a second).
    void SettleAnimation();
    void OnProfilingWindow();
    // Options > Preferences at Viewing: the image-view preferences dialog.
    void OnPrefViewing();
    // Shows or hides the "Image control" bar; showing it closes the registration sessions first.
    void OnControlWindow();
    // Shows or hides the "2D registration" bar, closing other sessions first.
    void On2DRegistration();
    // Shows or hides the "3D registration" bar, closing other sessions first.
    void On3DRegistration();
    void OnNavigator3D();
    void OnFileOpen();
    void OnOpenRecent();
    // Engineering mode (Ctrl+9, Ctrl+Shift+Alt+E): after the person's OK, the "Advanced" menu
    // comes (before "&Options") or goes (CMainFrameAdvanced.cpp).
    void OnEngineeringMode();
    // "Calibration (3-ball)  Pre-processing " (CMainFrameBallCalibration.cpp).
    void OnBallCalibration();
    bool OnLoadFor3D();
    // Advanced > "Rename/Copy Dataset" (CMainFrameRenameCopy.cpp) and Actions >
    // "Rename/Copy/Shift Dataset", which runs CRenameDatasetDlg.
    void OnRenameCopyDataset();
    void OnRenameCopyShiftDataset();
    // The save-VOI command (CMainFrameSaveVoi.cpp): the VOI box of the views, confirmed in the
    // options dialog, saved as a new dataset of the view `orientation` (0 transaxial, 1 coronal,
    // 2 sagittal) under the proposed stem `outputName` (empty: none), once or once per gate.
    // The saves that succeeded.
    int SaveVOI(int orientation, const std::string& outputName);
    // Advanced > "Save As Raw Data": the series as one ".img" with its Interfile ".hdr"
    // (CMainFrameRawExport.cpp).
    void OnSaveAsRawData();
    // Actions > Save ...: the views' images as a new dataset (CMainFrameSaveDataset.cpp), the
    // image a view shows as one file (CMainFrameSaveImage.cpp), the VOI save
    // (CMainFrameSelectVoi.cpp) and the screen capture (CMainFrameScreenCapture.cpp).
    void OnSaveCoronalDataset();
    void OnSaveSagittalDataset();
    void OnSaveTransaxialDataset();
    void OnSaveCoronalImage();
    void OnSaveSagittalImage();
    void OnSaveTransaxialImage();
    void OnSelectVoiToSave();
    void OnSaveScreenDisplay();
    // "Image-based Sorting On a Listmode Scan" (CMainFrameGating.cpp): whether the open dataset
    // is a listmode projection scan, and the command that shows or hides the sorting panel.
    bool SortsImageBased() const;
    void OnImageBasedSorting();
    // View > "Show/Hide Coronal(X-Z) View", "Show/Hide Sagittal(Z-Y) View", "Single Volume of
    // Interest (VOI)" and the rotate and shift commands of "Rotate/Shift Operations ..."
    // (CMainFrameViewCommands.cpp).
    void OnShowCoronal();
    void OnShowSagittal();
    void OnSingleVoi();
    void OnRotateLeft1();
    void OnRotateRight1();
    void OnRotateLeft10();
    void OnRotateRight10();
    void OnShiftLeft();
    void OnShiftRight();
    void OnShiftUp();
    void OnShiftDown();
    // View > "About Dataset/Image", Options > "Preferences Annotation", "Change Image-overlay
    // Options ...", "&Help Topics" (and F1).
    void OnAboutDataset();
    void OnPrefAnnotation();
    void OnOverlayOptions();
    void OnHelpTopics();
    // Advanced > "Apply Thermal Shift Automatically", "Open Other Data Format", "Zoom Volume
    // Dataset", "Test Only".
    void OnApplyThermalShift();
    void OnOtherDataFormat();
    void OnZoomVolume();
    void OnTestOnly();
    // "Draw/Save Multiple Volume Of Interest(VOI)" (CMainFrameMultiVoi.cpp): hides the multi-VOI
    // bar when it is shown, else brings the panel into use for the open dataset.
    void OnMultipleVoi();
    // Whether the open dataset is one the multi-VOI panel works on: cross-sections in 2D or 3D.
    bool OffersMultipleVoi() const;
    // MultiVoiLoader: views the dataset in 3D, shows the panel and fills its list from a list
    // file (`vlfPath`, the dataset's own or the default one) or with one VOI; with `runTask` it
    // saves every VOI. False with the reasons in `errorText`.
    bool LoadDatasetIn3D(std::string& errorText, std::string& infoText, bool& stoppedOut,
                         int interactive, const std::string* vlfPath, bool runTask) override;
    // Reloads the open dataset for 3D viewing at full resolution, in memory.
    bool ReloadFor3DInMemory(std::string& reason, bool interactive);
    // What the automatic task needs of the panel's options.
    MultiVoiPanelSettings MultiVoiSettings();
    C3DROIDlg& MultiVoiDialog() { return roiBar_.Panel(); }
    // The ROI description file beside the scan, when there is a usable one, taken into the
    // track and the panel's gates.
    bool TakeRoiDescription(CGatingDlg& panel, float spacing);
    // (Re)loads for 3D viewing after ending the link and registration sessions; `file` null
    // reloads the open dataset. False with the reasons in `report`.
    bool LoadFor3DViewing(std::string& report, const char* file, const uint8_t* keepInMemory,
                          const int* resizeX, const int* resizeY, const int* resizeZ,
                          uint8_t interactive, uint8_t indexLength);

    // Seams, set to the document's image road and the frame's own view when the frame is made:
    // the animation ticks' target, the active view, the registration panels, and the pause used
    // by closing and clearing (milliseconds).
    void SetAnimationTarget(AnimationTarget* target) { animationTarget_ = target; }
    void SetView(DocumentView* view) { view_ = view; }
    void SetRegistrationPanels(RegistrationPanel2D* panel2D, RegistrationPanel3D* panel3D);
    // The image-overlay dialog; none until its subsystem gives one.
    void SetOverlayDialog(OverlayDialog* dialog) { overlay_ = dialog; }
    void SetSleep(std::function<void(int)> sleep) { sleep_ = std::move(sleep); }
    // The folder where the running copies meet; the frame's channel moves there.
    void SetLinkFolder(const std::string& folder);
    // A peer's record as the channel delivers it: decoded, answered by the session handshake,
    // and, for a member's position, applied later through the link message. 1 when posted.
    int OnCopyData(const LinkRecordBytes& record);
    // The link message: moves to the received position (and rotation) without echoing it.
    LRESULT OnLinkMessage(WPARAM, LPARAM);
    int AnimationTimer() const { return iAnimationTimer; }
    int AnimationPeriod() const { return animationPeriod_; }

    // DocumentFrame
    DocumentView* ActiveView() override { return view_; }
    NavigationPanel* Navigation() override { return &navBar_.Panel(); }
    SliceView3D* SliceView() override { return &navGLBar_.Panel().View(); }
    RegistrationPanel2D* Registration2D() override { return registration2D_; }
    RegistrationPanel3D* Registration3D() override { return registration3D_; }
    GatingPanel* Gating() override;
    DistancePanel* Distances() override { return &distBar_.Panel(); }
    // A fresh overlay dialog for each use: the opener fills it, runs it and reads it back.
    OverlayDialog* Overlay() override;
    MultiVoiPanel* MultiVoi() override { return &roiBar_.Panel(); }
    QWidget* OwnerWindow() override { return this; }
    TaskbarOwner* Taskbar() override { return nullptr; }
    void SetFrameTitle(const std::string& title) override;
    void ShowLinkStatus() override;
    // The document's own link record to every other running copy, while it is one a peer can
    // take: a session active, its code of magnitude 100 or more and the image geometry given.
    void BroadcastLinkState() override;
    void SetPaneText(int pane, const std::string& text, bool update) override;
    void SetShiftValues(float, float) override {}
    void ShowShiftStatus() override { ShowShiftStatus(0, 0); }
    void SetScaleBarPane(float zoom, float pixelSize, int off) override;
    void DragAcceptFiles(bool accept) override { setAcceptDrops(accept); }
    bool IsBarVisible(ControlBar bar) override;
    void ShowControlBar(ControlBar bar, bool show) override;
    void EnablePanels(bool enable) override;
    void StartAnimation() override;
    void StopAnimation(int milliseconds) override;
    bool Clear2DRegistration(int ask) override;
    bool Clear3DRegistration(int ask) override;
    int OpenDataset(const std::string& path, int digits) override;
    CCurveSet* ProfileCurveSet() override;
    int ProfileRangeOption() override;
    void RedrawProfile() override;
    void SetProfileLengthText(const std::string& text) override;
    CProfileDlg& ProfilePanel() { return *profileDlg_; }

    std::string strFrameTitle;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // After a VOI save: the volume parked in `disk` back into memory (else the dataset
    // reloaded), or the volume brought into memory for the save freed again.
    void RestoreVolume(MemManager* disk, const VolumeBuffer& geometry, bool movedIn);
    // A registration session as the clears close it: its bar, questions and panel calls.
    struct RegistrationSession {
        CSizingControlBar& bar;
        const char* question;
        const char* busyQuestion;
        std::function<int()> running;
        std::function<void()> stop;
        std::function<void()> clear;
        std::function<void()> refresh;
    };
    bool CloseRegistration(const RegistrationSession& session, int ask);
    class FrameOpenRoadHost;
    OpenRoadHost& OpenRoad();
    // Ends the link and both registration sessions before another dataset is opened, and
    // shows "Image control"; false when the person keeps one of them.
    bool CloseSessionsBeforeOpening();
    // The link message's handler and a notifier on the current channel.
    void ListenForLinkRecords();
    void CreateBars();
    void PlaceBars();
    void RestoreLayout();
    void RestoreWindowRect();
    void KeepOnMonitor();
    void SaveWindowRect();
    void BuildToolBar();
    void BuildMenus();
    void UpdateActions(const QList<QAction*>& actions);
    // The items of menu `resource` (kMainMenu, kAdvancedMenu) from the command table: into the
    // menu bar's popups, or into `popup` for a menu inserted as one popup.
    void FillMenu(int resource, QMenu* popup);
    void BindKeys();
    // The command's handler; null when the program has none (the command stays disabled).
    using Handler = void (*)(CMainFrame&);
    static Handler FindHandler(int id);
    bool OnCommand(int id);
    void ShowView(bool coronal);
    void RotateHighlighted(int factor);
    void ShiftHighlighted(ShiftCommand command);
    // The Save commands' roads: orientation 0 transaxial, 1 coronal, 2 sagittal.
    void SaveOrthogonalDataset(int orientation);
    void SaveRotatedDataset(int orientation, const std::string& stem, int format);
    void SaveOverlaidDataset();
    void SaveSingleImage(int orientation);
    void SaveOverlaidImage();
    void OnTimer();
    void Sleep(int milliseconds) { sleep_(milliseconds); }
    QList<CSizingControlBar*> AllBars();

    CTarvelDoc* document_;
    DocumentView* view_ = nullptr;
    RegistrationPanel2D* registration2D_ = nullptr;
    CImgOverlayDlg* overlayDialog_ = nullptr;  // a child of the frame
    RegistrationPanel3D* registration3D_ = nullptr;
    OverlayDialog* overlay_ = nullptr;
    AnimationTarget* animationTarget_ = nullptr;
    std::unique_ptr<AnimationTarget> documentAnimation_;
    std::unique_ptr<OpenRoadHost> openRoadHost_;
    // Owned by the window as its central widget.
    CTarvelView* mainView_ = nullptr;
    std::function<void(int)> sleep_;
    std::map<int, QAction*> actions_;
    CFrameMenuBar* menuBar_ = nullptr;
    RegisteredMessageMap messages_;
    std::unique_ptr<LinkChannel> linkChannel_ = std::make_unique<LinkChannel>();
    // After the channel it watches, so that it goes first.
    std::unique_ptr<LinkChannelNotifier> linkNotifier_;

    // Owned by the "Profile" bar it fills.
    CProfileDlg* profileDlg_;
    // The bars in the order the frame builds them.
    CNavBar navBar_;
    CProfileBar profileBar_;
    C2DRegBar reg2DBar_;
    C3DRegBar reg3DBar_;
    C3DDistBar distBar_;
    C3DROIBar roiBar_;
    CGatingBar gatingBar_;
    CNavGLBar navGLBar_;
    CFrameStatusBar statusBar_;
    // After the status bar it sits on, so that it goes first.
    CPaneStatic paneStatic_;
    QToolBar toolBar_;
    int iAnimationTimer = 0;
    std::atomic<int32_t> bTimerBusy{0};
    // Wheel events go to the window under the pointer.
    CWheelAnywhere wheelAnywhere_;
    int animationPeriod_ = 0;
};
