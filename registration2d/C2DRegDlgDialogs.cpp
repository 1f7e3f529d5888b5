// The panel's two dialogs: "Options ..." and "Data info".
#include "registration2d/C2DRegDlg.h"

#include "document/CTarvelDoc.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/CRegDataInfoDlg.h"
#include "registration2d/CRegOptionDlg.h"

// The three steps are shared with the document, so they are fetched before the dialog opens and
// written back after OK. The ranges are kept in the panel alone.
void C2DRegDlg::OnOptions() {
    if (doc_) {
        fShiftStep = doc_->fShiftStep;
        fRotationStep = doc_->fRotationStep;
        fScalingStep = doc_->fScalingStep;
    }
    CRegOptionDlg dialog(this);
    RegOptions& o = dialog.options;
    o.b3DControls = 0;
    if (doc_) {
        o.iStrategy = doc_->iRegStrategy3D;
        o.iPreviewDim = doc_->iRegPreviewDim;
    }
    o.fShiftStep = fShiftStep;
    o.fShiftRange = fShiftRange;
    o.fRotationStep = fRotationStep;
    o.fRotationRange = fRotationRange;
    o.fScalingStep = fScalingStep;
    o.fScalingRange = fScalingRange;
    // On cancel the edits in the dialog's options are dropped; the steps fetched from the document
    // above stay.
    if (RunModal(dialog) != QDialog::Accepted) return;
    fShiftStep = o.fShiftStep;
    fShiftRange = o.fShiftRange;
    fRotationStep = o.fRotationStep;
    fRotationRange = o.fRotationRange;
    fScalingStep = o.fScalingStep;
    fScalingRange = o.fScalingRange;
    if (doc_) {
        doc_->fShiftStep = fShiftStep;
        doc_->fRotationStep = fRotationStep;
        doc_->fScalingStep = fScalingStep;
    }
}

void C2DRegDlg::OnDataInfo() {
    RegDataInfoPair pair;
    pair.target = &target;
    pair.reference = &reference;
    pair.grid = &grid;
    pair.strTargetPath = strTargetPath;
    pair.strReferencePath = strReferencePath;
    pair.bTargetLoaded = bTargetLoaded != 0;
    pair.bReferenceLoaded = bReferenceLoaded != 0;
    pair.bReady = bReady != 0;
    CRegDataInfoDlg dialog(pair, this);
    if (RunModal(dialog) != QDialog::Accepted || !pair.bModified) return;
    // A size of 1e-6 or less leaves the earlier override in place. PrepareImages uses the same
    // threshold to decide whether an override is given.
    if (pair.fNewReferencePixelSize > 1e-6f) fReferencePixelSize = pair.fNewReferencePixelSize;
    if (pair.fNewTargetPixelSize > 1e-6f) fTargetPixelSize = pair.fNewTargetPixelSize;
    bTargetLoaded = bReferenceLoaded = 1;
    // Cleared before reloading because PrepareImages returns early on a failed read without
    // touching this flag. On success it sets the flag again.
    bReady = 0;
    OnLoad();
}
