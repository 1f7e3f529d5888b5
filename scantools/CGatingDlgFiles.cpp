// The gating panel's files outside the program: the ROI description file, the settings files
// (the backup of the previous defaults and the person's own), the curve exports and the choice
// of the output folder.
#include <QCheckBox>
#include <QComboBox>
#include <filesystem>
#include <vector>

#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "platform/qt/UserDialogs.h"
#include "scantools/CGatingDlg.h"
#include "scantools/engine/curve_files.h"
#include "scantools/engine/gating_frames.h"
#include "scantools/engine/gating_layout.h"
#include "scantools/engine/gating_preferences.h"
#include "scantools/engine/gating_settings.h"

namespace {

// Moves the panel's ROI track, gates and display choices to and from files that the person picks.
// Each command checks bBusy, asks for a path and ends quietly when the path comes back empty.
// Loading follows one pattern: read and check everything, then change the track and the controls,
// then draw the ROI again. Saving settings goes through the document, whose stored values are
// first written to the backup and only then replaced by those of the panel.
int Ask(QWidget* owner, const std::string& text, uint32_t type) {
    return MessageBox(owner, QString::fromStdString(text), QStringLiteral("Attention!"), type);
}

std::string Chosen(const QString& path) { return path.toStdString(); }

}  // namespace

// When the file name cannot be split into its parts, the whole path serves as the prefix, so the
// names built from it still lie beside the scan. Empty without a document.
std::string CGatingDlg::ScanPrefix() const {
    if (doc_ == nullptr) return {};
    ListmodeNames names;
    return ListmodeNamesOf(doc_->strFilePath, doc_->nIndexLength, names) ? names.scanPrefix
                                                                         : doc_->strFilePath;
}

std::string CGatingDlg::SettingsBackupFile() const {
    return doc_ == nullptr ? std::string() : doc_->strSystemFolder + "/TQ_ImagebasedSort_bkup.ini";
}

// Takes the ROI shape, size and positions from a description file into the current track. On
// false, reason holds the text for the message box, which SaveOrLoadRoiFile shows.
bool CGatingDlg::ReadRoiDescFile(const std::string& path, std::string& reason) {
    reason.clear();
    if (doc_ == nullptr || pRoiTrack == nullptr || iCurveState < 1) {
        reason = "Not loaded properly.\n";
        return false;
    }
    std::error_code error;
    // With an error code the call does not throw, so a path that cannot be examined is reported
    // like one that is not there.
    if (!std::filesystem::exists(path, error)) {
        reason = "Given file not found: " + path + ".\n";
        return false;
    }
    GatingRoiTrack& track = *pRoiTrack;
    RoiDescHeader header;
    if (!ReadRoiDescHeader(path, header)) {
        reason = "Failed to reaf ROI file: possibly invalid.\n";
        return false;
    }
    // Positions are pixels of the projection image and cannot be carried over to an image of
    // another size.
    if (header.imageWidth != track.nProjWidth || header.imageHeight != track.nProjHeight) {
        reason = "Inconsistent: different file size.\n";
        return false;
    }
    if (header.shape < 0 || header.shape > 1) {
        reason = "Invalid ROI shape.\n";
        return false;
    }
    std::vector<int32_t> x, y, step;
    if (!ReadRoiDescColumns(path, header.rows, x, y, step)) {
        reason = "Failed to read the ROI coordinates.\n";
        return false;
    }
    // Everything is read and placed before the track changes, so a refused file leaves it whole.
    const auto count = static_cast<size_t>(track.nBenchmarks);
    std::vector<int32_t> newX(count), newY(count);
    // With equal row counts the positions are taken row by row. Otherwise each benchmark of the
    // track is interpolated at its own step: a file with 5 rows and a track with 9 benchmarks
    // gives 9 interpolated positions.
    if (header.rows == track.nBenchmarks) {
        newX = x;
        newY = y;
    } else {
        // A temporary track that only borrows the column vectors, so it must not be used after
        // them. Just the benchmark count, positions and steps are filled in; the rest stays zero.
        GatingRoiTrack file{};
        file.nBenchmarks = header.rows;
        file.pRoiX = x.data();
        file.pRoiY = y.data();
        file.pBenchmarkStep = step.data();
        for (size_t i = 0; i < count; ++i) {
            if (!doc_->InterpolateGatingRoi(newX[i], newY[i], track.pBenchmarkStep[i], &file)) {
                reason = FormatC(
                    "Failed to obtained interpolated ROI starting point at benchmark %d.\n",
                    static_cast<int>(i));
                return false;
            }
        }
    }
    track.iRoiShape = header.shape;
    track.nRoiWidth = header.roiWidth;
    track.nRoiHeight = header.roiHeight;
    // Both new vectors hold nBenchmarks values, which is what the track's own arrays are indexed
    // by, so the copy keeps the track's layout and its benchmark steps.
    std::copy(newX.begin(), newX.end(), track.pRoiX);
    std::copy(newY.begin(), newY.end(), track.pRoiY);
    UpdateControls();
    doc_->ShowGatingRoi(true);
    return true;
}

