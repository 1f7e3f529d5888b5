// The frame's commands: one action per command id, shared by the menus and the toolbar, made
// from the command table (shell/engine/frame_commands.h) with its texts, places and keys. Update
// handlers run for a menu's items when it opens, for the toolbar's buttons at idle and for a
// shortcut just before its command; a command without a handler stays disabled.
#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <map>
#include <string>

#include "document/CTarvelDoc.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "display/engine/ImageWindowModel.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CAboutDlg.h"
#include "shell/CMainFrame.h"
#include "shell/COptionDlg.h"
#include "shell/CPrefLayoutDlg.h"
#include "shell/CTarvelView.h"
#include "shell/LinkCommand.h"
#include "shell/ToolbarIcons.h"
#include "shell/view_commands.h"

namespace {

// A missing view or a window the view does not have counts as not highlighted, so CommandStates
// can ask before either exists.
bool Highlighted(DocumentView* view, ImageWindowId id) {
    const ImageWindowModel* window = view != nullptr ? view->ImageWindow(id) : nullptr;
    return window != nullptr && window->bHighlighted != 0;
}

}  // namespace

// Creates the action on first request and returns the same pointer afterwards, which is why one
// enabled or checked state serves menu and toolbar alike. The id is stored as the object name, and
// UpdateActions reads it back from there, so the name must stay a plain decimal number.
QAction* CMainFrame::CommandAction(int id) {
    if (auto found = actions_.find(id); found != actions_.end()) return found->second;
    auto* action = new QAction(this);
    action->setObjectName(QString::number(id));
    if (const FrameCommand* command = FindFrameCommand(id)) {
        const QString item = QString::fromUtf8(command->item);
        action->setText(item);
        // The prompt holds the status text and, after a line break, the tooltip. Either falls back
        // to the item text without its key and ampersand: "&Open\tCtrl+O" gives "Open". Splitting
        // an empty prompt still yields one empty part, so front() is valid.
        const QStringList prompt = QString::fromUtf8(command->prompt).split('\n');
        const QString plain = item.section('\t', 0, 0).remove('&').trimmed();
        action->setStatusTip(prompt.front().isEmpty() ? plain : prompt.front());
        action->setToolTip(prompt.size() > 1 ? prompt[1] : plain);
    }
    // An action starts disabled and stays so until the first UpdateActions that covers it finds a
    // handler.
    action->setEnabled(false);
    // Triggering goes through RunCommand, which works out the state again, so a button whose shown
    // state is out of date cannot start a command that is now disabled.
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    actions_[id] = action;
    return action;
}

void CMainFrame::BuildToolBar() {
    // A 0 stands for a separator, here as in the command table.
    const int entries[] = {ID_FILE_OPEN,
                           ID_ANIMATION,
                           0,
                           ID_LOAD_3D,
                           ID_NAVIGATOR_3D,
                           ID_ADD_3D_POINT,
                           0,
                           ID_ZOOM_IN,
                           ID_ZOOM_OUT,
                           ID_FIT,
                           ID_ACTUAL_SIZE,
                           ID_HAND_MODE,
                           0,
                           ID_ABOUT_DATASET,
                           0,
                           ID_CONTEXT_HELP};
    for (int id : entries) {
        if (id == 0) {
            toolBar_.addSeparator();
            continue;
        }
        QAction* action = CommandAction(id);
        action->setIcon(ToolbarIcon(id));
        toolBar_.addAction(action);
    }
    // A toolbar has no opening moment at which to refresh its buttons, so a timer does it, and a
    // button can lag behind the real state by about 200 ms. Each tick runs UpdateCommand for every
    // button, so a command marked stopsAnimation would keep ending animations if it were placed
    // here.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] { UpdateActions(toolBar_.actions()); });
    idle->start(200);
}

