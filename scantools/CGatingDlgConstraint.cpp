// The gating panel's constraint: frames left out of the curve because an earlier sort (its sort
// record file) put them into bins the person excludes; "Constrain" and "Modify...".
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "scantools/CGatingDlg.h"
#include "scantools/engine/sort_record.h"

namespace {

// The buffer holds 255 characters and the terminator; snprintf cuts off anything longer. Text of
// open length, such as file paths, reasons and the bin list, is therefore joined on by the callers
// and not passed through here.
std::string Format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

int Ask(QWidget* owner, const std::string& text, const char* caption, uint32_t type) {
    return MessageBox(owner, QString::fromStdString(text), QString::fromLatin1(caption), type);
}

}  // namespace

// Returns 0 when a constraint was loaded, 1 without a usable scan, 2 when the person gives up
// after an invalid file, 3 when the file chooser is closed and 4 when the bin choice is cancelled.
// `error` stays empty for 3. The old constraint is dropped before anything is checked, so a failed
// or cancelled load does not bring it back.
int32_t CGatingDlg::LoadConstraintFile(std::string& error) {
    error.clear();
    DropConstraint();
    if (pRoiTrack == nullptr || FramesTotal() < 1 || doc_ == nullptr) {
        error = "\nNo valid listmode loaded.";
        return 1;
    }
    const QFileInfo scan(QString::fromStdString(doc_->strFilePath));
    const QString lung = scan.absolutePath() + QStringLiteral("/sorted/Image-based-lung");
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Open an LST file containing phase info as sorting constraints");
    // The chooser starts in the sorted output beside the scan if that folder exists: for
    // /data/a/scan.lst this is /data/a/sorted/Image-based-lung. Otherwise it starts at the scan
    // file itself.
    request.path = QFileInfo(lung).isDir() ? lung : scan.absoluteFilePath();
    request.filters = {QStringLiteral("Constraint LST file (*.lst)")};
    request.defaultExtension = QStringLiteral("lst");
    request.mustExist = true;
    SortRecordConstraint record;
    std::string file;
    for (;;) {
        const QString chosen = ChooseOpenFile(request);
        if (chosen.isEmpty()) return 3;
        // The file is read against the step and frame counts of the current track. The loop ends
        // only with a record that passed or with the person giving up, so `record` is valid below
        // it.
        file = chosen.toStdString();
        std::string reason;
        if (!std::filesystem::exists(file))
            reason = "\nNo valid file selected.";
        else if (ReadSortRecordFile(file, pRoiTrack->nSteps, pRoiTrack->nFramesPerStep, record,
                                    reason))
            break;
        if (Ask(this, "Invalid file selected. possible reason: " + reason + ". \nTry again? \n",
                "Attention!", MB_OKCANCEL) != IDOK) {
            error += "\nUser cancel.";
            return 2;
        }
    }
    const int32_t bins = record.layout.bins;
    // Bin b spans bounds[b] to bounds[b + 1], so `bounds` needs one more entry than there are
    // bins.
    const auto upper = [&](int32_t b) { return static_cast<double>(record.bounds[b + 1]); };
    const auto lower = [&](int32_t b) { return static_cast<double>(record.bounds[b]); };
    std::vector<int32_t> excluded = DefaultExcludedBins(bins);
    // The default list must end with its lowest bin and run up to the last one, because the
    // message shows them as one range. With 10 bins and the list {9, 8}, it goes from bounds[8] to
    // bounds[10].
    const int32_t lowest = excluded.empty() ? bins - 1 : excluded.back();
    const std::string defaults =
        excluded.size() == 1
            ? Format("By default, the last bin [%.1f%%,%.1f%%] will be excluded.", lower(lowest),
                     upper(lowest))
            : Format("By default, the last %d bins [%.1f%%,%.1f%%] will be excluded.",
                     static_cast<int>(excluded.size()), lower(lowest), upper(bins - 1));
    const int answer =
        Ask(this, defaults + "\nDo you want to modify?", "Attention!", MB_YESNOCANCEL);
    if (answer == IDCANCEL) {
        error += "\nCancelled.";
        return 4;
    }
    // Answering No keeps the default list as it is.
    if (answer == IDYES) {
        CAskValueDlg prompt(this);
        std::string message =
            Format("Select bin[0,%d] out of the %d bins to exclude", bins - 1, bins) + "\nBin ";
        for (int32_t b = 0; b < bins; ++b) message += Format("%d:[%.1f, %.1f] ", b, lower(b), upper(b));
        prompt.messageText = QString::fromStdString(message);
        prompt.valueShown[0] = 1;
        prompt.labelText[0] = QStringLiteral("Exclude bin:");
        for (int32_t b : excluded) prompt.valueText[0] += QString::asprintf(" %d", b);
        prompt.checkShown[0] = prompt.checkShown[1] = 1;
        prompt.checkText[0] = QStringLiteral("Exclude last bin");
        prompt.checkText[1] = QStringLiteral("Exclude first bin");
        for (;;) {
            // The same prompt object is shown again after invalid input, so both checks are
            // cleared to keep an earlier choice from counting in the next round.
            prompt.checkState1 = prompt.checkState2 = 0;
            if (prompt.DoModal() != IDOK) {
                error += "\nCancelled.";
                return 4;
            }
            // "Exclude last bin" wins over "Exclude first bin", and either one overrides the typed
            // numbers, which are then not parsed.
            if (prompt.checkState1 != 0) {
                excluded = {bins - 1};
                break;
            }
            if (prompt.checkState2 != 0) {
                excluded = {0};
                break;
            }
            if (ParseExcludedBins(prompt.valueText[0].toStdString(), bins, excluded)) break;
            if (Ask(this,
                    "Invalid bin numbers. Possible reason: out of range of repeating bin index?"
                    "\nTry again?",
                    "Attention!", MB_OKCANCEL) != IDOK) {
                error += "\nCancelled.";
                return 4;
            }
        }
    }
    // Members are set only after the last point where the person can cancel. The mask and the text
    // are both built from the same final list.
    pConstraintMask = ConstraintMask(record, excluded);
    strConstraintText = ConstraintText(record, excluded);
    strConstraintFile = file;
    // Bins are stored one higher than their index so that 0 can mean an unused slot: bin 0 is kept
    // as 1, bin 9 as 10. Only the first eight fit here, while the mask is built from the whole
    // list.
    for (size_t i = 0; i < excluded.size() && i < 8; ++i)
        excludedBins[i] = static_cast<uint8_t>(excluded[i] + 1);
    Ask(this,
        Format("Constraint file is loaded successfully.  \nIt contains %d bins. ", bins) +
            strConstraintText + ".",
        "Attention!", MB_OK);
    return 0;
}

