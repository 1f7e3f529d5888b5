// The frame's multi-VOI command and its loading of the panel: the dataset viewed in 3D, the VOI
// display on, the panel shown and its list filled from a list file or with one VOI, and with the
// automatic task every VOI saved.
#include <QCheckBox>
#include <QFileInfo>

#include "document/CTarvelDoc.h"
#include "document/DocumentView.h"
#include "document/engine/voi_list_ops.h"
#include "navigation/C3DROIDlg.h"
#include "platform/dialog_codes.h"
#include "platform/file_finder.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"
#include "shell/engine/view_layout.h"

namespace {

// Passing this test alone does not let a dataset through: LoadDatasetIn3D later also wants more
// than one loaded slice from a CrossSectionsNoRecord dataset.
bool CrossSections(DatasetKind kind) {
    return kind == DatasetKind::CrossSections || kind == DatasetKind::CrossSectionsNoRecord;
}

// A temporary list released when it goes.
struct ReadList {
    // The braces give the list defined contents, so the destructor has something valid to release
    // even when no file was parsed into it.
    VoiList list{};
    ~ReadList() { ReleaseVoiList(list); }
};

}  // namespace

bool CMainFrame::OffersMultipleVoi() const {
    return document_ != nullptr &&
           (document_->iViewMode == kView2D || document_->iViewMode == kView3D) &&
           CrossSections(document_->dsInfo.iType);
}

// The default list file is handed on only while the panel's option to use it is ticked; otherwise
// that setting keeps its initial value.
MultiVoiPanelSettings CMainFrame::MultiVoiSettings() {
    const C3DROIDlg& panel = roiBar_.Panel();
    MultiVoiPanelSettings settings;
    if (panel.options.bUseDefaultVlf) settings.defaultListFile = panel.strDefaultVlf;
    settings.removeOriginal = panel.options.bRemoveOriginals != 0;
    return settings;
}

// Repeats the load of the current dataset with the volume held in memory and a resize factor of 1
// on each axis. The null file name means no other dataset is named, and the document's own index
// length is passed along.
bool CMainFrame::ReloadFor3DInMemory(std::string& reason, bool interactive) {
    if (document_ == nullptr) return false;
    const uint8_t inMemory = 1;
    const int one = 1;
    return LoadFor3DViewing(reason, nullptr, &inMemory, &one, &one, &one, interactive ? 1 : 0,
                            document_->nIndexLength);
}

// Works as a toggle: a visible panel is closed and the VOI display switched off, a hidden one goes
// through the full load. The collected texts are dropped here, because the interactive call shows
// its refusals itself.
void CMainFrame::OnMultipleVoi() {
    if (document_ == nullptr || view_ == nullptr) return;
    if (!roiBar_.isHidden()) {
        roiBar_.CloseByButton();
        document_->bShowVoi = 0;
        update();
        return;
    }
    std::string errorText, infoText;
    bool stopped = false;
    LoadDatasetIn3D(errorText, infoText, stopped, 1, nullptr, false);
}