// Adds the table's commands for one menu resource. With a null popup the top-level paths become
// menus of the menu bar; otherwise they become submenus of the given popup, which the caller owns.
void CMainFrame::FillMenu(int resource, QMenu* popup) {
    // Popups by their path inside the menu; "" is the inserted popup itself.
    std::map<std::string, QMenu*> popups;
    if (popup != nullptr) popups[""] = popup;
    // Finds or builds the popup for a path, parents first. For "A>B>C" the title is "C" and the
    // parent "A>B" is looked up the same way, down to "A", which goes on the menu bar or into the
    // inserted popup. Each result is kept in the map, so later commands with the same path share
    // it. The lambda receives itself as an argument because it cannot name itself.
    const auto popupOf = [&](const std::string& path, auto& self) -> QMenu* {
        if (auto found = popups.find(path); found != popups.end()) return found->second;
        const size_t cut = path.rfind('>');
        const QString title =
            QString::fromStdString(cut == std::string::npos ? path : path.substr(cut + 1));
        QMenu* made =
            cut == std::string::npos && popup == nullptr
                ? menuBar_->addMenu(title)
                : self(cut == std::string::npos ? "" : path.substr(0, cut), self)->addMenu(title);
        // Only popups made here are connected. The inserted popup is already in the map and never
        // gets this far, so the loader in BuildMenus connects it itself.
        connect(made, &QMenu::aboutToShow, this, [this, made] { UpdateActions(made->actions()); });
        return popups[path] = made;
    };
    // Table order is menu order: a popup appears where its first command stands, and items follow
    // one another as listed.
    for (const FrameCommand& command : FrameCommands()) {
        if (command.menu != resource) continue;
        QMenu* menu = popupOf(command.popup, popupOf);
        if (command.id == 0)
            menu->addSeparator();
        else
            menu->addAction(CommandAction(command.id));
    }
}

void CMainFrame::BuildMenus() {
    menuBar_ = new CFrameMenuBar(this);
    setMenuBar(menuBar_);
    // The menu bar calls this when it needs a popup from another menu resource. The items come
    // from CommandAction, so a command that is also in the main menu is the same action in both.
    menuBar_->SetPopupLoader([this](int resource, const QString& text, QWidget* parent) {
        auto* menu = new QMenu(text, parent);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateActions(menu->actions()); });
        FillMenu(resource, menu);
        return menu;
    });
    FillMenu(kMainMenu, nullptr);
    BindKeys();
}

// Keys become shortcuts of the frame and are not set on the actions. An action's enabled state may
// be stale while its menu is closed, whereas RunCommand checks the command at the moment the key
// is pressed.
void CMainFrame::BindKeys() {
    for (const FrameCommand& command : FrameCommands()) {
        // Keys bound to a command nothing handles are left to the focused widget, whose edit
        // keys they would otherwise swallow.
        if (!command.handled || command.keys[0] == '\0') continue;
        // Several keys for one command are separated by semicolons, and each gets its own
        // shortcut: "Ctrl+O;F3" makes two that run the same id.
        for (const QString& key : QString::fromUtf8(command.keys).split(';')) {
            auto* shortcut = new QShortcut(QKeySequence::fromString(key), this);
            connect(shortcut, &QShortcut::activated, this,
                    [this, id = command.id] { RunCommand(id); });
        }
    }
}

// Brings a list of actions in line with the present state of the program. This is more than a
// display refresh, since UpdateCommand may stop a running animation for some commands.
void CMainFrame::UpdateActions(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        bool ok = false;
        const int id = action->objectName().toInt(&ok);
        // Separators and submenu entries have no number as their object name, so the conversion
        // fails and they are left alone.
        if (!ok) continue;
        CommandState state;
        const bool handled = UpdateCommand(id, state);
        action->setEnabled(handled && state.enabled);
        // An action is checkable only while it is checked, so an unchecked command stays a plain
        // item that does not tick itself when clicked. Checkable is set first because only a
        // checkable action can show a check.
        action->setCheckable(handled && state.checked);
        action->setChecked(handled && state.checked);
    }
}

