// The overlay dialog's file work: the primary loaded, reloaded or removed, a secondary's weight
// and range typed, the "TransFormed_" series, and OK's note in each secondary's scan log.
#include <QCheckBox>
#include <QTreeWidget>
#include <algorithm>

#include "core/settings.h"
#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/CImgOverlayDlg.h"
#include "registration2d/engine/transformed_series.h"

namespace {

int Box(QWidget* owner, const std::string& text, const char* caption, uint32_t buttons) {
    return MessageBox(owner, QString::fromStdString(text), QString::fromUtf8(caption), buttons);
}

}  // namespace

// path is both the starting point and the result, and it is written only when a file is chosen. A
// non-empty extension decides the preselected filter in place of the path.
bool CImgOverlayDlg::PickImageFile(std::string& path, const QString& title,
                                   const std::string& extension) {
    FileDialogRequest request;
    request.owner = this;
    request.caption = title;
    request.filters = {QStringLiteral("TIF format (*.tif)"), QStringLiteral("BMP format (*.bmp)"),
                       QStringLiteral("JPG format (*.jpg)"), QStringLiteral("PNG format (*.png)"),
                       QStringLiteral("All Files (*.*)")};
    request.filterIndex = OverlayFilterIndex(extension.empty() ? path : extension) - 1;
    request.mustExist = true;
    // A path that no longer exists is not offered as the starting point.
    request.path = FileExists(path) ? QString::fromStdString(path) : QString();
    // A choice of three characters or fewer, such as a bare drive root, opens the dialog again.
    for (;;) {
        const QString chosen = ChooseOpenFile(request);
        if (chosen.isEmpty()) return false;
        if (chosen.size() > 3) {
            path = chosen.toStdString();
            return true;
        }
    }
}

// Loads a primary if there is none on disk, otherwise offers to reload or remove it. Every Cancel
// returns before the path, the transform or the list is touched.
void CImgOverlayDlg::ChangePrimary() {
    if (!strPrimaryPath.empty() && FileExists(strPrimaryPath)) {
        const int answer = Box(this,
                               "Primary dataset presents.\nDo you want to reload or remove it?\n"
                               "Answer Yes to reload, No to remove.",
                               "Attention!", MB_YESNOCANCEL);
        if (answer == IDCANCEL) return;
        if (answer == IDNO) {
            strPrimaryPath.clear();
        } else {
            std::string path = strPrimaryPath;
            if (!PickImageFile(path, QStringLiteral("Reload a dataset as primary image"), "all"))
                return;
            strPrimaryPath = path;
        }
    } else {
        // With no primary to start from, the dialog opens at the first secondary.
        std::string path = strSecondaryPath[0];
        if (!PickImageFile(path, QStringLiteral("Load a dataset as primary image"), "all")) return;
        strPrimaryPath = path;
    }
    // The transform is rebuilt before the list is refreshed, so that the refresh works with the
    // new setup. After a removal there is no primary, so this call falls back to the edits and
    // disables the transform controls.
    ReadSecondaryTransform(true);
    RefreshList(0, false);
}

