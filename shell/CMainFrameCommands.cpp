// The frame's commands: one action per command id, shared by the menus and the toolbar. Update
// handlers run for a menu's items when it opens, for the toolbar's buttons at idle and for a
// shortcut just before its command; a command without a handler stays disabled.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>

#include "document/CTarvelDoc.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CAboutDlg.h"
#include "shell/COptionDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CPrefLayoutDlg.h"
#include "shell/CTarvelView.h"
#include "shell/LinkCommand.h"
#include "shell/ToolbarIcons.h"
#include "shell/view_commands.h"

namespace {

struct CommandText {
    int id;
    const char* item;    // the menu item, with its key after a tab
    const char* prompt;  // status-bar prompt, then the tooltip after a line feed
};

constexpr CommandText kCommands[] = {
    {57601, "&Open...\tCtrl+O", "Open dataset (Ctrl+O)\nOpen dataset  (Ctrl+O)"},
    {32931, "Open Recent ...", "Open recent files\nOpen recent files "},
    {32799, "Animation\tSPACE", ""},
    {32853, "Animation Reverse\tTAB", ""},
    {32826, "Load For 3D Viewing", "Load for 3D viewing\nLoad for 3D viewing"},
    {32814, "Show/Hide 3D Navigator Window",
     "Show/Hide the 3D navigator\nShow/Hide the 3D navigator"},
    {32844, "Add a 3D-distance Reference Point", ""},
    {32863, "View 3D-distance Reference Points", ""},
    {32829, "Show/Hide Control Window",
     "Show/hide the main control window\nShow/hide the main control window"},
    {32797, "Preferences at Viewing", "Define customed behavor when viewing a dataset"},
    {32777, "Zoom In", ""},
    {32778, "Zoom Out", ""},
    {32779, "Fit on Screen", ""},
    {32780, "Actual Size", ""},
    {32846, "Hand-mode  Scrolling\tCtrl+H", ""},
    {32811, "About Dataset/Image",
     "Show detailed information of current dataset/image\nShow detailed information of current "
     "dataset/image"},
    {57669, "Help", ""},
    {57665, "E&xit", ""},
    {57664, "&About Tarvel...", "Display program information, version number and copyright\nAbout"},
    {32781, "VOI Viewing Mode", ""},
    {32793, "Show/Hide Profiling Window",
     "Show/Hide profiling window: draw profile with right mouse button\nShow/Hide profiling "
     "window: draw profile with "
     "right mouse button"},
    {59393, "&Status Bar", ""},
    {59392, "&Toolbar", ""},
    {32795, "Preferences at Loading", "Define customed behavor when loading a dataset"},
    {32934, "Preferences Layout", "Modify windows layout, such as status bar "},
    {32819, "Attenuation Coefficient(1/mm)", ""},
    {32821, "Hounsfield Unit(HU)", ""},
    {32823, "Grey Value", ""},
    {32873, "Calibration (3-ball)  Pre-processing ",
     "Extract ball positions for calibration procedure"},
    {32905, "2D Registration", ""},
    {32928, "Enable Link Function", ""},
    {32937, "Image-based Sorting On a Listmode Scan",
     "Sort based on intensity curve from a given region  "},
    {32897, "Save As Raw Data", "Save current dataset in a raw format with a text file"},
    {32902, "Rename/Copy Dataset", "Rename or copy a dataset"},
    {32935, "Rename/Copy/Shift Dataset", ""},
    {32933, "Draw/Save Multiple Volume Of Interest(VOI)",
     "Multi-VOI function   \nMultiple VOI function "},
};

const CommandText* FindCommand(int id) {
    for (const CommandText& command : kCommands)
        if (command.id == id) return &command;
    return nullptr;
}

const ViewCommand* FindViewCommand(int id) {
    for (const ViewCommand& command : ViewCommands())
        if (command.id == id) return &command;
    return nullptr;
}

}  // namespace

QAction* CMainFrame::CommandAction(int id) {
    if (auto found = actions_.find(id); found != actions_.end()) return found->second;
    auto* action = new QAction(this);
    action->setObjectName(QString::number(id));
    if (const CommandText* text = FindCommand(id)) {
        const QString item = QString::fromUtf8(text->item);
        action->setText(item);
        const QStringList prompt = QString::fromUtf8(text->prompt).split('\n');
        const QString plain = item.section('\t', 0, 0).remove('&');
        action->setStatusTip(prompt.front().isEmpty() ? plain : prompt.front());
        action->setToolTip(prompt.size() > 1 ? prompt[1] : plain);
    } else if (const ViewCommand* view = FindViewCommand(id)) {
        action->setText(QString::fromUtf8(view->menuText));
        action->setStatusTip(action->text().section('\t', 0, 0).trimmed());
    }
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    actions_[id] = action;
    return action;
}

void CMainFrame::BuildToolBar() {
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
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] { UpdateActions(toolBar_.actions()); });
    idle->start(200);
}

