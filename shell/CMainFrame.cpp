/*
 * Assembles the main window around one document, which may be null, and acts as that document's
 * frame. The constructor makes the view, status bar and bars, restores the layout, and only then
 * registers the frame with the document. After that the document drives panes, bars, title and
 * profile through the frame methods, while Qt events enter through event, eventFilter and the drag
 * handlers. The destructor cuts these ties in an order that matters, because view, bars and panes
 * can reach one another.
 */
#include "shell/CMainFrame.h"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QUrl>
#include <chrono>
#include <thread>

#include "core/window_messages.h"
#include "document/CTarvelDoc.h"
#include "platform/program_path.h"
#include "platform/qt/ScreenSize.h"
#include "scantools/CGatingDlg.h"
#include "shell/CProfileDlg.h"
#include "shell/CTarvelView.h"
#include "shell/DocumentAnimationTarget.h"

// Members are built in the order the class declares them, so profileDlg_ must stay declared before
// profileBar_, which takes it.
CMainFrame::CMainFrame(CTarvelDoc* document, QWidget* parent)
    : QMainWindow(parent),
      document_(document),
      sleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      profileDlg_(new CProfileDlg(document)),
      navBar_(document, this, kNavBar),
      profileBar_(*this, profileDlg_),
      reg2DBar_(document, this, kReg2DBar),
      reg3DBar_(document, this, kReg3DBar),
      distBar_(document, this, kDistBar),
      roiBar_(document, this, kRoiBar),
      gatingBar_(document),
      navGLBar_(document, this, kNavGLBar) {
    setObjectName("Korvane Tarvel");
    wheelAnywhere_.Enable(true);
    const SIZE screen = PrimaryScreenSize();
    // Four fifths of the screen with fractions cut off: 1366 x 768 gives 1092 x 614.
    resize(static_cast<int>(screen.cx * 0.8), static_cast<int>(screen.cy * 0.8));
    mainView_ = new CTarvelView;
    mainView_->SetDocument(document_);
    setCentralWidget(mainView_);
    view_ = mainView_;
    if (document_ != nullptr) {
        documentAnimation_ = std::make_unique<DocumentAnimationTarget>(*document_);
        animationTarget_ = documentAnimation_.get();
    }
    // The frame may be made as small as the person likes; panes that do not fit are cut off.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setAcceptDrops(true);

    toolBar_.setObjectName("59392");
    toolBar_.setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, &toolBar_);
    BuildToolBar();
    setStatusBar(&statusBar_);
    statusBar_.RestorePaneWidths();
    SetMainStatusBar(&statusBar_);
    statusBar_.Pane(6)->installEventFilter(this);
    CreateBars();
    PlaceBars();
    RestoreLayout();
    // Runs after RestoreLayout, so these seven bars start hidden whatever the restored layout
    // showed, and only navBar_ is shown.
    for (CSizingControlBar* bar :
         {static_cast<CSizingControlBar*>(&reg2DBar_),
          static_cast<CSizingControlBar*>(&reg3DBar_),
          static_cast<CSizingControlBar*>(&profileBar_),
          static_cast<CSizingControlBar*>(&distBar_), static_cast<CSizingControlBar*>(&roiBar_),
          static_cast<CSizingControlBar*>(&gatingBar_),
          static_cast<CSizingControlBar*>(&navGLBar_)})
        bar->hide();
    navBar_.show();
    RestoreWindowRect();
    KeepOnMonitor();
    BuildMenus();
    SetRegistrationPanels(&reg2DBar_.Panel(), &reg3DBar_.Panel());
    messages_.Add(msgTqClearWindows, [this](WPARAM, LPARAM) {
        OnClearWindows();
        return LRESULT{0};
    });
    ListenForLinkRecords();
    roiBar_.Panel().reloadFor3D = [this](std::string& reason, bool interactive) {
        return ReloadFor3DInMemory(reason, interactive);
    };
    // Registered this late so that the document gets a frame whose panes and bars are already in
    // place.
    if (document_ != nullptr) document_->SetFrame(this);
    navGLBar_.Panel().AttachActiveView();
    if (document_ != nullptr) navGLBar_.Panel().View().SetBackground(document_->crGLBackground);
    ShowLinkStatus();
}

