// The frame's ways into the document's loading road: a file that arrives by name (command line,
// drops), the Open and Open Recent commands and the reload for 3D viewing.
#include <exception>

#include "document/CDlgRecentFile.h"
#include "document/CTarvelDoc.h"
#include "formats/file_names.h"
#include "platform/dialog_codes.h"
#include "shell/CMainFrame.h"

// The frame as the open road sees it.
class CMainFrame::FrameOpenRoadHost : public OpenRoadHost {
public:
    explicit FrameOpenRoadHost(CMainFrame& frame) : frame_(frame) {}

    QWidget* OwnerWindow() override { return &frame_; }
    void StopAnimation() override { frame_.SettleAnimation(); }
    // repaint() draws at once, where update() would wait for the event loop, so the frame is
    // painted before the animation starts.
    void StartAnimation() override {
        frame_.repaint();
        frame_.StartAnimation();
    }
    bool Clear2DRegistration(int ask) override { return frame_.Clear2DRegistration(ask); }
    bool Clear3DRegistration(int ask) override { return frame_.Clear3DRegistration(ask); }
    void ShowImageControlBar() override {
        if (!frame_.IsBarVisible(ControlBar::ImageControl))
            frame_.ShowControlBar(ControlBar::ImageControl, true);
    }
    // Uses document_ without a check, so the frame must have a document before the road asks for a
    // load. The digit count is narrowed to eight bits.
    int LoadDataset(const std::string& path, int openMode, int keepVois, int digits, int keepWindow,
                    int interactive) override {
        return frame_.document_->LoadDataset(path, openMode, keepVois, uint8_t(digits), keepWindow,
                                             interactive);
    }

private:
    CMainFrame& frame_;
};

// Built on first use and kept by the frame, so later calls get the same host.
OpenRoadHost& CMainFrame::OpenRoad() {
    if (!openRoadHost_) openRoadHost_ = std::make_unique<FrameOpenRoadHost>(*this);
    return *openRoadHost_;
}

// The result 1 says only that the path was handed to the road, not that the dataset loaded; 0
// means there is no document. The leading :: is needed, as the member's name hides the free
// function.
int CMainFrame::OpenDataset(const std::string& path, int digits) {
    if (document_ == nullptr) return 0;
    ::OpenDataset(document_, OpenRoad(), path, uint8_t(digits));
    return 1;
}

bool CMainFrame::LoadFor3DViewing(std::string& report, const char* file,
                                  const uint8_t* keepInMemory, const int* resizeX,
                                  const int* resizeY, const int* resizeZ, uint8_t interactive,
                                  uint8_t indexLength) {
    return ::LoadFor3DViewing(document_, OpenRoad(), report, file, keepInMemory, resizeX, resizeY,
                              resizeZ, interactive, indexLength);
}

// Needs a document. A link session that does not end stops everything before the registrations are
// touched. Both registrations are then asked before either answer is judged, so a refusal in 2D
// still lets the 3D one close, and the result is false.
bool CMainFrame::CloseSessionsBeforeOpening() {
    if (document_->TerminateLinkSession(1) != 0) return false;
    const bool closed2D = Clear2DRegistration(1);
    const bool closed3D = Clear3DRegistration(1);
    if (!closed2D || !closed3D) return false;
    OpenRoad().ShowImageControlBar();
    return true;
}

void CMainFrame::OnFileOpen() {
    SettleAnimation();
    if (document_ == nullptr) return;
    // A failed open has already told the person what went wrong; nothing more is said here.
    try {
        // Waiting comes before closing, so sessions are not ended while the document is still
        // busy.
        document_->WaitWhileBusy(3, 1);
        if (!CloseSessionsBeforeOpening()) return;
        document_->OpenDatasetWithDialog();
        document_->AddOpenedToRecentFiles();
        // Only a 2D series moves: with one file found there is nothing to step through.
        if (document_->bStartAnimation && document_->iViewMode == kView2D &&
            document_->dsInfo.iFilesFound > 1)
            OpenRoad().StartAnimation();
    } catch (const std::exception&) {}
}

void CMainFrame::OnOpenRecent() {
    SettleAnimation();
    if (document_ == nullptr) return;
    try {
        document_->WaitWhileBusy(3, 1);
        CDlgRecentFile dialog(this);
        dialog.entryCount = document_->LoadRecentFiles(dialog.entries, 8);
        // With no recent entries the ordinary Open command takes over.
        if (dialog.entryCount <= 0) {
            OnFileOpen();
            return;
        }
        // Cancelling returns before any session is closed, so the current work stays as it was.
        if (dialog.DoModal() != IDOK) return;
        if (!CloseSessionsBeforeOpening()) return;
        // A path under four characters counts as no choice and leads to the Open dialog, which
        // runs the closing step once more.
        if (dialog.selectedPath.size() < 4) {
            OnFileOpen();
            return;
        }
        document_->ClearDocument(1, 1, 0);
        // A stored count of 5 is used as it is; 3 becomes 0, and GetDatasetPrefix is then given
        // the chance to set the count from the path.
        uint8_t digits = dialog.selectedDigits < 4 ? 0 : uint8_t(dialog.selectedDigits);
        if (digits == 0) GetDatasetPrefix(dialog.selectedPath, 4, &digits);
        document_->LoadDataset(dialog.selectedPath, -1, 0, digits, 0, 1);
    } catch (const std::exception&) {}
}

// The null pointers leave memory use and resizing unspecified, unlike ReloadFor3DInMemory. The
// report is discarded, so callers learn only success or failure.
bool CMainFrame::OnLoadFor3D() {
    std::string discarded;
    return LoadFor3DViewing(discarded, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 4);
}