void CGatingDlg::OnConstrain() {
    if (bBusy.load() != 0) return;
    if (constrainCheck_->isChecked()) {
        // A constraint is offered for reuse only when its mask, file name and text are all
        // present; otherwise the person goes straight to choosing a file.
        const bool loaded = !pConstraintMask.empty() && strConstraintFile.size() > 4 &&
                            strConstraintText.size() > 4;
        const bool keep =
            loaded && Ask(this,
                          "Previous defined constraint is: " + strConstraintText +
                              ",   defined from file: \n" + strConstraintFile +
                              "\n\nDo you want to use it?",
                          "Attention", MB_YESNO) == IDYES;
        if (keep) return;
        std::string reason;
        if (LoadConstraintFile(reason) != 0) {
            Ask(this, "No constraint loaded. Possible reason: \n " + reason + " ", "Warning",
                MB_OK);
            // The load has already dropped the former constraint, so the box must not stay
            // checked.
            constrainCheck_->setChecked(false);
        }
    } else {
        // In curve states 1 to 3 removal needs the person's consent; in other states the
        // constraint is dropped without that condition.
        if (iCurveState < 1 || iCurveState > 3) DropConstraint();
        if (!pConstraintMask.empty()) {
            std::string text = "Constrain condition has been loaded from file: \n " +
                               strConstraintFile + ".\n" +
                               "The following bins specified in this file are excluded: ";
            for (uint8_t bin : excludedBins)
                if (bin != 0) text += Format("%d ", bin - 1);
            text += "\n\nDo you want to remove this constraint?\n";
            if (Ask(this, text, "Warning", MB_YESNO) == IDYES)
                DropConstraint();
            else
                constrainCheck_->setChecked(true);
        }
    }
    // The box is read again because a failed load or a refused removal above may have changed it.
    const bool checked = constrainCheck_->isChecked();
    Control(1259)->setVisible(checked);
    auto* text = static_cast<QLabel*>(Control(1013));
    text->setText(QString::fromStdString(strConstraintText));
    text->setVisible(checked);
    // In curve mode the curve is requested again, since the set of frames left out may have
    // changed.
    if (bCurveMode != 0) OnGetCurve();
}

void CGatingDlg::OnModifyConstraint() {
    if (bBusy.load() != 0) return;
    // The question comes up only for a complete constraint, and any answer but Yes leaves it
    // untouched. With nothing complete loaded, the file chooser opens directly.
    if (!pConstraintMask.empty() && strConstraintFile.size() >= 5 &&
        strConstraintText.size() >= 5 &&
        Ask(this,
            "Previous defined constraint is: " + strConstraintText + ", \n defined from file: \n" +
                strConstraintFile + "\n\nDo you want to re-load or load from a different file?",
            "Attention", MB_YESNO) != IDYES)
        return;
    std::string reason;
    if (LoadConstraintFile(reason) != 0) {
        Ask(this, "No constraint loaded. Possible reason: \n " + reason + " ", "Warning", MB_OK);
        constrainCheck_->setChecked(false);
    }
    // Runs after success and failure alike, so the label follows whatever text the load left
    // behind.
    static_cast<QLabel*>(Control(1013))->setText(QString::fromStdString(strConstraintText));
}
