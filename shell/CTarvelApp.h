#pragma once
// The one application object: it creates the document, the main frame and the view, reads the
// command line, opens the dataset it names, runs the automatic task and shows the welcome page
// once per new version. At exit the frame closes first, then the document goes.
#include <QPointer>
#include <QStringList>
#include <memory>
#include <string>

#include "document/VoiFileStore.h"
#include "shell/AutomaticTask.h"

class CMainFrame;
class CTarvelCommandLine;
class CTarvelDoc;

class CTarvelApp {
public:
    CTarvelApp();
    virtual ~CTarvelApp();

    // `arguments` as QCoreApplication::arguments() gives them, the program's name first. False
    // when the program is to end without its event loop ("/?").
    bool InitInstance(const QStringList& arguments);
    // Closes the frame, then lets the document go; the exit code.
    int ExitInstance();

    CTarvelDoc* Document() { return document_.get(); }
    CMainFrame* MainFrame();
    // The multi-VOI loading the automatic task runs (the frame's); tests put their own in.
    void SetMultiVoiLoader(MultiVoiLoader* loader) { loader_ = loader; }

protected:
    // The welcome page of the help, shown once after each new version.
    virtual void ShowWelcomePage();

private:
    // How long start-up waits for the shown window to be mapped before it paints it anyway.
    static constexpr int kExposeWaitMs = 500;

    // The shown window painted at once: a dataset named on the command line may take seconds
    // to load, and the window must be there while it does.
    void PaintShownFrame();
    void OpenCommandLineDataset(const CTarvelCommandLine& line);
    void CheckLaunchVersion();

    VoiFileStore voiStore_;  // outlives the document that reads through it
    std::unique_ptr<CTarvelDoc> document_;
    QPointer<CMainFrame> frame_;  // deletes itself when the user closes it
    MultiVoiLoader* loader_ = nullptr;  // none: the frame's own
};