// Takes a snapshot of what the table's rules may ask about, so that the rules need no access to
// the frame. Without a document it returns early, and the document's fields keep their defaults.
FrameCommandStates CMainFrame::CommandStates() const {
    FrameCommandStates s;
    s.animationRunning = iAnimationTimer != 0;
    s.panel2D = registration2D_ != nullptr;
    s.panel3D = registration3D_ != nullptr;
    s.gatingPanel = true;  // the frame always holds the sorting panel
    // A panel that has not been created counts as having no registrations running.
    s.busy2D = registration2D_ != nullptr ? registration2D_->RunningRegistrations() : 0;
    s.busy3D = registration3D_ != nullptr ? registration3D_->RunningRegistrations() : 0;
    s.imageControlBar = !navBar_.isHidden();
    s.navigator3DBar = !navGLBar_.isHidden();
    s.profileBar = !profileBar_.isHidden();
    s.multiVoiBar = !roiBar_.isHidden();
    s.registration2DBar = !reg2DBar_.isHidden();
    s.registration3DBar = !reg3DBar_.isHidden();
    s.statusBar = !statusBar_.isHidden();
    s.toolBar = !toolBar_.isHidden();
    s.view = view_ != nullptr;
    s.windowHighlighted = Highlighted(view_, ImageWindowId::Transaxial) ||
                          Highlighted(view_, ImageWindowId::Coronal) ||
                          Highlighted(view_, ImageWindowId::Sagittal);
    const CTarvelDoc* doc = document_;
    if (doc == nullptr) return s;
    s.document = true;
    s.busy = doc->bBusy.load();
    s.workerBusy = doc->bWorkerBusy.load();
    s.volumeLoaded = doc->bVolumeLoaded != 0;
    s.viewMode = doc->iViewMode;
    // This is a pointer into the document, not a copy of the path. The snapshot must be used at
    // once and not kept beyond the document's life.
    s.filePath = &doc->strFilePath;
    s.indexLength = doc->nIndexLength;
    s.datasetKind = static_cast<int32_t>(doc->dsInfo.iType);
    s.totalSeq = doc->dsInfo.iTotalSeq;
    s.filesFound = doc->dsInfo.iFilesFound;
    s.volSlices = doc->nVolSlices;
    s.showCoronal = doc->bShowCoronal != 0;
    s.showSagittal = doc->bShowSagittal != 0;
    s.multiSliceVolume = doc->nVolSlices > 1;  // more than one slice after down-sampling
    s.linkActive = doc->bLinkActive != 0;
    s.overlayMode = doc->bOverlayMode != 0;
    s.enable3DShadow = doc->bEnable3DShadow != 0;
    s.enable3DRgb = doc->bEnable3DRgb != 0;
    s.engineeringMode = doc->bEngineeringMode != 0;
    s.thermalShift = doc->bApplyThermalShift != 0;
    s.showVoi = doc->bShowVoi > 0;
    return s;
}

// Works out a command's state and returns whether anything handles it. A command with a rule in
// the table is decided here alone; others are offered to the view and then to the document. The
// state is reset first, so nothing from an earlier command leaks into the answer.
bool CMainFrame::UpdateCommand(int id, CommandState& state) {
    state = CommandState{};
    const FrameCommand* command = FindFrameCommand(id);
    if (command != nullptr && command->rule != nullptr) {
        // A command the program does not handle stays disabled.
        if (FindHandler(id) == nullptr) return false;
        // Opening "&Options" or "Save ..." ends a running animation.
        if (command->stopsAnimation) StopAnimation(100);
        // The states are collected after the animation was told to stop, so the rule judges the
        // situation the stop leaves behind.
        state = command->rule(CommandStates());
        return true;
    }
    if (mainView_ != nullptr && UpdateViewCommand(*mainView_, id, state)) return true;
    return document_ != nullptr && document_->OnUpdateCommand(id, state);
}

// The gate for menus, toolbar and shortcuts alike: the state is worked out afresh, and a disabled
// or unhandled command returns false without running.
bool CMainFrame::RunCommand(int id) {
    CommandState state;
    if (!UpdateCommand(id, state) || !state.enabled) return false;
    return OnCommand(id);
}