// False means refused or failed, with the reason in errorText; errorText may also hold notes when
// the result is true. Both texts are cleared on entry but stoppedOut is not, so the caller must
// set it to false beforehand.
bool CMainFrame::LoadDatasetIn3D(std::string& errorText, std::string& infoText, bool& stoppedOut,
                                 int interactive, const std::string* vlfPath, bool runTask) {
    errorText.clear();
    infoText.clear();
    if (document_ == nullptr || view_ == nullptr) {
        errorText += "Null pointers. Not ready.\n";
        return false;
    }
    CTarvelDoc& doc = *document_;
    // Shows everything gathered so far, so the reason for a failed 3D reload appears together with
    // the refusal that follows from it.
    const auto refuse = [&](const std::string& text) {
        errorText += text;
        if (interactive)
            MessageBox(this, QString::fromStdString(errorText), "Attention!", MB_OK);
        return false;
    };
    const char* const kOnly3D = "\nMulti-VOI is available only in 3D-view mode. \n";
    // A dataset the panel cannot work on is refused rather than reported as done, so that an
    // automatic save never ends the program as if it had saved.
    if (!OffersMultipleVoi()) return refuse(kOnly3D);
    // A failed reload does not return here; its reason is kept and the check of the view mode
    // below decides.
    if (doc.iViewMode == kView2D) {
        std::string reason;
        if (ReloadFor3DInMemory(reason, interactive != 0))
            infoText += "Given dataset is loaded for 3D viewing: \n" + doc.strFilePath + "\n";
        else
            errorText += "Failed loading in 3D. Possible reason: \n  " + reason;
    }
    // With 300 of 500 slices loaded, for example, a viewer may go on working, but a task is
    // stopped, since its saved results would cover only part of the volume.
    if (doc.nVolSlices > 0 && doc.nVolSlices < doc.nVolSlicesTotal) {
        errorText += "\nData are not fully loaded. \n";
        if (runTask) {
            if (interactive)
                MessageBox(this, QString::fromStdString(errorText), "Attention!", MB_OK);
            stoppedOut = true;
            return false;
        }
    }
    // Checked again because the reload above may have changed the view mode and the number of
    // slices.
    const bool usable = doc.iViewMode == kView3D &&
                        (doc.dsInfo.iType == DatasetKind::CrossSections ||
                         (doc.dsInfo.iType == DatasetKind::CrossSectionsNoRecord &&
                          doc.nVolSlices > 1));
    if (!usable) return refuse(kOnly3D);

    C3DROIDlg& panel = roiBar_.Panel();
    doc.bShowVoi = 1;
    view_->ApplyDisplayOptions();
    if (roiBar_.isHidden()) roiBar_.show();
    // VOIs already in the document are kept as they are: no list file is read then, not even one
    // given in vlfPath.
    if (doc.voiList.nVoi < 1) {
        panel.ResetOptions();
        ReadList read;
        std::string prefix;
        RegPose pose;
        int count = 0;
        // A path given by the caller is the only source tried; there is no fall back to the
        // default files.
        if (vlfPath != nullptr) {
            if (FileExists(*vlfPath))
                count = doc.ParseVoiListFile(&read.list, prefix, vlfPath->c_str(), &pose);
            if (count > 0)
                infoText += std::to_string(count) + " VOI's are found in vlf file:\n " + *vlfPath +
                            ". \n ";
            else
                errorText += "No VOI is found in (or file does not exist): " + *vlfPath + ".\n";
        } else {
            std::string file = doc.DefaultVoiListPath();
            if (FileExists(file)) count = doc.ParseVoiListFile(&read.list, prefix, file.c_str(), &pose);
            // The panel's default file comes second, only when the dataset's own list gave
            // nothing. Names of three characters or fewer are passed over.
            if (count < 1 && panel.options.bUseDefaultVlf && panel.strDefaultVlf.size() > 3 &&
                FileExists(panel.strDefaultVlf)) {
                file = panel.strDefaultVlf;
                count = doc.ParseVoiListFile(&read.list, prefix, file.c_str(), &pose);
            }
            if (count > 0)
                infoText += std::to_string(count) + " VOI's are found in vlf file: " +
                            QFileInfo(QString::fromStdString(file)).fileName().toStdString() +
                            ". \n ";
        }
        if (count > 0) {
            panel.OnAddVoi();
            if (panel.TakeVoiList(read.list, count, prefix)) {
                // The rotation is taken only once the list itself was accepted. A message from it
                // does not fail the load, and without interaction it is dropped.
                const std::string message = panel.TakeListRotation(PoseIsRotated(pose), pose);
                if (!message.empty() && interactive)
                    MessageBox(this, QString::fromStdString(message), "Attention!", MB_OK);
            }
        }
        // Also catches a file whose list left the document without VOIs, so the panel starts with
        // one VOI set from the view.
        if (doc.voiList.nVoi < 1) {
            panel.OnAddVoi();
            doc.UpdateVoiFromView(0, true);
        } else {
            // Clearing the current index first keeps a number from the earlier list from being
            // applied to the new one.
            panel.iCurVoi = -1;
            panel.RefreshList();
            panel.SelectVoi(0, true);
        }
    }
    // The box and its flag are reset together so that they agree, also when an existing list was
    // kept.
    panel.shiftAllCheck->setChecked(false);
    panel.bShiftAll = 0;
    if (runTask) {
        std::string message;
        // A failed save is the task's failure: "/C" must not end the program as if it had saved.
        if (!panel.SaveAllVois(message, stoppedOut, interactive != 0)) {
            errorText += message;
            return false;
        }
        // A stopped save still returns true, only without its message, so callers must look at
        // stoppedOut as well.
        if (!stoppedOut) infoText += message;
    }
    return true;
}
