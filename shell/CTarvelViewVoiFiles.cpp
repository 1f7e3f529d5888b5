// The VOI box loaded from and saved to a scan log or a VOI list file.
#include <cstdio>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/VoiStore.h"
#include "formats/file_names.h"
#include "platform/dialog_codes.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CTarvelView.h"
#include "shell/engine/voi_files.h"

namespace {

// Asks for a path until one longer than 4 characters is given; empty when the person cancels.
std::string ChooseVoiFile(QWidget* owner, const std::string& proposed, bool save) {
    // The request is built once, so a dialog shown again starts from the same proposed path.
    FileDialogRequest request;
    request.owner = owner;
    request.caption = save ? "Keep VOI in a log file or save in a VLF file (*.vlf)"
                           : "Load VOI definition from a log or a VLF file (*.vlf)";
    request.path = QString::fromStdString(proposed);
    request.filters = QStringList{"log Files (*.log)", "VLF Files (*.vlf)"};
    request.defaultExtension = "log";
    for (;;) {
        const QString path = save ? ChooseSaveFile(request) : ChooseOpenFile(request);
        if (path.isEmpty()) return {};
        // Four characters are no more than a bare extension such as ".log"; "a.log" has five and
        // passes.
        if (path.size() > 4) return path.toStdString();
    }
}

// The extension is given without its dot, and case does not matter: "VLF" matches "vlf".
bool IsExt(const std::string& path, const char* ext) {
    return QString::fromStdString(GetFileExt(path)).compare(ext, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Reads the definition, asks about any mismatch with the loaded volume, turns the views if needed
// and then sets the box. Until the person has agreed, nothing in the view or the pose changes.
void CTarvelView::LoadVoiFile() {
    QWidget* owner = Frame()->OwnerWindow();
    const std::string path =
        ChooseVoiFile(owner, ProposedVoiLog(doc_->strFilePath, doc_->nIndexLength), false);
    if (path.empty()) return;
    VoiDefinition voi;
    doc_->LoadedVoxelSizes(voi.voxelSize);
    std::string reason;
    int ok = 0;
    if (IsExt(path, "vlf"))
        ok = doc_->ParseVoiFromFile(path, voi, reason);
    else if (IsExt(path, "log"))
        ok = doc_->ParseVoiFromLog(path, voi, reason);
    else
        reason = "unknown file type";
    // The parsers return 0 on failure, and an unknown extension leaves the initial 0, so all three
    // cases share this message.
    if (!ok) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "Failed to load VOI from file: %s. \nPossible reason: %s.\n",
                      GetFileName(path).c_str(), reason.c_str());
        MessageBox(owner, QString::fromUtf8(text), "Error!", MB_OK);
        return;
    }
    SIZE ts{0, 0}, cs{0, 0};
    windows_[kWinTransaxial]->GetImageSize(&ts);
    windows_[kWinCoronal]->GetImageSize(&cs);
    float scale[3];
    // The reply is empty when there is nothing to ask. The call also fills the scale that converts
    // the box below.
    const std::string reply =
        LoadedVoiReply(voi, PoseIsRotated(doc_->poseView), ts.cx, ts.cy, cs.cy, scale);
    if (!reply.empty()) {
        if (MessageBox(owner, QString::fromStdString(reply + "Continue?"), "Attention!",
                       MB_OKCANCEL) != IDOK)
            return;
        if (PoseIsRotated(voi.orientation)) {
            doc_->poseView = voi.orientation;
            // A result of 0 means that the orientation is a turn about z alone, which needs no
            // volume in memory. Any other orientation is announced as a coronal turn, which makes
            // the handler load it.
            const bool aboutZ = GetRotationAngleZ(voi.orientation, nullptr) == 0;
            OnRotateImageView(0, aboutZ ? 0 : 100);
        }
    }
    // The box is set after the turn, so that the redraw shows it on the views in their final
    // orientation.
    ApplyVoiRects(RectsFromLoadedVoi(voi, scale, ts.cy, cs.cy));
    SetVoiSigns();
    RedrawThree();
    ShowRoiStatus(0);
}

// Builds the definition from the current rectangles, image sizes, voxel sizes and pose, so that
// loading can compare them with another volume.
void CTarvelView::SaveVoiFile() {
    QWidget* owner = Frame()->OwnerWindow();
    const std::string path =
        ChooseVoiFile(owner, ProposedVoiLog(doc_->strFilePath, doc_->nIndexLength), true);
    if (path.empty()) return;
    SIZE ts{0, 0}, cs{0, 0};
    windows_[kWinTransaxial]->GetImageSize(&ts);
    windows_[kWinCoronal]->GetImageSize(&cs);
    float voxel[3];
    doc_->LoadedVoxelSizes(voxel);
    const VoiDefinition voi =
        VoiFromRects(CurrentVoiRects(), ts.cx, ts.cy, cs.cy, voxel, doc_->poseView);
    std::string reason;
    // A path with any extension other than log is written as a VLF file.
    const bool log = IsExt(path, "log");
    // Both save calls return nonzero on success, which ends without a message.
    if ((log ? doc_->SaveVoiToLog(path, voi, reason) : doc_->SaveVoiToVlf(path, voi, reason)) != 0)
        return;
    const std::string text =
        std::string(log ? "Failed saving voi in the given log file. Possible reason: \n"
                        : "Failed saving voi. Possible reason: \n") +
        reason + "\n";
    MessageBox(owner, QString::fromStdString(text), "Attention!", MB_OK);
}