CMainFrame::~CMainFrame() {
    // Clears the registration only when it is still this frame's own, so another frame set since
    // then is kept.
    if (document_ != nullptr && document_->Frame() == this) document_->SetFrame(nullptr);
    // The view goes while the bars and panes it may reach still exist.
    view_ = nullptr;
    // Deleted by hand because Qt's own child cleanup runs in the base destructor, after the member
    // bars are gone.
    delete mainView_;
    mainView_ = nullptr;
    if (GetMainStatusBar() == &statusBar_) SetMainStatusBar(nullptr);
    // paneStatic_ is destroyed before statusBar_, so a late move or resize of the pane would
    // otherwise reposition a scale bar that no longer exists.
    statusBar_.Pane(6)->removeEventFilter(this);
    if (iAnimationTimer != 0) {
        // The timer is killed first so that no new tick starts; then the busy flag is cleared and
        // a second is allowed to pass. The pauses go through sleep_, so a function given to
        // SetSleep replaces them.
        killTimer(iAnimationTimer);
        iAnimationTimer = 0;
        Sleep(0);
        bTimerBusy.exchange(0);
        Sleep(1000);
    }
}

QList<CSizingControlBar*> CMainFrame::AllBars() {
    return {&navBar_,  &profileBar_, &reg2DBar_,  &reg3DBar_,
            &distBar_, &roiBar_,     &gatingBar_, &navGLBar_};
}

CSizingControlBar* CMainFrame::Bar(int id) {
    for (CSizingControlBar* bar : AllBars())
        if (bar->BarId() == id) return bar;
    return nullptr;
}

// IsBarVisible and ShowControlBar use the result unchecked, so a new ControlBar value needs its
// own case here.
CSizingControlBar* CMainFrame::Bar(ControlBar bar) {
    switch (bar) {
    case ControlBar::ImageControl:
        return &navBar_;
    case ControlBar::Navigation3D:
        return &navGLBar_;
    case ControlBar::Profile:
        return &profileBar_;
    case ControlBar::Registration2D:
        return &reg2DBar_;
    case ControlBar::Registration3D:
        return &reg3DBar_;
    case ControlBar::Distance3D:
        return &distBar_;
    case ControlBar::MultipleVoi:
        return &roiBar_;
    case ControlBar::ImageBasedSorting:
        return &gatingBar_;
    }
    return nullptr;
}

GatingPanel* CMainFrame::Gating() { return &gatingBar_.Panel(); }

// isHidden() reports the bar's own state, so a bar that is switched on counts as visible even
// while the frame itself is not on screen.
bool CMainFrame::IsBarVisible(ControlBar bar) { return !Bar(bar)->isHidden(); }

CCurveSet* CMainFrame::ProfileCurveSet() { return &profileDlg_->CurveWin().curveSet; }

int CMainFrame::ProfileRangeOption() { return profileDlg_->bGlobalScale; }

void CMainFrame::RedrawProfile() { profileDlg_->CurveWin().update(); }

void CMainFrame::SetProfileLengthText(const std::string& text) {
    profileDlg_->Info().setText(QString::fromStdString(text));
}

void CMainFrame::ShowControlBar(ControlBar bar, bool show) { Bar(bar)->setVisible(show); }

// During a long processing task the panels take no input; their bars can still be moved.
void CMainFrame::EnablePanels(bool enable) {
    for (CSizingControlBar* bar : AllBars())
        if (QWidget* panel = bar->widget()) panel->setEnabled(enable);
}

void CMainFrame::SetRegistrationPanels(RegistrationPanel2D* panel2D, RegistrationPanel3D* panel3D) {
    registration2D_ = panel2D;
    registration3D_ = panel3D;
}

void CMainFrame::SetFrameTitle(const std::string& title) {
    strFrameTitle = title;
    ShowLinkStatus();
}

