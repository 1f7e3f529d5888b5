// The panel's dialogs: "Keep" and " Load ..." with their option question, "Options ...",
// "Data info ..." and the question of "Use target resolution".
#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentView.h"
#include "platform/c_locale.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/CRegDataInfoDlg.h"
#include "registration2d/CRegOptionDlg.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/engine/reg3d_step_rules.h"

namespace {

// Both the save and the load question end with this hint. The option it speaks of is
// iKeepLoadOption, which OnOptions edits and which decides whether ChooseKeepLoad asks at all.
constexpr const char* kNotAskedAgain =
    "\n\n(If you prefer the default option and do not want to be asked again, please change "
    "keep/load option in Options... ) ";

// The transform and VOI options for "Keep" (save) or " Load ..."; false when the person cancels.
bool ChooseKeepLoad(QWidget* owner, int option, bool save, KeepLoadChoice& choice) {
    // The stored option is first turned into a complete choice. If its ask flag is off, that
    // choice stands and no dialog appears.
    choice = KeepLoadOptions(option);
    if (!choice.ask) return true;
    const std::string question =
        save ? std::string(
                   "By default, transform parammeters (target log) and VOI (reference log) "
                   "will be recorded in corresponding log files.") +
                   "\n\nOptionally, they can be saved in user-specified files, in addition to the "
                   "default log files." +
                   "\nFor transform parameters, a copy of the default log file can be created with "
                   "a different name." +
                   "\nFor VOI definition, it can be added in a different log file, or saved in a "
                   "seperate VOI list file (vlf)." +
                   "\n\nDo you want to simply keep them in default log files without further "
                   "questions?" +
                   kNotAskedAgain
             : std::string(
                   "By default, transform parammeters (target log) and VOI (reference log) "
                   "will be loaded from corresponding log files.") +
                   "\n\nOptionally, they can be loaded from user-specified files." +
                   "\n\nDo you want to simply load from default locations without further "
                   "questions?" +
                   kNotAskedAgain;
    // The three answers lead to different ends: Cancel stops the whole operation, Yes takes the
    // default logs, and No goes on to the two tick boxes below.
    const int answer = MessageBox(owner, QString::fromStdString(question),
                                  QStringLiteral("Attention!"), MB_YESNOCANCEL);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
        // The value 1 for both the transform and the VOI selects the default log files in
        // SaveRegistration and LoadTransformAndVoi, where 0 skips a part and 2 asks for a file.
        choice = {1, 1, false};
        return true;
    }
    CAskValueDlg prompt(owner);
    prompt.messageText =
        save ? QStringLiteral("Select which one to save an extra copy.")
             : QStringLiteral("Specify which one to load from a different location.");
    prompt.checkShown[0] = prompt.checkShown[1] = 1;
    prompt.checkText[0] = save ? QStringLiteral("Transform parameters")
                               : QStringLiteral("Transform param. from another log file");
    prompt.checkText[1] = save ? QStringLiteral("VOI definition")
                               : QStringLiteral("VOI definition from another log or VLF file");
    if (prompt.DoModal() != IDOK) return false;
    choice = FlexibleChoice(prompt.checkState1 != 0, prompt.checkState2 != 0);
    return true;
}

}  // namespace

// The old status is cleared before the question, so a cancelled Keep leaves an empty status line
// and writes nothing.
void C3DRegDlg::OnKeep() {
    SetStatus("");
    KeepLoadChoice choice;
    if (!ChooseKeepLoad(this, iKeepLoadOption, true, choice)) return;
    std::string message;
    // SaveRegistration also fills the message when it succeeds, for instance with the names of the
    // logs. The box is therefore tied to a false result, and a success is reported through the
    // status line only.
    if (!SaveRegistration(message, choice.transform, choice.voi, nullptr, 1) && !message.empty())
        MessageBox(this, QString::fromStdString(message), QStringLiteral("Attention!"), MB_OK);
}