// One path for both directions: the flag picks the caption, the kind of dialog and whether the
// file must exist or may be overwritten after a question.
void CGatingDlg::SaveOrLoadRoiFile(bool load) {
    if (doc_ == nullptr || pRoiTrack == nullptr) return;
    FileDialogRequest request;
    request.owner = this;
    request.path = QString::fromStdString(RoiDescFileName(ScanPrefix(), iRoiType));
    request.filters = {QStringLiteral("csv file (*.csv)")};
    request.defaultExtension = QStringLiteral("csv");
    request.caption = load ? QStringLiteral("Load ROI's from a ROI description file (csv)")
                           : QStringLiteral("Save ROI list in a ROI description file (csv)");
    request.mustExist = load;
    request.overwritePrompt = !load;
    const std::string path = Chosen(load ? ChooseOpenFile(request) : ChooseSaveFile(request));
    // An empty path means that no file was chosen, which is not reported as a failure.
    if (path.empty()) return;
    std::string reason, prefix;
    bool done = false;
    if (load) {
        prefix = "Failed to load ROI's from  ROI file:\n   " + path + ". \nPossible reason: \n";
        done = ReadRoiDescFile(path, reason);
    } else {
        prefix = "Failed to save ROI file. Possible reason: \n";
        done = WriteRoiDescFile(path, reason);
    }
    if (!done) Ask(this, prefix + reason, MB_OK);
}

void CGatingDlg::OnSaveRoi() {
    if (bBusy.load() == 0) SaveOrLoadRoiFile(false);
}

void CGatingDlg::OnLoadRoi() {
    if (bBusy.load() == 0) SaveOrLoadRoiFile(true);
}

// Describes the settings as the controls show them now. The divisions and the track are lent by
// pointer for the call only. Returns false with an empty text while there is no document or track.
bool CGatingDlg::GetSettingsSummary(std::string& text) {
    text.clear();
    if (doc_ == nullptr || pRoiTrack == nullptr) return false;
    GatingSettingsNow now;
    now.track = pRoiTrack;
    now.ellipse = ellipticalCheck_->isChecked();
    now.gates = nGates;
    now.divisions = pGateDivision.data();
    now.showRotationSteps = wndCurve->bPositionMarks;
    now.lockRange = lockCheck_->isChecked() ? 1 : 0;
    now.showGateStatistics = statisticsCheck_->isChecked() ? 1 : 0;
    now.engineering = Engineering();
    text = GatingSettingsSummary(now);
    return true;
}

// Copies the panel's settings into the document, from where SaveGatingPreferences takes them.
// Callers must write the backup before this call, because the earlier values are lost here.
bool CGatingDlg::StoreSettingsInDoc() {
    if (doc_ == nullptr || pRoiTrack == nullptr) {
        Ask(this, "Not yet ready to save settings.", MB_OK);
        return false;
    }
    const GatingRoiTrack& t = *pRoiTrack;
    doc_->iGatingRoiShape = t.iRoiShape;
    // Outside engineering mode the document keeps the interval level it had.
    if (Engineering()) doc_->iGatingIntervalLevel = t.iIntervalLevel;
    doc_->nGatingGates = nGates;
    // Sizes are kept in millimetres so that they hold for another pixel size: 40 pixels of 0.5 mm
    // are stored as 20 mm.
    doc_->fGatingRoiWidthMm = static_cast<float>(t.nRoiWidth) * t.fPixelSizeMm;
    doc_->fGatingRoiHeightMm = static_cast<float>(t.nRoiHeight) * t.fPixelSizeMm;
    // The whole array is cleared first, or going from 6 gates to 4 would leave two old divisions
    // behind the new ones. The copy stops at the shorter of the two lengths.
    std::fill(std::begin(doc_->fGatingGateDivision), std::end(doc_->fGatingGateDivision), 0.0f);
    std::copy_n(pGateDivision.begin(),
                std::min<size_t>(pGateDivision.size(), std::size(doc_->fGatingGateDivision)),
                doc_->fGatingGateDivision);
    doc_->bGatingShowGateStatistics = statisticsCheck_->isChecked() ? 1 : 0;
    doc_->bGatingLockRange = lockCheck_->isChecked() ? 1 : 0;
    doc_->bGatingShowRotationStep = wndCurve->bPositionMarks;
    return true;
}

