// Keeping the transform in the target logs and the VOI in the reference log (or other files),
// and loading them back.
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>
#include <cctype>
#include <strings.h>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentView.h"
#include "document/VoiStore.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/UserDialogs.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/COpenTransParamDlg.h"
#include "registration3d/engine/co_registration.h"
#include "registration3d/engine/reg3d_panel_rules.h"

namespace {

// A folder of the same name does not count, because isFile is true only for files.
bool Exists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

// Lower case lets LoadVoi and SaveVoi compare with "vlf" and "log" directly, so "scan.LOG" is
// accepted. The unsigned char parameter matters: std::tolower is undefined for negative values,
// which plain chars outside ASCII may have.
std::string LowerExtension(const std::string& path) {
    std::string ext = GetFileExt(path);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The flip differences between a log and the panel, as the loaders word them.
std::string FlipDifferences(int loggedX, int loggedY, int flipX, int flipY) {
    // An empty result means the flips agree, and callers use it as that test. Any non-zero flag
    // counts as flipped, so 1 and 2 are equal here. With X logged as 1 and the panel at 0, the
    // text says the target was previously flipped in X.
    std::string text;
    if ((loggedX != 0) != (flipX != 0))
        text += loggedX ? "\n  Target image was previously flipped in X. "
                        : "\n  Target image was previously not flipped in X. ";
    if ((loggedY != 0) != (flipY != 0))
        text += loggedY ? "\n  Target image was previously flipped in Y. "
                        : "\n  Target image was previously not flipped in Y. ";
    return text;
}

}  // namespace

// The log of the first target channel stands for the whole target: it is the source for copies and
// the default place to load from, though saving writes to the log of every named channel.
std::string C3DRegDlg::TargetLog() const { return SeriesLogPath(strTargetName[0], nTargetDigits); }

std::string C3DRegDlg::ReferenceLog() const {
    return SeriesLogPath(strReferenceName[0], nReferenceDigits);
}

// The transform is written first, then its optional copy, then the VOI. A false result does not
// undo earlier steps, so the transform may already be in the logs when saving the VOI fails.
bool C3DRegDlg::SaveRegistration(std::string& message, int transformOption, int voiOption,
                                 const char* voiFile, int showVoiFailure) {
    message.clear();
    if (transformOption == 0 && voiOption == 0) {
        message = "Nothing is requested to save.\n";
        return false;
    }
    if (!bLoaded || TargetCount() == 0 || !pCommonPixel) {
        message = "No images are properly loaded for registration. \n";
        return false;
    }
    // This stays empty unless an extra copy of the target log succeeds; the last status line then
    // mentions that copy.
    std::string copyText;
    if (transformOption > 0) {
        // The pose holds shifts in pixels of the common size, while the logs hold micrometres. A
        // logged transform can thus be used after loading with another common pixel size, once
        // ShiftsToPixels converts it back.
        const RigidTransParams m = ShiftsToMicrometres(pose, *pCommonPixel);
        for (int k = 0; k < 8; ++k) {
            // All eight slots are tried, and a name of three characters or fewer counts as an
            // unused slot.
            if (strTargetName[k].size() <= 3) continue;
            const std::string log = SeriesLogPath(strTargetName[k], nTargetDigits);
            // Every key write is checked: a log that cannot take the section is no success.
            if (!WriteCoRegistration(log, strReferenceName[0], m, bFlipX, bFlipY)) {
                message += FormatC("Failed to save registration parameters in: %s.\n", log.c_str());
                SetStatus(message);
                // Logs of earlier channels keep the section just written; the later ones, the copy
                // and the VOI are not attempted.
                return false;
            }
        }
        const std::string line =
            FormatC("Registration parameters are saved in %s.", GetFileName(TargetLog()).c_str());
        message += line + "\n";
        SetStatus(line);
    }
    // The copy has to follow the loop above, since it duplicates the target log and should contain
    // the transform just written.
    if (transformOption == 2) {
        FileDialogRequest request;
        request.owner = this;
        request.caption = QStringLiteral("Save a copy of target log file which contains current transform parameters");
        request.filters = {QStringLiteral("log Files (*.log)")};
        request.defaultExtension = QStringLiteral("log");
        request.path = Q(LogCopyName(strTargetName[0], nTargetDigits));
        request.overwritePrompt = true;
        for (;;) {
            const std::string chosen = ChooseSaveFile(request).toStdString();
            if (chosen.empty()) break;
            // A path too short to hold even "a.log" brings the dialog up again. Cancelling gives
            // an empty path and leaves the loop without a copy.
            if (chosen.size() < 5) continue;
            const std::string target = TargetLog();
            // Choosing the target log itself needs no copy, as the transform is already there.
            // Ignoring case also catches the same name typed differently.
            if (strcasecmp(chosen.c_str(), target.c_str()) == 0) break;
            if (CopyLogReplacing(target, chosen)) {
                copyText = FormatC("Transform param also in %s.", GetFileName(chosen).c_str());
            } else {
                MessageBox(this,
                           Q(FormatC("Failed to copy target log file to: \n%s.\nIgnore.  Tip: you can "
                                     "make the copy manually if the target log file exists.\n",
                                     chosen.c_str())),
                           QStringLiteral("Attention!"), MB_OK);
                // A failed copy is noted but does not end the save, because the default log
                // already has the transform; the VOI step still runs.
                message += FormatC("\nFailed to copy target log file to: \n %s \n", chosen.c_str());
            }
            break;
        }
    }
    if (voiOption == 0) return true;
    const std::string referenceLog = ReferenceLog();
    std::string reason;
    // The VOI goes into the reference log even when a separate file was asked for. The second file
    // is an addition, offered only after this succeeds.
    if (!SaveVoi(reason, referenceLog, showVoiFailure)) {
        message += FormatC("Failed to save VOI in the log of reference image (default): %s.\n",
                           GetFileName(referenceLog).c_str());
        return false;
    }
    message += FormatC("VOI is saved in: %s.\n", GetFileName(referenceLog).c_str());
    if (voiOption == 1) {
        SetStatus("Reg parameters are saved in TAR log; VOI in REF log.");
        return true;
    }
    // Option 2 alone leads to the file dialog; other values end with the default save.
    if (voiOption != 2) return true;
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Save VOI definition in a VLF file (*.vlf)");
    request.filters = {QStringLiteral("VLF Files (*.vlf)")};
    request.defaultExtension = QStringLiteral("vlf");
    // The dialog opens in the folder of the caller's VOI file if one was given, otherwise in that
    // of the reference log.
    request.path = Q(GetFolder(voiFile != nullptr && voiFile[0] ? voiFile : referenceLog, true));
    request.overwritePrompt = true;
    for (;;) {
        const std::string chosen = ChooseSaveFile(request).toStdString();
        // Cancelling here is still a success, since the VOI is already in the reference log.
        if (chosen.empty()) return true;
        if (chosen.size() <= 4) continue;
        if (!SaveVoi(reason, chosen, showVoiFailure)) {
            message += FormatC("Failed to save VOI in: %s.\n", chosen.c_str());
            return false;
        }
        message += FormatC("VOI is saved in: %s.\n", chosen.c_str());
        SetStatus(FormatC("Both reg. parameters and VOI are kept. %s VOI also in %s. ",
                          copyText.c_str(), GetFileName(chosen).c_str()));
        return true;
    }
}

// Callers must have checked pCommonPixel, which is used here without a test. Whatever was in pose
// is replaced.
void C3DRegDlg::TakeLoggedTransform(const RigidTransParams& micrometres, const std::string& file) {
    pose = ShiftsToPixels(micrometres, *pCommonPixel);
    // The angles are held twice, in pose and in regPose, and both must be set together or they
    // would describe different rotations.
    regPose.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
    // The views of both sides are marked stale before RetrieveViews is called, since they were
    // made with the previous pose.
    bTargetViewsStale = bReferenceViewsStale = 1;
    std::string ignored;
    RetrieveViews(ignored, nullptr, nullptr, nullptr, 1);
    const std::string text = FormatC("Registration parameters loaded from: %s.", file.c_str());
    UpdateControls(4, -1, text.c_str());
    SetStatus(text);
}

// The transform is handled before the VOI, and some exits in between skip the VOI as well. A
// transform already taken stays in place if the VOI then fails.
void C3DRegDlg::LoadTransformAndVoi(std::string& message, int transformOption, int voiOption, int ask) {
    message.clear();
    if (transformOption == 0 && voiOption == 0) {
        message = "Nothing is requested to load.\n";
        return;
    }
    if (!bLoaded || TargetCount() == 0 || !pCommonPixel) {
        message = "No images are properly loaded for registration. \n";
        return;
    }
    // Both options are checked before anything is read, so a bad VOI option cannot leave a
    // half-finished load with only the transform changed.
    if (transformOption < 0 || transformOption > 2) {
        message = "Invalid option for keeping transform parameters.\n";
        return;
    }
    if (voiOption < 0 || voiOption > 2) {
        message = "Invalid option for keeping VOI definition.\n";
        return;
    }
    const std::string targetLog = TargetLog();
    if (transformOption == 1 && targetLog.size() > 4) {
        if (!Exists(targetLog)) {
            message += FormatC("Given/requested file is not found: %s.\n", targetLog.c_str());
            // A missing target log ends the whole load, while a log without parameters, just
            // below, only sets the status and lets the VOI follow.
            return;
        }
        RigidTransParams logged;
        int loggedX = 0, loggedY = 0;
        const char* reference = strReferenceName[0].size() >= 5 ? strReferenceName[0].c_str() : nullptr;
        if (!ReadCoRegistration(logged, loggedX, loggedY, targetLog, reference, nullptr, nReferenceDigits)) {
            SetStatus(FormatC("No registration parameters found in: %s.", GetFileName(targetLog).c_str()));
        } else {
            // The logged transform was made for the logged flips. A difference is put into the
            // message in any case, but the person is asked only when ask is set; otherwise the
            // parameters are taken.
            const std::string differences = FlipDifferences(loggedX, loggedY, bFlipX, bFlipY);
            if (!differences.empty()) {
                std::string text = "Flip option in the log file does not match current setting!" + differences;
                message += FormatC("%s  Load the parameters anyway.\n", text.c_str());
                if (ask) {
                    text += "\nDo you still want to load the parameters?";
                    // Anything but Yes ends the whole load, so the VOI is not loaded either.
                    if (MessageBox(this, Q(text), QStringLiteral("Attention!"), MB_YESNO) != IDYES) return;
                }
            }
            TakeLoggedTransform(logged, GetFileName(targetLog));
        }
    }
    if (transformOption == 2) {
        COpenTransParamDlg chooser(QStringLiteral("Load transformation parameters from a log file (*.log)"),
                                   Q(targetLog), {QStringLiteral("Log files (*.log)")}, this);
        if (RunModal(chooser) == QDialog::Accepted) {
            const std::string chosen = chooser.GetPathName().toStdString();
            // The chooser hands over parameters it has already read, so the file is not parsed
            // again here. If they are not valid, the pose stays and the VOI step still runs.
            if (chooser.bParamsValid)
                TakeLoggedTransform(chooser.params, GetFileName(chosen));
            else
                SetStatus(FormatC("No registration parameters found in: %s.", GetFileName(chosen).c_str()));
        } else if (voiOption > 0 &&
                   MessageBox(this, QStringLiteral("Transform parameter will not be loaded. Continue to load VOI?"),
                              QStringLiteral("Attention! "), MB_YESNO) != IDYES) {
            return;
        }
    }
    std::string voiPath;
    if (voiOption == 2) {
        FileDialogRequest request;
        request.owner = this;
        request.caption =
            QStringLiteral("Load VOI definition parameters from a log file (*.log) or a VLF file (*.vlf)");
        request.filters = {QStringLiteral("Log files (*.log)")};
        request.path = Q(ReferenceLog());
        request.mustExist = true;
        voiPath = ChooseOpenFile(request).toStdString();
        // Cancelling this dialog gives up the VOI only; a transform loaded above remains.
        if (voiPath.empty()) return;
    } else if (voiOption == 1) {
        voiPath = ReferenceLog();
    }
    // This also ends the call when no VOI was requested, as the path is then still empty.
    if (voiPath.size() <= 4) return;
    if (!Exists(voiPath)) {
        message += FormatC("Given/requested file is not found: %s.\n", voiPath.c_str());
        return;
    }
    std::string reason;
    // The last argument allows the general VOI entry of a log to be used when it has no
    // registration entry.
    if (!LoadVoi(reason, voiPath, 1)) {
        message += FormatC("Failed loading VOI from: %s. \nPossible reason: %s\n",
                           GetFileName(voiPath).c_str(), reason.c_str());
        return;
    }
    // The VOI text is added to the current status, so the line set by the transform step stays
    // readable in front of it.
    SetStatus(status->text().toStdString() + FormatC(" VOI loaded from %s", GetFileName(voiPath).c_str()));
}

// Everything is checked and parsed into locals first; the boxes in the image windows change only
// after the stored VOI has been placed successfully. A false result leaves the current VOI as it
// was.
bool C3DRegDlg::LoadVoi(std::string& message, const std::string& path, int general) {
    message.clear();
    DocumentView* view = View();
    ImageWindowModel* tra = view ? view->ImageWindow(ImageWindowId::Transaxial) : nullptr;
    ImageWindowModel* cor = view ? view->ImageWindow(ImageWindowId::Coronal) : nullptr;
    ImageWindowModel* sag = view ? view->ImageWindow(ImageWindowId::Sagittal) : nullptr;
    if (frame_ == nullptr || doc_ == nullptr || tra == nullptr || cor == nullptr || sag == nullptr) {
        message = "Not ready: null pointer.\n";
        return false;
    }
    const Img3DRecord* tar = pImg3D[0].get();
    const Img3DRecord* ref = pImg3D[8].get();
    if (!bLoaded || tar == nullptr || ref == nullptr || !pReferenceDscp) {
        message = "\nNo images loaded properly yet. No VOI import. ";
        return false;
    }
    VoiDefinition voi;
    // The voxel size comes from the target's first preview and is multiplied by 1000, the same
    // factor that gives the um values in OnUseTargetResolution.
    voi.voxelSize[0] = tar->pixelSizeX * 1000;
    voi.voxelSize[1] = tar->pixelSizeY * 1000;
    voi.voxelSize[2] = tar->pixelSizeZ * 1000;
    const std::string ext = LowerExtension(path), name = GetFileName(path);
    std::string reason;
    if (ext == "vlf") {
        if (!doc_->ParseVoiFromFile(path, voi, reason)) {
            message = FormatC("Failed loading VOI for 3D reg from: %s. \nPossible reason: %s", name.c_str(), reason.c_str());
            return false;
        }
    } else if (ext == "log") {
        // The registration entry has priority. The general entry is tried only if the first is not
        // found and the caller allows it, so a log with both gives the registration VOI.
        bool ok = doc_->ParseVoiFromLog(path, voi, reason, kRegistrationVoiEntry) != 0;
        if (!ok && general) ok = doc_->ParseVoiFromLog(path, voi, reason, kGeneralVoiEntry) != 0;
        if (!ok) {
            message = FormatC(general ? "No VOI definition can be found in: %s. \nPossible reason: %s"
                                      : "Failed loading VOI for 3D reg from: %s. \nPossible reason: %s",
                              name.c_str(), reason.c_str());
            return false;
        }
    } else {
        message = FormatC("Input file %s has unexpected extension.  \nAcceptable extensions are:  vlf and log.",
                          name.c_str());
        return false;
    }
    const ReferencePlacement place = PlaceReference(*pReferenceDscp, *ref);
    RegVoiBoxes boxes;
    // The stored VOI has its own image size, so it must be fitted to the reference preview before
    // it can be drawn. One that cannot be placed is refused here, ahead of any change to the
    // windows.
    if (!PlaceStoredVoi(voi.start, voi.size, voi.imageSize, place, ref->width, ref->height, ref->depth,
                        ref->height, ref->depth, boxes)) {
        message = "Invalid VOI definition (outside of maximum image dimension.\n";
        return false;
    }
    // The boxes list left, right, top, bottom, but RECT wants left, top, right, bottom, hence the
    // order 0, 2, 1, 3. A box of 10, 50, 20, 80 becomes RECT{10, 20, 50, 80}.
    tra->roi.rcBound = RECT{boxes.t[0], boxes.t[2], boxes.t[1], boxes.t[3]};
    cor->roi.rcBound = RECT{boxes.c[0], boxes.c[2], boxes.c[1], boxes.c[3]};
    sag->roi.rcBound = RECT{boxes.s[0], boxes.s[2], boxes.s[1], boxes.s[3]};
    RedrawMainView(1);
    view->ShowRoiStatus(0);
    return true;
}

// The message doubles as the state: while it is empty nothing has gone wrong, and the first
// failure found fills it and stops the later steps.
bool C3DRegDlg::SaveVoi(std::string& message, const std::string& path, int show) {
    message.clear();
    DocumentView* view = View();
    ImageWindowModel* tra = view ? view->ImageWindow(ImageWindowId::Transaxial) : nullptr;
    ImageWindowModel* cor = view ? view->ImageWindow(ImageWindowId::Coronal) : nullptr;
    const Img3DRecord* tar = pImg3D[0].get();
    const Img3DRecord* ref = pImg3D[8].get();
    // The order matters, as the first reason that applies is reported, and nothing after this
    // chain uses the pointers unless all its tests have passed.
    if (frame_ == nullptr || doc_ == nullptr || tra == nullptr || cor == nullptr)
        message = "Not ready: null pointer.\n";
    else if (path.empty())
        message = "No given file to save to.\n";
    else if (!bLoaded || tar == nullptr || ref == nullptr || !pReferenceDscp)
        message = "No images loaded properly yet. No VOI import. \n";
    else if (bVoiHidden)
        message = "VOI is not active!\n";
    if (message.empty()) {
        // This is the way back from LoadVoi: the same placement of the reference turns the boxes
        // on screen into a stored VOI.
        const ReferencePlacement place = PlaceReference(*pReferenceDscp, *ref);
        const RECT& t = tra->roi.rcBound;
        const RECT& c = cor->roi.rcBound;
        RegVoiBoxes boxes;
        // RECT fields are put into the left, right, top, bottom order of the boxes. The sagittal
        // box is left out, since the transaxial and coronal ones together cover all three
        // directions.
        boxes.t[0] = t.left, boxes.t[1] = t.right, boxes.t[2] = t.top, boxes.t[3] = t.bottom;
        boxes.c[0] = c.left, boxes.c[1] = c.right, boxes.c[2] = c.top, boxes.c[3] = c.bottom;
        VoiDefinition voi;
        StoredVoiFromBoxes(boxes, place, ref->height, ref->depth, voi.start, voi.size, voi.imageSize);
        voi.voxelSize[0] = tar->pixelSizeX * 1000;
        voi.voxelSize[1] = tar->pixelSizeY * 1000;
        voi.voxelSize[2] = tar->pixelSizeZ * 1000;
        const std::string ext = LowerExtension(path), name = GetFileName(path);
        std::string reason;
        int written = 0;
        if (ext == "vlf")
            written = doc_->SaveVoiToVlf(path, voi, reason);
        else if (ext == "log")
            written = doc_->SaveVoiToLog(path, voi, reason, kRegistrationVoiEntry);
        else
            message = FormatC("Invalid file to save VOI into: %s. Should be either vlf or log file. \n", name.c_str());
        // A wrong extension also leaves written at 0, so the test for an empty message keeps its
        // more exact text from being replaced.
        if (message.empty() && !written)
            message = FormatC("Failed writing VOI to %s. \nPossible reason: %s\n", name.c_str(), reason.c_str());
    }
    if (message.empty()) return true;
    // The box is optional, but the reason is always left in the message for the caller.
    if (show) MessageBox(this, Q(message), QStringLiteral("Attention!"), MB_OK);
    return false;
}

// This reads the transform from the default target log only, without touching the VOI. With
// nothing loaded it returns silently, which also protects the later use of pCommonPixel.
void C3DRegDlg::OnReload() {
    if (!bLoaded || TargetCount() == 0 || !pCommonPixel) return;
    RigidTransParams logged;
    int loggedX = 0, loggedY = 0;
    // The result goes into a local, so a log without parameters leaves the current pose in force.
    if (!ReadCoRegistration(logged, loggedX, loggedY, TargetLog(), strReferenceName[0].c_str(),
                            nullptr, nReferenceDigits)) {
        SetStatus("No registration parameters found in the  log file.");
        return;
    }
    const std::string differences = FlipDifferences(loggedX, loggedY, bFlipX, bFlipY);
    // The stored transform belongs to the stored flips; the panel's flips stay as they are.
    if (!differences.empty() &&
        MessageBox(this,
                   Q("Flip option in the log file does not match current setting!" + differences +
                     "\nDo you still want to load the parameters?"),
                   QStringLiteral("Attention!"), MB_YESNO) != IDYES)
        return;
    // The steps run in the same order as in TakeLoggedTransform: convert to pixels, match regPose,
    // mark both sides stale, then fetch the views. Only the status text differs.
    pose = ShiftsToPixels(logged, *pCommonPixel);
    regPose.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
    bTargetViewsStale = bReferenceViewsStale = 1;
    std::string ignored;
    RetrieveViews(ignored, nullptr, nullptr, nullptr, 1);
    UpdateControls(4, -1, nullptr);
    SetStatus("Registration parameters loaded from the log file.");
}
