// The common matrix, the previews on it and the transform kept by an earlier registration.
#include <QCheckBox>

#include "document/CTarvelDoc.h"
#include "formats/file_names.h"
#include "platform/qt/UserDialogs.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/engine/co_registration.h"
#include "registration3d/engine/common_matrix.h"

namespace {

// The null test comes first because the others read the descriptor. The name must be longer than
// three characters, the same limit that decides below whether a channel is in use.
bool Ready(const ImgDscpGlobal* d, const std::string& first, int count) {
    return d != nullptr && first.size() > 3 && d->width > 3 && d->height > 0 && d->NrSlice > 0 &&
           count > 0;
}

}  // namespace

// Returns 0 if a dataset is incomplete, the preview size is below 1 or a record cannot be
// prepared. Finding no earlier registration is not a failure: the result is then 1 and the pose
// stays as it was.
int C3DRegDlg::SetupCommonMatrix(int useTarget) {
    if (!Ready(pTargetDscp.get(), strTargetName[0], TargetCount()) ||
        !Ready(pReferenceDscp.get(), strReferenceName[0], ReferenceCount()))
        return 0;
    if (doc_ != nullptr) {
        iStrategy = doc_->iRegStrategy3D;
        iPreviewDim = doc_->iRegPreviewDim;
        fShiftStep = doc_->fShiftStep;
        fRotationStep = doc_->fRotationStep;
        fScalingStep = doc_->fScalingStep;
        nMaxIteration = doc_->iMaxPseudo3DIter;
        iFusionScheme = doc_->iBlendMode;
    }
    if (iPreviewDim < 1) return 0;
    // Done before the matrix is built, so that the matrix and the previews are derived from the
    // same pixel sizes.
    SnapReferencePixelSizes(*pTargetDscp, *pReferenceDscp);
    // The side chosen here defines the matrix and the other is fitted to it; useTarget is the
    // check box for the target's resolution.
    const ImgDscpGlobal& defining = useTarget ? *pTargetDscp : *pReferenceDscp;
    const ImgDscpGlobal& other = useTarget ? *pReferenceDscp : *pTargetDscp;
    if (!pCommonPixel) pCommonPixel = std::make_unique<ImgDscpGlobal>();
    *pCommonPixel = BuildCommonMatrix(defining, other);
    // The previews are sized against the free memory with the channels of both sides counted,
    // since they are held at the same time.
    const double bytes = ChannelBytes(ReferenceCount(), pReferenceDscp->bytesPerPixel) +
                         ChannelBytes(TargetCount(), pTargetDscp->bytesPerPixel);
    const PreviewSize size =
        ReducePreviews(*pCommonPixel, bytes, iPreviewDim, double(availableMemory()));
    for (int side = 0; side < 2; ++side) {
        ImgDscpGlobal* dscp = side == 0 ? pTargetDscp.get() : pReferenceDscp.get();
        const std::string* names = side == 0 ? strTargetName : strReferenceName;
        for (int k = 0; k < 8; ++k) {
            // Unused channels are skipped. A record that exists from an earlier load is used
            // again, and a single one that cannot be prepared ends the setup.
            if (names[k].size() <= 3) continue;
            std::unique_ptr<Img3DRecord>& slot = pImg3D[side * 8 + k];
            if (!slot) slot = std::make_unique<Img3DRecord>();
            if (!PreparePreviewRecord(*slot, dscp, *pCommonPixel, size)) return 0;
        }
    }

    // The log lies with the target series and is searched for an entry with this reference's first
    // name.
    const std::string log = SeriesLogPath(strTargetName[0], nTargetDigits);
    RigidTransParams logged;
    int loggedX = 0, loggedY = 0;
    if (!ReadCoRegistration(logged, loggedX, loggedY, log, strReferenceName[0].c_str(), nullptr, 4))
        return 1;
    std::string text =
        "Previous registration found in the log file of target volume, \nbut the flip option does "
        "not match current setting!";
    // Compared as true or false, so that two different non-zero values count as the same flip.
    const bool differX = (loggedX != 0) != (bFlipX != 0), differY = (loggedY != 0) != (bFlipY != 0);
    if (differX)
        text += loggedX ? "\n  Target image was previously flipped in X. "
                        : "\n  Target image was previously not flipped in X. ";
    if (differY)
        text += loggedY ? "\n  Target image was previously flipped in Y. "
                        : "\n  Target image was previously not flipped in Y. ";
    if (differX || differY) {
        text += "\nModify the current flip option?";
        // Shifts and angles found for another flip do not fit the present one, so a refusal keeps
        // the current pose. On consent the flags change here, before LoadPreviews reads them, and
        // the target is then loaded with the flip the pose belongs to.
        if (MessageBox(this, QString::fromStdString(text), QStringLiteral("Attention!"), MB_YESNO) != IDYES)
            return 1;
        bFlipX = loggedX != 0;
        bFlipY = loggedY != 0;
        WriteControls();
    }
    // The log's shifts are converted with the pixel sizes of the matrix just built, so this cannot
    // come earlier.
    pose = ShiftsToPixels(logged, *pCommonPixel);
    return 1;
}