void CGatingDlg::OnKeepSettings() {
    if (bBusy.load() != 0) return;
    std::string summary;
    if (!GetSettingsSummary(summary)) {
        Ask(this, "Not yet ready to save settings.", MB_OK);
        return;
    }
    const std::string backup = SettingsBackupFile();
    const std::string text =
        "Current settings will be saved as default (registry). \n\n" + summary +
        "Previous default settings will be kept in " + backup +
        ". \nIf needed, you can load this saved settings back (available in advanced mode)." +
        "\n\nContinue to save?";
    if (Ask(this, text, MB_OKCANCEL) != IDOK) return;
    // The document still holds the previous defaults here, so this call writes them to the backup.
    // After StoreSettingsInDoc the same call would save the new settings in their place.
    doc_->SaveGatingPreferences(backup.c_str());
    if (StoreSettingsInDoc()) doc_->SaveGatingPreferences(nullptr);
}

void CGatingDlg::OnSaveSettingsAs() {
    if (bBusy.load() != 0) return;
    // Tested before the summary, because the backup path and the suggested file name are both
    // built from the document's system folder.
    if (doc_ == nullptr) {
        Ask(this, "Not yet ready to save.", MB_OK);
        return;
    }
    const std::string backup = SettingsBackupFile();
    std::string text =
        "The current settings will be saved in a user-specified ini file. \n"
        "Note:   current settings will be automatically kept as default (registry) as well.\n"
        "As usual:   previous default settings will be backuped in\n        " +
        backup + ".\n\n";
    std::string summary;
    if (!GetSettingsSummary(summary)) {
        Ask(this, "Not yet ready.", MB_OK);
        return;
    }
    text += "Current settings --- \n" + summary + "\n\nContinue?";
    if (Ask(this, text, MB_OKCANCEL) != IDOK) return;
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Save as default, and also in an ini file");
    request.path = QString::fromStdString(doc_->strSystemFolder + "/TQ_Imagebased_usr.ini");
    request.filters = {QStringLiteral("Ini file (*.ini)")};
    request.defaultExtension = QStringLiteral("ini");
    request.overwritePrompt = true;
    const std::string path = Chosen(ChooseSaveFile(request));
    // Leaving the file dialog ends the command before the backup and the document are touched, so
    // the defaults stay as they were.
    if (path.empty()) return;
    doc_->SaveGatingPreferences(backup.c_str());
    // The same order as in OnKeepSettings: backup first, then the new values, this time with the
    // chosen path instead of null.
    if (StoreSettingsInDoc()) doc_->SaveGatingPreferences(path.c_str());
}

void CGatingDlg::OnLoadSettings() {
    // A load would change the gates and lay the track out again under a running Get Curve or
    // Sort, so it waits like the other settings commands.
    if (bBusy.load() != 0) return;
    if (doc_ == nullptr) {
        Ask(this, "Not yet ready to load settings.", MB_OK);
        return;
    }
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Load settings from an ini file");
    request.path = QString::fromStdString(doc_->strSystemFolder);
    request.filters = {QStringLiteral("Ini file (*.ini)")};
    request.defaultExtension = QStringLiteral("ini");
    request.mustExist = true;
    const std::string path = Chosen(ChooseOpenFile(request));
    if (path.empty()) return;
    std::string reason;
    if (!LoadSettingsFromIni(path, reason))
        Ask(this, "Failed loading. Possible error:\n" + reason, MB_OK);
}

// Checks the file against the present settings, shows the outcome and applies it. Nothing in the
// panel changes before the person has answered.
bool CGatingDlg::LoadSettingsFromIni(const std::string& path, std::string& reason) {
    reason.clear();
    if (doc_ == nullptr || pRoiTrack == nullptr) {
        reason = "Not ready. \n";
        return false;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        reason = "File not found: " + path + " \n";
        return false;
    }
    // The present settings are what the file is compared with. Here they come from the stored
    // flags, not from the check boxes.
    GatingSettingsNow now;
    now.track = pRoiTrack;
    now.gates = nGates;
    now.divisions = pGateDivision.data();
    now.showRotationSteps = bShowRotationSteps;
    now.lockRange = bLockRange;
    now.showGateStatistics = bShowGateStatistics;
    now.engineering = Engineering();
    GatingSettingsLoad load;
    if (!CheckGatingSettings(ReadGatingSettingsFile(path.c_str()), now, load, reason))
        return false;
    // Only a file that changes something can be declined. With no change the message just informs,
    // and the same values are set once more.
    const int answer = Ask(this, load.text, load.changed ? MB_OKCANCEL : MB_OK);
    if (load.changed && answer != IDOK) return false;

    bShowRotationSteps = load.showRotationSteps;
    bLockRange = load.lockRange;
    bShowGateStatistics = load.showGateStatistics;
    // Sets the count and the divisions together, so the arrays for the statistics have the new
    // length before anything reads them.
    SetGateDivisions(load.gates, load.divisions);
    GatingRoiTrack& track = *pRoiTrack;
    track.iRoiShape = load.shape;
    stepsCheck_->setChecked(bShowRotationSteps != 0);
    lockCheck_->setChecked(bLockRange != 0);
    statisticsCheck_->setChecked(bShowGateStatistics != 0);
    // The benchmark count before and after tells whether the track was laid out anew: 9 and 9
    // means it was not, so ResizeGatingRoi has to move the positions too, while 9 and 17 means
    // that this is done.
    const int32_t before = track.nBenchmarks;
    const int32_t after =
        doc_->ResampleGatingRoiTrack(pRoiTrack, load.level, &load.widthMm, &load.heightMm);
    // The re-layout moves the positions for the new size only when it lays the track out anew.
    if (track.nBenchmarks > 0) ResizeGatingRoi(track, load.widthMm, load.heightMm, after == before);
    // Makes OnSort retrieve the curve again, since the one in memory belongs to the ROI from
    // before the load.
    bCurveMode = 0;
    UpdateControls();
    doc_->ShowGatingRoi(true);
    return true;
}

