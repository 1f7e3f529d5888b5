/*
 * Runs the multi-VOI task requested on the command line while the document shows a processing
 * status. The loader does the work; its outcome leads to a message, a process exit or a silent
 * return to start-up.
 */
#include "shell/AutomaticTask.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "platform/dialog_codes.h"
#include "platform/qt/UserDialogs.h"
#include "shell/engine/CTarvelCommandLine.h"
#include "shell/engine/startup_rules.h"

namespace {

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other files.
ProcessExit& ExitFunction() {
    static ProcessExit exit;
    return exit;
}

}  // namespace

void SetProcessExit(ProcessExit exit) { ExitFunction() = std::move(exit); }

void EndProcess(int code) {
    if (ExitFunction()) {
        // A replacement may return, and then the caller carries on after EndProcess.
        ExitFunction()(code);
        return;
    }
    // _Exit runs no destructors or exit handlers and may leave streams unflushed, so they are
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
}

std::string RunAutomaticTask(CTarvelDoc& doc, DocumentFrame* frame, const CTarvelCommandLine& line,
                             MultiVoiLoader& loader, const MultiVoiPanelSettings& panel) {
    AutomaticTaskRequest request;
    request.multiVoiMode = line.iMultiVoiMode;
    request.voiListFile = line.strVoiListFile;
    request.datasetPath = doc.strFilePath;
    request.indexLength = doc.nIndexLength;
    request.defaultListFile = panel.defaultListFile;
    request.removeOriginal = panel.removeOriginal;
    request.exitAfterTask = line.bExitAfterTask != 0;
    const std::string status = AutomaticTaskStatusText(request);
    doc.SetProcessing(1, status.c_str());
    if (frame) frame->ShowLinkStatus();
    QWidget* owner = frame ? frame->OwnerWindow() : nullptr;
    const bool save = line.iMultiVoiMode == 2;
    try {
        std::string failure;
        std::string report;
        bool cancelled = false;
        // A name of four characters or fewer counts as none given, and the loader gets null.
        const std::string* list = line.strVoiListFile.size() > 4 ? &line.strVoiListFile : nullptr;
        const bool done = loader.LoadDatasetIn3D(failure, report, cancelled, 0, list, save);
        // A cancelled task shows no message and does not end the process, even when an exit was
        // requested.
        if (!cancelled) {
            if (!done) {
                MessageBox(owner, QString::fromStdString(failure), "Attention", MB_OK);
            } else if (save && line.bExitAfterTask) {
                EndProcess(0);
            } else if (save) {
                MessageBox(owner, QString::fromStdString(report), "Attention", MB_OK);
            }
        }
    } catch (const std::exception&) {
        // The task's own failures are reported by the task; start-up goes on.
    }
    // Reached after an exception too, so the status does not stay on.
    doc.SetProcessing(0, nullptr);
    if (frame) frame->ShowLinkStatus();
    return status;
}
