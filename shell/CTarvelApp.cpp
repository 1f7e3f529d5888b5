/*
 * Takes the program from its command line to a running main frame and down again. InitInstance
 * builds the document, then the frame that works on it, loads the annotation settings, opens a
 * dataset named on the command line and last checks the launch version. It returns false when only
 * the help text was shown, with no document or frame created. ExitInstance takes the frame down
 * before the document.
 */
#include "shell/CTarvelApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include "core/version_info.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "platform/dialog_codes.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvelView.h"
#include "shell/engine/CTarvelCommandLine.h"
#include "shell/engine/startup_rules.h"
#include "shell/engine/version_strings.h"

CTarvelApp::CTarvelApp() = default;

// Running the clean-up in the destructor's body destroys the document before the member voiStore_,
// to which it was given a pointer. After an earlier ExitInstance this finds nothing left to do.
CTarvelApp::~CTarvelApp() { ExitInstance(); }

CMainFrame* CTarvelApp::MainFrame() { return frame_.data(); }

bool CTarvelApp::InitInstance(const QStringList& arguments) {
    CTarvelCommandLine line;
    std::vector<std::string> args;
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
    ParseCommandLine(args, line);
    if (line.bHelp) {
        MessageBox(nullptr, QString::fromStdString(UsageText()), "Tarvel",
                   MB_OK | MB_ICONINFORMATION);
        return false;
    }
    document_ = std::make_unique<CTarvelDoc>();
    document_->SetVoiStore(&voiStore_);
    document_->LoadPreferences();
    // The frame hands itself to the document.
    frame_ = new CMainFrame(document_.get());
    frame_->setAttribute(Qt::WA_DeleteOnClose);
    frame_->show();
    if (!line.bIcon) PaintShownFrame();

    document_->annotSettings = {};
    document_->annotFont = {};
    std::string message;
    document_->LoadAnnotationSettings(message, nullptr, nullptr, 1);

    if (line.bIcon) frame_->showMinimized();
    if (line.strFileName.size() > 3) OpenCommandLineDataset(line);
    // The image windows draw their profiles into the profile panel's curves from now on.
    if (CTarvelView* view = frame_->MainView()) view->ResetWindows(1);
    CheckLaunchVersion();
    return true;
}

void CTarvelApp::PaintShownFrame() {
    // The window manager maps the window in its own time: its first expose is awaited, briefly,
    // so that the paint reaches the screen and not a window not yet there.
    QWindow* window = frame_->windowHandle();
    QElapsedTimer waited;
    waited.start();
    // User input is held back during the wait, so no click or key reaches a frame whose start-up
    // is unfinished. Without a window handle there is no wait, and after kExposeWaitMs the repaint
    // goes ahead regardless.
    while (window && !window->isExposed() && waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(1);
    }
    frame_->repaint();
}

void CTarvelApp::OpenCommandLineDataset(const CTarvelCommandLine& line) {
    const std::string warning = CommandLineExtensionWarning(line.strFileName);
    if (!warning.empty()) {
        MessageBox(nullptr, QString::fromStdString(warning), "Warning!", MB_OK);
        return;
    }
    CMainFrame* frame = frame_.data();
    const int indexLength = CommandLineIndexLength(line.nIndexLength, line.strFileName);
    frame->OpenDataset(line.strFileName, indexLength);
    CTarvelDoc& doc = *document_;
    // Whether the opening worked is read from the document: it needs a path of at least 5
    // characters and a view mode from 1 to 7. Otherwise the recent files stay as they are and no
    // automatic task starts.
    if (doc.strFilePath.size() <= 4 || doc.iViewMode < 1 || doc.iViewMode > 7) return;
    doc.AddOpenedToRecentFiles();
    // A loader set in loader_ takes the frame's place for the automatic task.
    if (line.iMultiVoiMode > 0)
        RunAutomaticTask(doc, frame, line, loader_ != nullptr ? *loader_ : *frame,
                         frame->MultiVoiSettings());
}

void CTarvelApp::CheckLaunchVersion() {
    FileVersionInfo info{};
    if (!GetVersionInfo(&info, nullptr, 3)) return;
    if (TakeNewLaunchVersion(info.versionText)) ShowWelcomePage();
}

void CTarvelApp::ShowWelcomePage() {
    if (frame_) frame_->ShowWelcomePage();
}

int CTarvelApp::ExitInstance() {
    if (frame_) {
        frame_->close();
        // WA_DeleteOnClose only schedules the deletion, and the event loop may no longer be
        // running to carry it out. The frame was given a plain pointer to the document, so it is
        // deleted here, before the document goes.
        delete frame_.data();
    }
    // The document's clean-up stops its worker before anything is freed.
    document_.reset();
    return 0;
}
