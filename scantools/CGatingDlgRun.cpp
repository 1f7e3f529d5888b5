// The gating panel's long commands: "Get Curve" (the curve retrieved and processed under the
// progress window, its files written beside the scan) and "Sort " (the frames sorted into the
// gates by the document's worker), with the files and the output folder they use.
#include <QCheckBox>
#include <QComboBox>
#include <chrono>
#include <memory>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/FrameProgressWindow.h"
#include "platform/dialog_codes.h"
#include "platform/qt/UserDialogs.h"
#include "scantools/CGatingDlg.h"
#include "scantools/engine/curve_files.h"
#include "scantools/engine/curve_processing.h"
#include "scantools/engine/curve_retrieval.h"
#include "scantools/engine/gating_frames.h"

namespace {

// Runs the two commands that hold the panel busy from start to end. Both take bBusy with an atomic
// exchange, so a second start returns at once, and both must release it on each way out.
// RetrieveIntensityCurve leads them through RetrieveRaw, which raises iCurveState to 2, and
// ProcessCurve, which raises it to 3; OnSort goes on only from there. Results are 0 for success,
// kCurveCancelled or above for a cancel and other positive values for failure.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int Ask(QWidget* owner, const std::string& text, uint32_t type) {
    return MessageBox(owner, QString::fromStdString(text), QStringLiteral("Attention!"), type);
}

}  // namespace

// Old curves are dropped before the new ones are fetched, so a failed or cancelled run leaves no
// earlier curve on show.
void CGatingDlg::OnGetCurve() {
    if (bBusy.exchange(1) != 0) return;
    ResetCurves(true, true, false);
    if (pRoiTrack != nullptr) ClearPlot();
    UpdateControls();
    std::string message;
    const int32_t result = RetrieveIntensityCurve(message, true, true, true);
    if (result < 1)
        UpdateStepDisplay(-1, true, true);
    else
        UpdateStepDisplay(1, true, false);
    // Busy ends before the message box, which waits for an answer. A cancel brings up no message,
    // since the person already knows of it.
    bBusy.exchange(0);
    UpdateControls();
    if (result >= 1 && result < kCurveCancelled)
        Ask(this, message + "\nFailed with intensity curve retrieving.", MB_OK);
}

// Retrieves, processes or does both. Without interactive it asks nothing and opens no progress
// window, and the steps below get a null relay, which ProcessCurve tests for.
int32_t CGatingDlg::RetrieveIntensityCurve(std::string& message, bool retrieve, bool process,
                                           bool interactive) {
    message.clear();
    if (doc_ == nullptr || doc_->Frame() == nullptr || pRoiTrack == nullptr || iCurveState < 1) {
        message = "Not loaded properly.\n";
        return 1;
    }
    // Processing alone is not enough when a curve is missing or the first raw value is below 1, so
    // the retrieval is then forced. The empty tests must come first, as they guard the read of
    // element 0.
    retrieve = retrieve || pRawCurve.empty() || pNormCurve.empty() || pRawCurve[0] < 1;
    if (interactive && !AskForMissingConstraint()) {
        message += "\nUser cancel. ";
        return kCurveCancelled;
    }
    std::unique_ptr<FrameProgressWindow> progress;
    if (interactive) {
        progress = std::make_unique<FrameProgressWindow>(
            doc_->Frame(), "Retrieve and process intensity curve. Please wait ... ");
        // A step of cached frames takes well under a millisecond: painting the window at every
        // step's check would cost more than the reading, and each paint costs about as much as
        // reading a step, so the bar moves ten times a second, as often as a person follows it.
        progress->relay.PaceEvery(std::chrono::milliseconds(100));
    }
    // Points into the progress window, which therefore has to live until both steps have returned.
    BlockReadProgress* relay = progress ? &progress->relay : nullptr;
    ClearPlot();
    int32_t result = 0;
    if (retrieve) result = RetrieveRaw(message, relay);
    // Processing runs only after a successful retrieval, or when none was needed, so the first
    // failure or cancel is the result the caller sees.
    if (result == 0 && process) result = ProcessCurve(message, relay);
    return result;
}