// Maps an id to the frame's own code, or null when the frame has none. UpdateCommand relies on
// that null: a command with a rule but no entry here stays disabled, so a new frame command needs
// both.
CMainFrame::Handler CMainFrame::FindHandler(int id) {
    struct Entry {
        int id;
        Handler run;
    };
    // The lambdas capture nothing and so convert to plain function pointers, which lets one static
    // table serve all calls; the frame to act on comes in as the argument.
    static const Entry kHandlers[] = {
        // &Actions
        {ID_ANIMATION, [](CMainFrame& f) { f.OnAnimation(); }},
        {ID_ANIMATION_REVERSE, [](CMainFrame& f) { f.OnAnimationReverse(); }},
        {ID_ENABLE_LINK, [](CMainFrame& f) { OnEnableLink(f.document_, &f); }},
        {ID_FILE_OPEN, [](CMainFrame& f) { f.OnFileOpen(); }},
        {ID_OPEN_RECENT, [](CMainFrame& f) { f.OnOpenRecent(); }},
        {ID_LOAD_3D, [](CMainFrame& f) { f.OnLoadFor3D(); }},
        {ID_RENAME_COPY_SHIFT_DATASET, [](CMainFrame& f) { f.OnRenameCopyShiftDataset(); }},
        {ID_2D_REGISTRATION, [](CMainFrame& f) { f.On2DRegistration(); }},
        {ID_3D_REGISTRATION, [](CMainFrame& f) { f.On3DRegistration(); }},
        {ID_IMAGE_BASED_SORTING, [](CMainFrame& f) { f.OnImageBasedSorting(); }},
        {ID_MULTIPLE_VOI, [](CMainFrame& f) { f.OnMultipleVoi(); }},
        {ID_SELECT_VOI_TO_SAVE, [](CMainFrame& f) { f.OnSelectVoiToSave(); }},
        {ID_SAVE_CORONAL_IMAGE, [](CMainFrame& f) { f.OnSaveCoronalImage(); }},
        {ID_SAVE_SAGITTAL_IMAGE, [](CMainFrame& f) { f.OnSaveSagittalImage(); }},
        {ID_SAVE_TRANSAXIAL_IMAGE, [](CMainFrame& f) { f.OnSaveTransaxialImage(); }},
        {ID_SAVE_CORONAL_DATASET, [](CMainFrame& f) { f.OnSaveCoronalDataset(); }},
        {ID_SAVE_SAGITTAL_DATASET, [](CMainFrame& f) { f.OnSaveSagittalDataset(); }},
        {ID_SAVE_TRANSAXIAL_DATASET, [](CMainFrame& f) { f.OnSaveTransaxialDataset(); }},
        {ID_SAVE_SCREEN_DISPLAY, [](CMainFrame& f) { f.OnSaveScreenDisplay(); }},
        {ID_APP_EXIT, [](CMainFrame& f) { f.close(); }},
        // &View
        {ID_ROTATE_LEFT_1, [](CMainFrame& f) { f.OnRotateLeft1(); }},
        {ID_ROTATE_RIGHT_1, [](CMainFrame& f) { f.OnRotateRight1(); }},
        {ID_ROTATE_LEFT_10, [](CMainFrame& f) { f.OnRotateLeft10(); }},
        {ID_ROTATE_RIGHT_10, [](CMainFrame& f) { f.OnRotateRight10(); }},
        {ID_SHIFT_LEFT, [](CMainFrame& f) { f.OnShiftLeft(); }},
        {ID_SHIFT_RIGHT, [](CMainFrame& f) { f.OnShiftRight(); }},
        {ID_SHIFT_UP, [](CMainFrame& f) { f.OnShiftUp(); }},
        {ID_SHIFT_DOWN, [](CMainFrame& f) { f.OnShiftDown(); }},
        {ID_SINGLE_VOI, [](CMainFrame& f) { f.OnSingleVoi(); }},
        {ID_SHOW_CORONAL, [](CMainFrame& f) { f.OnShowCoronal(); }},
        {ID_SHOW_SAGITTAL, [](CMainFrame& f) { f.OnShowSagittal(); }},
        {ID_CONTROL_WINDOW, [](CMainFrame& f) { f.OnControlWindow(); }},
        {ID_NAVIGATOR_3D, [](CMainFrame& f) { f.OnNavigator3D(); }},
        {ID_PROFILING_WINDOW, [](CMainFrame& f) { f.OnProfilingWindow(); }},
        {ID_ABOUT_DATASET, [](CMainFrame& f) { f.OnAboutDataset(); }},
        {ID_VIEW_STATUS_BAR,
         [](CMainFrame& f) { f.statusBar_.setVisible(f.statusBar_.isHidden()); }},
        {ID_VIEW_TOOLBAR, [](CMainFrame& f) { f.toolBar_.setVisible(f.toolBar_.isHidden()); }},
        // &Options
        {ID_PREF_LOADING, [](CMainFrame& f) { f.OnPrefLoading(); }},
        {ID_PREF_VIEWING, [](CMainFrame& f) { f.OnPrefViewing(); }},
        {ID_PREF_ANNOTATION, [](CMainFrame& f) { f.OnPrefAnnotation(); }},
        {ID_PREF_LAYOUT, [](CMainFrame& f) { f.OnPrefLayout(); }},
        {ID_OVERLAY_OPTIONS, [](CMainFrame& f) { f.OnOverlayOptions(); }},
        {ID_HELP_TOPICS, [](CMainFrame& f) { f.OnHelpTopics(); }},
        {ID_APP_ABOUT, [](CMainFrame& f) { f.OnAppAbout(); }},
        // Advanced
        {ID_BALL_CALIBRATION, [](CMainFrame& f) { f.OnBallCalibration(); }},
        {ID_THERMAL_SHIFT, [](CMainFrame& f) { f.OnApplyThermalShift(); }},
        {ID_SAVE_AS_RAW_DATA, [](CMainFrame& f) { f.OnSaveAsRawData(); }},
        {ID_OTHER_DATA_FORMAT, [](CMainFrame& f) { f.OnOtherDataFormat(); }},
        {ID_ZOOM_VOLUME, [](CMainFrame& f) { f.OnZoomVolume(); }},
        {ID_RENAME_COPY_DATASET, [](CMainFrame& f) { f.OnRenameCopyDataset(); }},
        {ID_TEST_ONLY, [](CMainFrame& f) { f.OnTestOnly(); }},
        // Keys alone
        {ID_ENGINEERING_MODE, [](CMainFrame& f) { f.OnEngineeringMode(); }},
        {ID_HELP, [](CMainFrame& f) { f.OnHelpTopics(); }},
    };
    // The first match wins, so a second entry for the same id would never run.
    for (const Entry& entry : kHandlers)
        if (entry.id == id) return entry.run;
    return nullptr;
}