// LoadTransformAndVoi returns nothing, so a non-empty message is the only sign that there is
// something to tell. That need not be a failure: a note about differing flips is also left there
// when the parameters were loaded anyway.
void C3DRegDlg::OnLoadTransform() {
    SetStatus("");
    KeepLoadChoice choice;
    if (!ChooseKeepLoad(this, iKeepLoadOption, false, choice)) return;
    std::string message;
    LoadTransformAndVoi(message, choice.transform, choice.voi, 1);
    if (!message.empty())
        MessageBox(this, QString::fromStdString(message), QStringLiteral("Attention!"), MB_OK);
}

// Values travel from the document to the panel, from there to the dialog, and back along the same
// way once the dialog is accepted.
void C3DRegDlg::OnOptions() {
    // The document's settings replace the panel's copies before the dialog is filled, so the
    // person edits what the document holds now. Without a document the panel's own values are
    // used.
    if (doc_ != nullptr) {
        iKeepLoadOption = doc_->iRegKeepLoadOption;
        fShiftStep = doc_->fShiftStep;
        fRotationStep = doc_->fRotationStep;
        fScalingStep = doc_->fScalingStep;
        nMaxIteration = doc_->iMaxPseudo3DIter;
        iPreviewDim = doc_->iRegPreviewDim;
        iStrategy = doc_->iRegStrategy3D;
    }
    CRegOptionDlg dialog(this);
    // This is a reference into the dialog, not a copy, so the same name gives the start values
    // before RunModal and the edited ones after it.
    RegOptions& o = dialog.options;
    o.pOwner = this;
    o.b3DControls = 1;
    o.iViewOption = iViewOption;
    o.iPreviewDim = iPreviewDim;
    o.iStrategy = iStrategy;
    o.nMaxIteration = nMaxIteration;
    o.fShiftStep = fShiftStep;
    o.iKeepLoadOption = iKeepLoadOption;
    o.fShiftRange = fShiftRange;
    o.fRotationStep = fRotationStep;
    o.fRotationRange = fRotationRange;
    o.fRotationRange3D = fRotationRange3D;
    // Cancelling leaves the document as it was; the panel keeps the values just taken from it.
    if (RunModal(dialog) != QDialog::Accepted) return;
    fShiftStep = o.fShiftStep;
    fRotationStep = o.fRotationStep;
    // The shift and rotation ranges are kept in the panel alone, while the steps, strategy and
    // iteration limit are also written to the document below.
    fShiftRange = o.fShiftRange;
    fRotationRange = o.fRotationRange;
    fRotationRange3D = o.fRotationRange3D;
    nMaxIteration = o.nMaxIteration;
    iStrategy = o.iStrategy;
    if (doc_ != nullptr) {
        doc_->iRegKeepLoadOption = iKeepLoadOption = o.iKeepLoadOption;
        doc_->fShiftStep = fShiftStep;
        doc_->fRotationStep = fRotationStep;
        doc_->iRegPreviewDim = o.iPreviewDim;
        doc_->iRegStrategy3D = iStrategy;
        doc_->iMaxPseudo3DIter = nMaxIteration;
        // Each of the three image windows has its own copy of the rotation step, so the new one
        // must be handed to them here. A missing view or window is passed over.
        if (DocumentView* view = View())
            for (ImageWindowId id :
                 {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal})
                if (ImageWindowModel* w = view->ImageWindow(id))
                    w->fMaxRotationStep = fRotationStep;
    }
    UpdateControls(4, -1, nullptr);
}