// Returns false only when the person wants to stop. Going on without a constraint is allowed: the
// mask stays empty, and ProcessCurve then passes none.
bool CGatingDlg::AskForMissingConstraint() {
    if (constrainCheck_->isHidden() || !constrainCheck_->isChecked() || !pConstraintMask.empty())
        return true;
    const int answer = MessageBox(
        this,
        QStringLiteral("Constraint is required, but not defined.\nDo you want to load an LST file "
                       "as constraints? \nOtherwise no constraint will be applied. \n"),
        QStringLiteral("Attention"), MB_YESNOCANCEL);
    if (answer == IDCANCEL) return false;
    if (answer == IDNO) return true;
    std::string reason;
    // Both tests are needed: the file must load without error and must also give a mask that is
    // not empty.
    if (LoadConstraintFile(reason) == 0 && !pConstraintMask.empty()) return true;
    return MessageBox(this, QStringLiteral("Failed to define constraints. Continue anyway? "),
                      QStringLiteral("Attention"), MB_OKCANCEL) == IDOK;
}

// Leaves state 1 and an empty raw curve on a cancel or failure during the retrieval, and state 2
// with the raw curve plotted on success.
int32_t CGatingDlg::RetrieveRaw(std::string& message, BlockReadProgress* progress) {
    ListmodeNames names;
    if (!ListmodeNamesOf(doc_->strFilePath, doc_->nIndexLength, names)) {
        message = "Failed to obtain # digits for frame from given filename: \n " +
                  doc_->strFilePath + " \n ";
        return 1;
    }
    ResetCurves(true, true, false);
    iCurveState = 1;
    UpdateControls();
    const int32_t result =
        doc_->RetrieveGatingCurve(*pRoiTrack, names, pRawCurve, message, progress);
    if (result != 0) {
        pRawCurve.clear();
        return result;
    }
    // The lower limit is fixed at 0 instead of the smallest value, so the raw curve is drawn from
    // a zero base: values from 400 to 900 get an axis from 0 to 900.
    fRawMin = 0;
    fRawMax = pRawCurve.empty() ? 0 : *std::max_element(pRawCurve.begin(), pRawCurve.end());
    pPlotCurve1 = pPlotCurve2 = pRawCurve;
    // Has to be raised before ApplyCurveSelection below, which clears the plot for entry 0 in any
    // state under 2.
    iCurveState = 2;
    UpdateControls();
    WriteGatingCurveFile(RawCurveFileName(names.scanPrefix, iRoiType), pRawCurve.data(),
                         FramesTotal());
    std::string reason;
    // The files beside the scan are extras here: the reason is not passed on, and the command
    // continues whatever the outcome.
    WriteRoiDescFile(RoiDescFileName(names.scanPrefix, iRoiType), reason);
    curveList_->setCurrentIndex(0);
    // Called directly because OnCurveSelChanged ignores the list while the command holds bBusy.
    ApplyCurveSelection();
    return 0;
}

// Needs a raw curve and state 2. Fills the flat and normalised curves, then shows the normalised
// one with its gate lines.
int32_t CGatingDlg::ProcessCurve(std::string& message, BlockReadProgress* progress) {
    if (pRawCurve.empty() || iCurveState < 2) {
        message += "The intensity curve is not yet retrieved.\n ";
        return 1;
    }
    const GatingRoiTrack& t = *pRoiTrack;
    // A hidden constraint box counts as off even if it is still checked.
    const bool constrained =
        !constrainCheck_->isHidden() && constrainCheck_->isChecked() && !pConstraintMask.empty();
    const char* texts[3] = {"Process step 1: find base line .... ",
                            "Process step 2: subtract base line  .... ",
                            "Process step 3: normalize curve  .... "};
    // The stop request is looked at only here, before the calculation. Once ProcessGatingCurve has
    // started it runs to its end.
    for (const char* text : texts) {
        if (progress == nullptr) break;
        if (progress->Stopped()) return kCurveCancelled;
        progress->SetPos(99);
        progress->SetText(text);
    }
    const ProcessedCurve curve =
        ProcessGatingCurve(pRawCurve.data(), t.nSteps, t.nFramesPerStep, iRoiType,
                           constrained ? pConstraintMask.data() : nullptr);
    pFlatCurve = curve.flat;
    fFlatMin = curve.flatMin;
    fFlatMax = curve.flatMax;
    pNormCurve = curve.levels;
    pPlotCurve1 = pNormCurve;
    std::string prefix;
    ListmodeNames names;
    if (ListmodeNamesOf(doc_->strFilePath, doc_->nIndexLength, names))
        WriteGatingCurveFile(NormalizedCurveFileName(names.scanPrefix), pNormCurve.data(),
                             FramesTotal());
    // State 3 comes after all curves are filled and before the two calls below, since both test it
    // and would otherwise show neither labels nor curve.
    iCurveState = 3;
    UpdateControls();
    UpdateGateStatistics(true);
    // Entry 4 is the normalised curve, the only one drawn with the gate lines.
    curveList_->setCurrentIndex(4);
    ApplyCurveSelection();
    return 0;
}