// Tries the frame, the view and the document in that order and returns whether one of them took
// the command. It does not check whether the command is enabled; RunCommand does that before
// calling.
bool CMainFrame::OnCommand(int id) {
    if (Handler run = FindHandler(id)) {
        run(*this);
        return true;
    }
    if (mainView_ != nullptr && RunViewCommand(*mainView_, id)) return true;
    return document_ != nullptr && document_->OnCommand(id);
}

void CMainFrame::OnProfilingWindow() {
    // Opening needs a document with something in view, a hidden bar and an idle worker. If any of
    // these is missing the command closes the bar, which is also how a second use toggles it off.
    const bool show = document_ != nullptr && document_->iViewMode != kViewNothing &&
                      profileBar_.isHidden() && document_->bWorkerBusy == 0;
    if (show)
        profileBar_.show();
    else
        profileBar_.CloseByButton();
}

void CMainFrame::OnPrefLoading() {
    if (document_ == nullptr) return;
    SettleAnimation();
    document_->EditLoadingPreferences(this);
}

// The dialog also opens without a document and is then given an empty program path.
void CMainFrame::OnAppAbout() {
    CAboutDlg dialog(
        document_ != nullptr ? QString::fromStdString(document_->strProgramPath) : QString(), this);
    RunModal(dialog);
}

void CMainFrame::OnPrefLayout() {
    CPrefLayoutDlg dialog(this);
    RunModal(dialog);
}

void CMainFrame::OnPrefViewing() {
    SettleAnimation();
    RunViewingPreferences(document_, this, this);
}

void CMainFrame::OnControlWindow() {
    // Only showing the bar asks about loaded registrations; hiding it never does. If the user
    // keeps the 2D session, the 3D question is not asked. If 2D was cleared and 3D is kept, the
    // bar stays hidden although the 2D session is gone.
    if (navBar_.isHidden() && (!Clear2DRegistration(1) || !Clear3DRegistration(1))) return;
    navBar_.setVisible(navBar_.isHidden());
}

void CMainFrame::OnNavigator3D() {
    CTarvelDoc* doc = document_;
    // These conditions guard both directions, so a visible navigator is not closed by this command
    // either while the document is busy or lacks a volume.
    if (doc == nullptr || doc->iViewMode == 1 || doc->bVolumeLoaded == 0 ||
        doc->bShowSagittal == 0 || doc->bShowCoronal == 0 || doc->bBusy.load() != 0)
        return;
    if (navGLBar_.isHidden()) {
        navGLBar_.show();
        doc->iUpdateMask += 1;
        doc->bStopWorkers.store(1);
        // The document's current position is passed, so the newly shown navigator starts from
        // where the other views already stand.
        doc->NavigateTo(doc->iCurX, doc->iCurY, doc->iCurZ, 0, 255, 0);
        update();
    } else {
        navGLBar_.CloseByButton();
    }
}