void C3DRegDlg::OnDataInfo() {
    RegDataInfoPair pair;
    pair.b3D = true;
    const DatasetInfo* ds[2] = {&dsInfoTarget, &dsInfoReference};
    const BITMAPINFOHEADER* header[2] = {&hdrTarget, &hdrReference};
    RegDataInfoSide3D* sides[2] = {&pair.target3D, &pair.reference3D};
    // Side 0 is the target and side 1 the reference in all the arrays above, so one index picks
    // matching data throughout.
    for (int side = 0; side < 2; ++side) {
        RegDataInfoSide3D& s = *sides[side];
        s.dscp = side == 0 ? pTargetDscp.get() : pReferenceDscp.get();
        s.seqStep = ds[side]->iSeqStep;
        // Each side owns eight slots in pImg3D, so side * 8 gives slot 0 for the target and slot 8
        // for the reference, the first channel of each.
        s.preview = pImg3D[side * 8].get();
        s.channels = Count(side);
        s.digits = side == 0 ? nTargetDigits : nReferenceDigits;
        s.firstPath = Names(side)[0];
        s.densityX = float(header[side]->biXPelsPerMeter);
        s.densityY = float(header[side]->biYPelsPerMeter);
    }
    pair.common = pCommonPixel.get();
    pair.bLoaded = bLoaded != 0;
    pair.bUseTargetResolution = bUseTargetResolution != 0;
    CRegDataInfoDlg dialog(pair, this);
    // The costly reload is skipped unless the dialog was accepted and something in it was
    // modified.
    if (RunModal(dialog) != QDialog::Accepted || !pair.bModified) return;
    // The remainder drops the hundreds and keeps the plain channel count: 103 becomes 3.
    // OnBlendSlider works only with counts above 100, so this takes both sides back to the state
    // before loading.
    nTargetChannels %= 100;
    nReferenceChannels %= 100;
    viewPos[0] = viewPos[1] = viewPos[2] = -1;
    // With the flag cleared first, code that tests bLoaded treats the pair as not loaded when
    // OnLoad starts.
    bLoaded = 0;
    OnLoad();
}

void C3DRegDlg::OnUseTargetResolution() {
    // The setting must be saved before ReadControls, which brings in the new state of the check
    // box; a refusal further down restores it.
    const int before = bUseTargetResolution;
    ReadControls();
    // Without both datasets and their descriptions there are no pixel sizes to compare, so no
    // question is asked. The load button and the flips are enabled for the coming load.
    if (TargetCount() == 0 || ReferenceCount() == 0 || !pTargetDscp || !pReferenceDscp) {
        bLoaded = 0;
        for (QWidget* w : {static_cast<QWidget*>(loadButton), static_cast<QWidget*>(flipX),
                           static_cast<QWidget*>(flipY)})
            w->setEnabled(true);
        return;
    }
    const float target = pTargetDscp->pixelSizeX * 1000,
                reference = pReferenceDscp->pixelSizeX * 1000;
    // The limit is a thousandth of the smaller pixel. With 10.000 and 10.005 um the difference of
    // 0.005 is below 0.010 and the request is ignored; with 10.000 and 10.020 um the question
    // follows.
    if (std::fabs(target - reference) < 0.001f * std::min(target, reference)) {
        MessageBox(this,
                   QString::fromStdString(FormatC(
                       "\nIgnored. Pixel sizes are almost identical: tar.: %.3fum, ref.: %.3fum. ",
                       target, reference)),
                   QStringLiteral("Attention!"), MB_OK);
        return;
    }
    // The size that would become the common one is named first and the one it replaces second, so
    // the two arguments swap with the setting.
    std::string question =
        bUseTargetResolution
            ? FormatC(
                  "Use target resolution as the common pixel size (%.3fum) instead of %.3fum in "
                  "reference image. ",
                  target, reference)
            : FormatC(
                  "Use reference resolution as the common pixel size (%.3fum) instead of %.3fum "
                  "in target image. ",
                  reference, target);
    question += "\nThis requires re-loading of both datasets. Continue? ";
    if (MessageBox(this, QString::fromStdString(question), QStringLiteral("Attention!"),
                   MB_OKCANCEL) == IDOK) {
        // Both counts lose their hundreds and bLoaded is cleared before OnLoad, as in OnDataInfo,
        // because the common pixel size changes for both datasets.
        nTargetChannels %= 100;
        nReferenceChannels %= 100;
        bLoaded = 0;
        OnLoad();
        return;
    }
    bUseTargetResolution = before;
    // While this blocker lives, setChecked emits no signal, so putting the tick back cannot start
    // this handler again.
    const QSignalBlocker quiet(useTargetResolution);
    useTargetResolution->setChecked(before != 0);
}