bool CGatingDlg::WriteRoiDescFile(const std::string& path, std::string& reason) {
    if (doc_ == nullptr || pRoiTrack == nullptr || iCurveState < 1) {
        reason = "Not loaded properly.\n";
        return false;
    }
    // A path under five characters writes nothing and still counts as done: ".csv" is skipped,
    // while "a.csv" is written.
    if (path.size() < 5) return true;
    // The leading colons pick the free function; without them the name would be looked up as this
    // method.
    return ::WriteRoiDescFile(path, *pRoiTrack, nGates, pGateDivision.data());
}

// A true result alone does not mean that there is a folder: without a track or document it comes
// with an empty folder and a reason. Callers have to test the length too. isDefault may be null.
bool CGatingDlg::GetOutputFolder(std::string& folder, std::string& parent, std::string& reason,
                                 bool createSorted, bool createSub, bool* isDefault) {
    folder.clear();
    reason.clear();
    if (isDefault != nullptr) *isDefault = true;
    if (pRoiTrack == nullptr) {
        reason = "No valid ROI/curve yet.";
        return true;
    }
    if (doc_ == nullptr) {
        reason = "Null pointer (pDoc)!";
        return true;
    }
    return GatingOutputFolder(FolderOf(ScanPrefix()), strOutputFolder, iRoiType, createSorted,
                              createSub, folder, parent, reason, isDefault);
}