void CGatingDlg::OnSaveCurve() {
    if (bBusy.load() != 0 || doc_ == nullptr) return;
    const int entry = curveList_->currentIndex();
    // The list and kGatingCurveExports must keep the same order, because the list index picks both
    // the exported curve and its name. This test also keeps the index inside the table.
    if (entry < 0 || entry >= static_cast<int>(std::size(kGatingCurveExports))) return;
    // The raw curve exists from state 2 on; the other exports need the processed curves of state
    // 3.
    const bool available = entry == 0 ? iCurveState == 2 || iCurveState == 3 : iCurveState == 3;
    if (!available) {
        Ask(this, "No curve is available.", MB_OK);
        return;
    }
    const int32_t frames = FramesTotal();
    if (frames < 1) return;
    const GatingCurveExport& curve = kGatingCurveExports[entry];
    FileDialogRequest request;
    request.owner = this;
    request.caption = QString::asprintf("Save %s in a text/curve file (*.csv)", curve.description);
    request.path = QString::fromStdString(ScanPrefix() + "_" + curve.name + ".csv");
    request.filters = {QStringLiteral("Text/curve file (*.csv)")};
    request.defaultExtension = QStringLiteral("csv");
    request.overwritePrompt = true;
    const std::string path = Chosen(ChooseSaveFile(request));
    if (path.empty()) return;
    if (!WriteGatingCurveExport(path, entry, pRawCurve, pFlatCurve, pNormCurve, frames))
        Ask(this,
            std::string("Failed to save ") + curve.description + " in curve file: " + path,
            MB_OK);
}

// Changes or resets strOutputFolder, from which GetOutputFolder works out where sorted data go. An
// empty strOutputFolder stands for the default folder.
void CGatingDlg::OnOutputFolder() {
    if (bBusy.load() != 0) return;
    std::string folder, parent, reason;
    bool isDefault = true;
    const bool found = GetOutputFolder(folder, parent, reason, true, false, &isDefault);
    // GetOutputFolder also returns true, with an empty folder, when there is no track or document,
    // so the length has to be tested as well.
    if (found && folder.size() <= 1) return;
    if (found && isDefault) {
        if (Ask(this,
                "Current output folder is the default folder: \n " + folder +
                    "  \nContinue to specify a differernt folder?",
                MB_OKCANCEL) != IDOK)
            return;
    } else if (found) {
        const int answer = Ask(this,
                               "Current output folder is specified: \n " + folder +
                                   "\nDo you want to revert to default folder? Otherwise option "
                                   "will be given to specify a differernt folder.",
                               MB_YESNOCANCEL);
        // Yes goes back to the default and is finished, No goes on to the folder dialog, and
        // Cancel keeps the present folder.
        if (answer == IDYES) strOutputFolder.clear();
        if (answer != IDNO) return;
    }
    std::error_code error;
    std::string start = folder;
    // The dialog starts in the present folder if it exists on disk, and otherwise in the folder of
    // the scan file.
    if (start.size() < 2 || !std::filesystem::is_directory(start, error))
        start = doc_ == nullptr
                    ? std::string()
                    : std::filesystem::path(doc_->strFilePath).parent_path().string();
    const std::string chosen =
        Chosen(ChooseFolder(this, QStringLiteral("Select a directory to keep sorted datasets"),
                            QString::fromStdString(start)));
    if (chosen.empty()) return;
    strOutputFolder = chosen;
    Ask(this, "\nOutput folder is now changed to: \n" + chosen, MB_OK);
}