QMenu* CMainFrame::AddMenu(const QString& title, const QList<int>& ids) {
    QMenu* menu = menuBar()->addMenu(title);
    for (int id : ids) {
        if (id == 0)
            menu->addSeparator();
        else
            menu->addAction(CommandAction(id));
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateActions(menu->actions()); });
    return menu;
}

void CMainFrame::BuildMenus() {
    AddMenu(QStringLiteral("&Actions"),
            {ID_ANIMATION, ID_ANIMATION_REVERSE, ID_ENABLE_LINK, ID_FILE_OPEN, ID_OPEN_RECENT,
             ID_LOAD_3D, ID_RENAME_COPY_SHIFT_DATASET, ID_2D_REGISTRATION, ID_IMAGE_BASED_SORTING,
             ID_MULTIPLE_VOI, 0, ID_APP_EXIT});
    QMenu* view =
        AddMenu(QStringLiteral("&View"), {ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIT, ID_ACTUAL_SIZE});
    AddSubMenu(
        view, QStringLiteral("Rotate/Shift Operations ..."),
        {ID_RESET_ROTATION, ID_ROTATE_90_LEFT, ID_ROTATE_90_RIGHT, ID_ROTATE_180, ID_ROTATE_ANY});
    for (int id : {int(ID_NAVIGATE), int(ID_HAND_MODE), 0, int(ID_ADD_3D_POINT),
                   int(ID_VIEW_3D_POINTS), int(ID_VOI_VIEWING_MODE), int(ID_CONTROL_WINDOW),
                   int(ID_NAVIGATOR_3D), int(ID_PROFILING_WINDOW), 0, int(ID_VIEW_STATUS_BAR), int(ID_VIEW_TOOLBAR)})
        if (id == 0)
            view->addSeparator();
        else
            view->addAction(CommandAction(id));
    QMenu* options =
        AddMenu(QStringLiteral("&Options"), {ID_PREF_LOADING, ID_PREF_VIEWING, ID_PREF_LAYOUT});
    AddSubMenu(options, QStringLiteral("Change image unit to ..."),
               {int(ID_UNIT_ATTENUATION), int(ID_UNIT_HOUNSFIELD), int(ID_UNIT_GREY)});
    AddMenu(QStringLiteral("&Help"), {ID_APP_ABOUT});
    std::vector<std::pair<QKeySequence, int>> keys = {
        {QKeySequence(Qt::Key_Space), int(ID_ANIMATION)},
        {QKeySequence(Qt::Key_Tab), int(ID_ANIMATION_REVERSE)},
        {QKeySequence(Qt::CTRL | Qt::Key_O), int(ID_FILE_OPEN)},
        {QKeySequence(Qt::CTRL | Qt::Key_9), int(ID_ENGINEERING_MODE)},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_E), int(ID_ENGINEERING_MODE)}};
    for (const ViewCommand& command : ViewCommands())
        if (!command.key.isEmpty()) keys.emplace_back(command.key, command.id);
    for (const auto& [key, id] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this, id = id] { RunCommand(id); });
    }
}

QMenu* CMainFrame::AddSubMenu(QMenu* parent, const QString& title, const QList<int>& ids) {
    QMenu* menu = parent->addMenu(title);
    for (int id : ids) menu->addAction(CommandAction(id));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateActions(menu->actions()); });
    return menu;
}

void CMainFrame::UpdateActions(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        bool ok = false;
        const int id = action->objectName().toInt(&ok);
        if (!ok) continue;
        CommandState state;
        const bool handled = UpdateCommand(id, state);
        action->setEnabled(handled && state.enabled);
        action->setCheckable(handled && state.checked);
        action->setChecked(handled && state.checked);
    }
}