void CMainFrame::ShowLinkStatus() {
    QString status;
    if (document_ != nullptr) {
        const int code = document_->linkState.sessionCode;
        // With the link on but neither a volume loaded nor the 2D view, the title gets no suffix;
        // the processing text appears only while the link is off.
        if (document_->bLinkActive != 0 &&
            (document_->bVolumeLoaded != 0 || document_->iViewMode == kView2D)) {
            // A code of -120 reads "wait for 120", 100 reads "waiting" and 120 reads "Linked:
            // 120".
            if (code <= 99)
                status = QStringLiteral("       Link enabled: wait for %1   ").arg(-code);
            else if (code == 100)
                status = QStringLiteral("       Link enabled: waiting   ");
            else
                status = QStringLiteral("       Linked:  %1   ").arg(code);
        } else if (document_->bLinkActive == 0 && document_->bProcessing != 0) {
            status = QStringLiteral("  Please wait. ") +
                     QString::fromStdString(document_->strProcessingText);
        }
    }
    const QString title = strFrameTitle.empty() ? QStringLiteral("Untitled - Tarvel")
                                                : QString::fromStdString(strFrameTitle);
    setWindowTitle(title + status);
}

void CMainFrame::SetPaneText(int pane, const std::string& text, bool update) {
    statusBar_.SetPaneText(pane, QString::fromStdString(text));
    // repaint() draws at once, whereas update() would wait for the event loop, which a long task
    // may not reach for a while.
    if (update) statusBar_.repaint();
}

void CMainFrame::SetScaleBarPane(float zoom, float pixelSize, int off) {
    paneStatic_.CreateInPane(6, std::string());
    // Any one of off, a zoom of zero or a pixel size of zero hides the scale bar; the pane then
    // keeps its last good values.
    const bool shown = off == 0 && zoom > 0 && pixelSize > 0;
    if (paneStatic_.bCreated != 0) {
        if (shown) {
            paneStatic_.fZoom = zoom;
            paneStatic_.fPixelSize = pixelSize;
        }
        paneStatic_.bShown = shown ? 1 : 0;
        paneStatic_.repaint();
    }
    if (document_ == nullptr) return;
    AnnotationSettings& annotation = document_->annotSettings;
    // The annotation's copies change only while one of these three settings is on. Here off alone
    // stores zeros; otherwise zoom and pixel size are copied as given.
    if (annotation.nPaneMode != 0 || annotation.bViewAnnotation != 0 ||
        annotation.b2DAnnotation != 0) {
        annotation.fZoom = off != 0 ? 0.0f : zoom;
        annotation.fPixelSize = off != 0 ? 0.0f : pixelSize;
    }
}

// Ignores both arguments and just blanks pane 2.
int CMainFrame::ShowShiftStatus(int, int) {
    statusBar_.SetPaneText(2, QString());
    return 0;
}

void CMainFrame::ShowWelcomePage() {
    // Looked up beside the program file, so the current directory does not matter; when the page
    // is missing nothing opens.
    const QString page = QFileInfo(QString::fromStdString(ProgramFilePath())).absolutePath() +
                         QStringLiteral("/help/Welcome2TQ.htm");
    if (QFileInfo::exists(page)) QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // The scale bar follows its pane when the status bar lays its panes out again.
    if (watched == statusBar_.Pane(6) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        paneStatic_.Reposition();
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::event(QEvent* event) {
    // Registered messages are tried first, and one that is handled goes no further.
    if (messages_.Dispatch(event)) return true;
    if (event->type() == QEvent::StatusTip) {
        statusBar_.ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
        // Stops here so that QMainWindow does not also show the tip as an ordinary status bar
        // message.
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Only the first URL decides, as in dropEvent, which opens that one and ignores the rest.
    // hasUrls() is tested before front() because an empty list has no front.
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().front().isLocalFile())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    // dragEnterEvent does not look at the busy state, so a drop that comes while the document is
    // busy is refused here.
    if (document_ != nullptr && document_->bBusy != 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    document_->OnOpenDocument(urls.front().toLocalFile().toStdString());
}