// row counts from 1, matching the indices of values, where 0 is the primary. The typed numbers
// stay in local variables until they pass the check, so Cancel in either box changes nothing.
void CImgOverlayDlg::EditSecondary(int row) {
    CAskValueDlg prompt(this);
    prompt.titleText = QStringLiteral("Modify the selected secondary image");
    prompt.messageText = QStringLiteral("Weights, data dynamic range can be adjusted");
    int weight = values.weights[row], low = values.low[row], high = values.high[row];
    for (;;) {
        prompt.labelText[0] = QString::fromStdString(FormatC("Weight(%d)", weight));
        prompt.labelText[1] = QString::fromStdString(FormatC("Low data range (%d) ", low));
        prompt.labelText[2] = QString::fromStdString(FormatC("High data range (%d) ", high));
        prompt.valueText[0] = QString::number(weight);
        prompt.valueText[1] = QString::number(low);
        prompt.valueText[2] = QString::number(high);
        for (int k = 0; k < 3; ++k) prompt.valueShown[k] = 1;
        if (prompt.DoModal() != IDOK) return;
        // toInt gives 0 for text that is not a whole number, so such input goes into the check as
        // 0. The locals are overwritten before the check, which is why a repeated prompt shows the
        // refused numbers.
        weight = prompt.valueText[0].trimmed().toInt();
        low = prompt.valueText[1].trimmed().toInt();
        high = prompt.valueText[2].trimmed().toInt();
        const std::string errors = CheckOverlayRowValues(weight, low, high);
        if (errors.empty()) break;
        if (Box(this, errors + "Give other values? ", "Error!", MB_OKCANCEL) != IDOK) return;
    }
    // Values outside 0 ... 65535 are cut to it: the ranges are 16-bit.
    auto cut = [](int v) { return uint16_t(std::clamp(v, 0, 65535)); };
    const int n = SecondaryCount();
    // With bUnify set, all secondaries take the typed values, not just the edited one. The loop
    // starts at 1, so the primary's weight and range are left alone.
    for (int k = 1; k <= n; ++k)
        if (k == row || bUnify) {
            values.weights[k] = uint8_t(weight);
            values.low[k] = cut(low);
            values.high[k] = cut(high);
        }
    // The log is not read again here, as that would replace shifts and rotation the user has
    // typed.
    ReadSecondaryTransform(false);
    RefreshList(row, false);
}

// The "Combined" row, one past the last secondary, has nothing to edit and is ignored.
void CImgOverlayDlg::OnListDoubleClick() {
    const int row = SelectedRow();
    if (row == 0)
        ChangePrimary();
    else if (row >= 1 && row <= SecondaryCount())
        EditSecondary(row);
}

// Passes three gates before anything is written: the set-up, the file type and name, and the
// user's confirmation. The outcome is reported from the result of the job.
void CImgOverlayDlg::OnSaveTransformed() {
    // primaryBytes comes from the last rebuilt setup, so a path whose header was not taken into it
    // does not count as a primary.
    const bool hasPrimary = strPrimaryPath.size() >= 4 && setup.primaryBytes != 0;
    const std::string refusal = OverlaySaveRefusal(hasPrimary, setup);
    if (!refusal.empty()) {
        Box(this, refusal, "Attention!", MB_OK);
        return;
    }
    const int first = secondaryInfo.iFirstSeq;
    // The first output name is built early because it serves as a test, since an empty one means
    // the primary's name is too short, and is then shown in the confirmation and the report.
    const std::string firstOutput = TransformedFileName(strPrimaryPath, primaryDigits, first);
    const int bits = setup.primaryBytes * 8;
    // Only the types the writers keep as they are: anything else is refused before a file is made.
    const std::string typeRefusal = TransformedTypeRefusal(strPrimaryPath, bits);
    if (!typeRefusal.empty() || firstOutput.empty()) {
        Box(this, typeRefusal.empty() ? "\nThe primary file name is too short. " : typeRefusal,
            "Attention!", MB_OK);
        return;
    }
    if (Box(this, OverlaySaveConfirmation(setup, firstOutput), "Attention!", MB_OKCANCEL) != IDOK)
        return;
    TransformedSeriesJob job;
    job.primaryPath = strPrimaryPath;
    job.primaryDigits = primaryDigits;
    job.primaryBits = bits;
    job.setup = setup;
    // The numbering follows the secondary series, not the primary: a first index of 12 and a count
    // of 30 make a job of 30 images starting at 12.
    job.firstIndex = first;
    job.count = secondaryInfo.iTotalSeq;
    const TransformedSeriesResult result = WriteTransformedSeries(job);
    Box(this, TransformedSeriesReport(result, job.count, firstOutput), "Attention!", MB_OK);
}

// The 3D choice is copied from the check box here because the opener reads it after the dialog has
// closed. The primary's path is then noted in the log of each secondary, where it can be found
// from any one of them; a path of six characters or fewer is not noted.
void CImgOverlayDlg::accept() {
    bLoad3D = load3D_->isChecked() ? 1 : 0;
    if (strPrimaryPath.size() > 6)
        for (int k = 0; k < SecondaryCount(); ++k)
            WriteIniString(OverlaySecondaryLog(strSecondaryPath[k], secondaryDigits).c_str(),
                           "Viewing options", "Last-used primary image", strPrimaryPath.c_str());
    QDialog::accept();
}