void CGatingDlg::OnSort() {
    if (bBusy.exchange(1) != 0) return;
    UpdateControls();
    // Every return after the exchange above has to go through this, or the panel would stay busy
    // and refuse all further commands.
    const auto finish = [this] {
        bBusy.exchange(0);
        UpdateControls();
    };
    ListmodeNames names;
    if (doc_ == nullptr || doc_->Frame() == nullptr || pRoiTrack == nullptr || iCurveState < 1 ||
        !ListmodeNamesOf(doc_->strFilePath, doc_->nIndexLength, names))
        return finish();
    std::string message;
    int32_t retrieved = 0;
    // A curve is used again only if it is fully processed and bCurveMode is set; loading settings
    // clears that flag. When it is used again, retrieved stays 0 and passes the tests further
    // down.
    if (bCurveMode == 0 || iCurveState < 3) {
        ResetCurves(true, true, false);
        ClearPlot();
        UpdateControls();
        retrieved = RetrieveIntensityCurve(message, true, true, true);
        UpdateStepDisplay(retrieved < 1 ? -1 : 1, true, retrieved < 1);
    }
    const int32_t bins = gateList_->currentIndex() + 1;
    std::string folder, parent, reason;
    if (!GetOutputFolder(folder, parent, reason, true, true) || folder.size() < 2) {
        Ask(this, reason, MB_OK);
        return finish();
    }
    bool recordOnly = false;
    // Only one or two bins with ROI type 0 offer the choice. Yes records and sorts, No stops after
    // the LST file, and Cancel ends the command.
    if (bins < 3 && iRoiType == 0) {
        char head[64];
        std::snprintf(head, sizeof head, "Listmode data will be sorted into %d bins. ", bins);
        const int answer = Ask(
            this,
            std::string(head) + "Results will be saved in: \n " + folder + " \n" +
                "A LST file containing sort information will be generated before actual "
                "sorting. \n" +
                "This file can be used later, e.g., for dual-gating. In this case, the sorted "
                "data files are not strictly necessary. \n" +
                "\nDo you want to continue sorting after the LST file is generated?\n",
            MB_YESNOCANCEL);
        if (answer == IDCANCEL) return finish();
        recordOnly = answer == IDNO;
    }
    const size_t slash = names.scanPrefix.find_last_of('/');
    const std::string scanName =
        slash == std::string::npos ? names.scanPrefix : names.scanPrefix.substr(slash + 1);
    // This is a path prefix and not a folder: "/data/sorted" and scan prefix "/data/scan1" give
    // "/data/sorted/scan1", and FolderOf leads back to "/data/sorted".
    const std::string output = folder + "/" + scanName;
    // The sort needs the normalised curve; a curve left unprocessed cannot be sorted.
    if (retrieved >= kCurveCancelled) return finish();
    if (retrieved != 0 || iCurveState < 3 || pNormCurve.empty()) {
        Ask(this,
            message + "\nFailed with intensity curve retrieving/process. Cannot proceed with "
                      "sorting.",
            MB_OK);
        return finish();
    }
    // One entry per bin, all set to 1, so no gate is left out of the sort.
    const std::vector<uint8_t> included(static_cast<size_t>(bins), 1);
    std::string sortMessage;
    int32_t emptyBins = 0;
    const int32_t result = doc_->SortListmodeImageBased(
        sortMessage, doc_->strFilePath, output, pNormCurve.data(), bins, included.data(),
        pGateDivision.size() == static_cast<size_t>(bins) ? pGateDivision.data() : nullptr,
        pRoiTrack->nSteps, pRoiTrack->nFramesPerStep, names.frameDigits, doc_->nIndexLength,
        doc_->nIndexLength, true, &emptyBins, recordOnly);
    // A record-only run that returns 0 has its own short message. All other outcomes, including 0
    // from a full sort, go to the report.
    if (result != 0 || !recordOnly)
        ShowSortReport(result, bins, emptyBins, sortMessage, FolderOf(output));
    else
        Ask(this, "Sorting info has been recorded in a LST file in folder: " + FolderOf(output) +
                      " ",
            MB_OK);
    finish();
}

// The result carries both outcome and progress. Equal to the number of steps means complete, more
// means cancelled, and less means that the sort broke off after that many views.
void CGatingDlg::ShowSortReport(int32_t result, int32_t bins, int32_t emptyBins,
                                const std::string& sortMessage, const std::string& folder) {
    const int32_t steps = pRoiTrack->nSteps;
    char text[256];
    std::string report;
    if (result == steps) {
        std::snprintf(text, sizeof text, "Data have been sorted into %d gates and are saved in ",
                      bins);
        // The folder is joined as a string and not printed into the fixed buffer, so a long path
        // is not cut off.
        report = std::string(text) + "folder: " + folder + " ";
        if (emptyBins > 0) {
            std::snprintf(text, sizeof text, "\nHowever, there are %d empty bins. More info: \n",
                          emptyBins);
            report += text + sortMessage;
        }
    } else if (result > steps) {
        // A cancel is coded as steps + 1 + views done: with 100 steps, a result of 131 means 30
        // views.
        std::snprintf(text, sizeof text, "User cancel. %d views done. ", result - steps - 1);
        report = std::string(text) + "Partial output might have been left in: " + folder + " ";
    } else {
        std::snprintf(text, sizeof text,
                      "Something went wrong during sorting: only %d views instead of %d are "
                      "sorted and saved. ",
                      result, steps);
        report = text;
        // With no view written there are no partial data to point to, so the folder is named only
        // from 1 on.
        if (result >= 1) report += "\nPartial data have been written to: " + folder;
    }
    Ask(this, report, MB_OK);
}