bool CMainFrame::UpdateCommand(int id, CommandState& state) {
    state = CommandState{};
    switch (id) {
    case ID_ANIMATION:
        state.enabled = document_ != nullptr;
        state.checked = iAnimationTimer != 0;
        return true;
    case ID_ANIMATION_REVERSE:
        state.enabled = iAnimationTimer != 0;
        return true;
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
    case ID_PREF_LAYOUT:
    case ID_PREF_VIEWING:
        state.enabled = true;
        return true;
    case ID_CONTROL_WINDOW:
        state.enabled = true;
        state.checked = !navBar_.isHidden();
        return true;
    case ID_2D_REGISTRATION:
        state.enabled = true;
        state.checked = !reg2DBar_.isHidden();
        return true;
    case ID_NAVIGATOR_3D:
        state.enabled = document_ != nullptr && document_->iViewMode != 1 &&
                        document_->bVolumeLoaded != 0 && document_->bShowSagittal != 0 &&
                        document_->bShowCoronal != 0 && document_->bBusy.load() == 0;
        state.checked = !navGLBar_.isHidden();
        return true;
    case ID_PREF_LOADING:
        state.enabled = document_ != nullptr;
        return true;
    case ID_FILE_OPEN:
    case ID_OPEN_RECENT:
        state.enabled = document_ == nullptr || document_->bBusy.load() == 0;
        return true;
    case ID_LOAD_3D:
        state.enabled = document_ != nullptr && document_->AllowsLoadFor3D();
        return true;
    case ID_ENABLE_LINK:
        state.enabled = document_ != nullptr && document_->bVolumeLoaded != 0 &&
                        document_->iViewMode == kView3D;
        state.checked = state.enabled && document_->bLinkActive != 0;
        return true;
    case ID_IMAGE_BASED_SORTING:
        state.enabled = SortsImageBased();
        return true;
    case ID_MULTIPLE_VOI:
        state.enabled = OffersMultipleVoi();
        state.checked = state.enabled && !roiBar_.isHidden();
        return true;
    case ID_PROFILING_WINDOW:
        state.enabled = true;
        state.checked = !profileBar_.isHidden();
        return true;
    case ID_ENGINEERING_MODE:
        state.enabled = true;
        return true;
    case ID_BALL_CALIBRATION:
        state.enabled = document_ != nullptr &&
                        (document_->bVolumeLoaded != 0 || document_->iViewMode == kView2D);
        return true;
    case ID_VIEW_STATUS_BAR:
        state.enabled = true;
        state.checked = !statusBar_.isHidden();
        return true;
    case ID_VIEW_TOOLBAR:
        state.enabled = true;
        state.checked = !toolBar_.isHidden();
        return true;
    case ID_SAVE_AS_RAW_DATA:
    case ID_RENAME_COPY_DATASET:
        state.enabled = true;
        return true;
    case ID_RENAME_COPY_SHIFT_DATASET:
        state.enabled = document_ != nullptr && document_->strFilePath.size() >= 5 &&
                        document_->iViewMode != 4 && document_->iViewMode != 5;
        return true;
    default:
        if (mainView_ != nullptr && UpdateViewCommand(*mainView_, id, state)) return true;
        return document_ != nullptr && document_->OnUpdateCommand(id, state);
    }
}

bool CMainFrame::RunCommand(int id) {
    CommandState state;
    if (!UpdateCommand(id, state) || !state.enabled) return false;
    return OnCommand(id);
}

bool CMainFrame::OnCommand(int id) {
    switch (id) {
    case ID_ANIMATION:
        OnAnimation();
        return true;
    case ID_ANIMATION_REVERSE:
        OnAnimationReverse();
        return true;
    case ID_APP_EXIT:
        close();
        return true;
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    case ID_PROFILING_WINDOW:
        OnProfilingWindow();
        return true;
    case ID_VIEW_STATUS_BAR:
        statusBar_.setVisible(statusBar_.isHidden());
        return true;
    case ID_VIEW_TOOLBAR:
        toolBar_.setVisible(toolBar_.isHidden());
        return true;
    case ID_PREF_LAYOUT:
        OnPrefLayout();
        return true;
    case ID_PREF_LOADING:
        OnPrefLoading();
        return true;
    case ID_PREF_VIEWING:
        OnPrefViewing();
        return true;
    case ID_CONTROL_WINDOW:
        OnControlWindow();
        return true;
    case ID_2D_REGISTRATION:
        On2DRegistration();
        return true;
    case ID_NAVIGATOR_3D:
        OnNavigator3D();
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_OPEN_RECENT:
        OnOpenRecent();
        return true;
    case ID_LOAD_3D:
        OnLoadFor3D();
        return true;
    case ID_ENABLE_LINK:
        OnEnableLink(document_, this);
        return true;
    case ID_ENGINEERING_MODE:
        OnEngineeringMode();
        return true;
    case ID_BALL_CALIBRATION:
        OnBallCalibration();
        return true;
    case ID_IMAGE_BASED_SORTING:
        OnImageBasedSorting();
        return true;
    case ID_MULTIPLE_VOI:
        OnMultipleVoi();
        return true;
    case ID_SAVE_AS_RAW_DATA:
        OnSaveAsRawData();
        return true;
    case ID_RENAME_COPY_DATASET:
        OnRenameCopyDataset();
        return true;
    case ID_RENAME_COPY_SHIFT_DATASET:
        OnRenameCopyShiftDataset();
        return true;
    default:
        if (mainView_ != nullptr && RunViewCommand(*mainView_, id)) return true;
        return document_ != nullptr && document_->OnCommand(id);
    }
}

void CMainFrame::OnProfilingWindow() {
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
    if (navBar_.isHidden() && (!Clear2DRegistration(1) || !Clear3DRegistration(1))) return;
    navBar_.setVisible(navBar_.isHidden());
}

void CMainFrame::OnNavigator3D() {
    CTarvelDoc* doc = document_;
    if (doc == nullptr || doc->iViewMode == 1 || doc->bVolumeLoaded == 0 ||
        doc->bShowSagittal == 0 || doc->bShowCoronal == 0 || doc->bBusy.load() != 0)
        return;
    if (navGLBar_.isHidden()) {
        navGLBar_.show();
        doc->iUpdateMask += 1;
        doc->bStopWorkers.store(1);
        doc->NavigateTo(doc->iCurX, doc->iCurY, doc->iCurZ, 0, 255, 0);
        update();
    } else {
        navGLBar_.CloseByButton();
    }
}
