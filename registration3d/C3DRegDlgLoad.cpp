// "Load": every channel of both sides read into previews on the common matrix, the display
// range for registration, the document turned into 3D registration mode with the target as its
// dataset, the default VOI and the first views.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/UserDialogs.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/engine/reg3d_load_rules.h"
#include "registration3d/engine/reg3d_panel_rules.h"
#include "registration3d/engine/reg3d_volumes.h"

namespace {

bool AlmostEqualPixels(float a, float b) { return std::fabs(a - b) < 0.001f * std::min(a, b); }

// The first file's name without its extension and sequence digits.
std::string NameWithoutDigits(const std::string& path, int digits) {
    // The 4 covers a dot and a three-letter extension. "head001.img" with 3 digits gives a cut of
    // 7 and leaves "head". A path no longer than the cut comes back whole, which keeps the
    // subtraction from wrapping below zero.
    const size_t cut = size_t(digits) + 4;
    return path.size() > cut ? path.substr(0, path.size() - cut) : path;
}

}  // namespace

// Runs the load between a fixed opening and a fixed closing: busy code, controls and stop flag are
// set here and put back at the end, whatever the result. The work itself is in SetupRegistration,
// which reports failures as text; this method turns that text into a status line or a message box.
void C3DRegDlg::OnLoad() {
    SetStatus("");
    if (doc_ != nullptr) doc_->SetBusy(10);
    EnableControls(1);
    iStopFlag.exchange(0);
    SetStatus("Loading target and reference image volumes ... ");
    ReadControls();
    for (QWidget* w : {static_cast<QWidget*>(loadButton), static_cast<QWidget*>(flipX),
                       static_cast<QWidget*>(flipY), static_cast<QWidget*>(useTargetResolution)})
        w->setEnabled(false);

    // A lambda, so that its early returns leave only the loading step and the closing part of
    // OnLoad still runs.
    auto loadPair = [this] {
        if (TargetCount() == 0 || ReferenceCount() == 0) {
            MessageBox(this,
                       QStringLiteral("Both target and reference datasets should have been "
                                      "pre-loaded. \nPlease double-click to select datasets. "),
                       QStringLiteral("Attention!"), MB_OK);
            return;
        }
        // Compared only after both counts are known to be non-zero, so the first names are filled
        // in. The same dataset on both sides is allowed once the person confirms it.
        if (SameDataset(strTargetName[0], nTargetDigits, strReferenceName[0], nReferenceDigits) &&
            MessageBox(this,
                       QStringLiteral("Target dataset and reference dataset seem to be identical. "
                                      "\nContinue anyway? "),
                       QStringLiteral("Attention!"), MB_YESNO) != IDYES)
            return;
        std::string reasons;
        if (SetupRegistration(reasons)) {
            voiCombo->setEnabled(true);
            WriteControls();
            // Slots 0 to 7 of pImg3D hold the target's channels and 8 to 15 the reference's, so 0
            // and 8 are the first channel of each side. Their upper data level was settled by
            // NarrowToDataLevel during the setup; a value below full scale on either side selects
            // the longer status text.
            const Img3DRecord* t = pImg3D[0].get();
            const Img3DRecord* r = pImg3D[8].get();
            const bool narrowed = (t && t->dataHigh < FullScale(t->outputKind)) ||
                                  (r && r->dataHigh < FullScale(r->outputKind));
            SetStatus(narrowed ? "Volumes loaded. Attention: data range(intensity) adjusted for "
                                 "registration."
                               : "Volumes loaded. Ready for registration.");
            return;
        }
        // After a failure the choice of the target's resolution is offered again unless the pixel
        // widths agree, when it would make little difference. A missing descriptor counts as
        // different.
        const bool samePixels =
            TargetCount() > 0 && ReferenceCount() > 0 && pTargetDscp && pReferenceDscp &&
            AlmostEqualPixels(pTargetDscp->pixelSizeX, pReferenceDscp->pixelSizeX);
        useTargetResolution->setEnabled(!samePixels);
        // A cancel is recognised by this word in the collected text. The messages that report a
        // stop must keep it, or a cancel would be shown as a failed load in a message box.
        if (reasons.find("interruption") != std::string::npos) {
            SetStatus("User cancel.");
            return;
        }
        MessageBox(this,
                   QString::fromStdString(
                       FormatC("Failed load images to main display: \n%s", reasons.c_str())),
                   QStringLiteral("Attention!"), MB_OK);
        SetStatus("! Failed loading.");
    };
    loadPair();

    EnableControls(0);
    if (!bLoaded) {
        // A pair that did not load may be loaded again, with other flips if need be.
        const bool both = TargetCount() > 0 && ReferenceCount() > 0;
        for (QWidget* w : {static_cast<QWidget*>(loadButton), static_cast<QWidget*>(flipX),
                           static_cast<QWidget*>(flipY)})
            w->setEnabled(both);
    }
    // Cleared a second time so that a stop raised during this load does not end the next operation
    // at its start.
    iStopFlag.exchange(0);
    if (doc_ != nullptr) doc_->SetBusy(0);
    if (frame_ != nullptr)
        frame_->SetFrameTitle(bLoaded ? "Tarvel - " +
                                            RegistrationTitle(strTargetName[0], nTargetDigits,
                                                              strReferenceName[0], nReferenceDigits)
                                      : std::string("Tarvel - 3D registration"));
}

// Fills the records that SetupCommonMatrix prepared, target side first, and stops at the first
// channel that fails, adding its name and reason to the message. The result is 1 only if no
// channel failed and both sides have something loaded.
int C3DRegDlg::LoadPreviews(std::string& message) {
    bool failed = false;
    for (int side = 0; side < 2 && !failed; ++side) {
        const ImgDscpGlobal* dscp = side == 0 ? pTargetDscp.get() : pReferenceDscp.get();
        BITMAPINFOHEADER header = side == 0 ? hdrTarget : hdrReference;
        if (dscp != nullptr) {
            // Pixels per metre from a size in millimetres, rounded to the nearest integer: 0.5 mm
            // gives 2000, 0.3 mm gives 3333. `header` is a copy, so the headers kept in the panel
            // do not change.
            header.biXPelsPerMeter = int32_t(1000.0f / dscp->pixelSizeX + 0.5f);
            header.biYPelsPerMeter = int32_t(1000.0f / dscp->pixelSizeY + 0.5f);
        }
        const DatasetInfo& ds = side == 0 ? dsInfoTarget : dsInfoReference;
        const std::string* names = Names(side);
        // Bit 1 flips in X and bit 2 in Y, so both together give 3. The flip applies to the target
        // alone; the reference is loaded as it is and gets 0.
        const int flip = side == 0 ? (bFlipX ? 1 : 0) + (bFlipY ? 2 : 0) : 0;
        int loaded = 0;
        for (int k = 0; k < 8; ++k) {
            Img3DRecord* record = pImg3D[side * 8 + k].get();
            // A channel without a record or a buffer is unused and is passed over without counting
            // as a failure.
            if (record == nullptr || record->memoryOutput == nullptr) continue;
            std::string reason;
            if (!CTarvelDoc::LoadFromDisk(doc_, names[k], ds, *record, reason, 0, 1, flip, &header,
                                          wColorToGray, 0)) {
                message +=
                    FormatC("\n   Failed to load for preview for %s: \n  Possible reason: %s ",
                            names[k].c_str(), reason.c_str());
                failed = true;
                break;
            }
            ++loaded;
        }
        // Adding 100 marks a side as having a channel in memory while the remainder keeps the
        // number of channels: 3 becomes 103, and loading again leaves it at 103. Tests for a
        // loaded side elsewhere compare the raw count with 100.
        if (loaded > 0) Count(side) = Count(side) % 100 + 100;
    }
    bLoaded = nTargetChannels > 100 && nReferenceChannels > 100 ? 1 : 0;
    return !failed && bLoaded ? 1 : 0;
}

// Prepares everything in an order that matters: the matrix and empty records, the cleared
// document, the voxels, then the sizes, windows and VOI that depend on them, and last the first
// views. It returns 0 as soon as a step fails; otherwise the result is that of RetrieveViews.
int C3DRegDlg::SetupRegistration(std::string& message) {
    DocumentView* view = View();
    if (frame_ == nullptr || doc_ == nullptr || view == nullptr) {
        message += "Not ready: null pointer.\n";
        return 0;
    }
    // Comes before the loading because it creates the records to be filled, may change the flip
    // flags that LoadPreviews reads, and refreshes the steps and ranges taken from the document.
    if (!SetupCommonMatrix(bUseTargetResolution)) {
        message += "Failed to configure a common matrix.\n";
        return 0;
    }
    doc_->ClearDocument(1, 1, 0);
    doc_->iViewMode = 5;
    doc_->bShowCoronal = doc_->bShowSagittal = 1;
    view->ApplyDisplayOptions();
    ImageWindowModel* tra = view->ImageWindow(ImageWindowId::Transaxial);
    ImageWindowModel* cor = view->ImageWindow(ImageWindowId::Coronal);
    ImageWindowModel* sag = view->ImageWindow(ImageWindowId::Sagittal);
    ImageWindowModel* fourth = view->ImageWindow(ImageWindowId::TwoD);
    // fRotationStep was brought up to date from the document by SetupCommonMatrix, so this must
    // stay after that call.
    for (ImageWindowModel* w : {tra, cor, sag})
        if (w != nullptr) w->fMaxRotationStep = fRotationStep;

    if (!LoadPreviews(message)) {
        message += "Failed to load for preview.\n";
        return 0;
    }
    // Covers all sixteen slots; those of unused channels are empty and are skipped.
    for (int slot = 0; slot < 16; ++slot)
        if (Img3DRecord* r = pImg3D[slot].get()) NarrowToDataLevel(*r);

    // Both records exist at this point: SetupCommonMatrix refuses a first name of three characters
    // or fewer and creates a record for each longer name.
    const Img3DRecord& ref = *pImg3D[8];
    const Img3DRecord& tar = *pImg3D[0];
    matrixSize[0] = ref.width;
    matrixSize[1] = ref.height;
    matrixSize[2] = ref.depth;
    if (!AllocatePlaneBuffers(1)) return 0;

    // The document describes the target, while the plane buffers above take their size from the
    // reference.
    doc_->nVolWidth = tar.width;
    doc_->nVolHeight = tar.height;
    doc_->nVolSlicesTotal = tar.depth;
    doc_->fPixelSizeX = tar.pixelSizeX;
    doc_->fPixelSizeY = tar.pixelSizeY;
    doc_->fPixelSizeZ = tar.pixelSizeZ;
    doc_->iResizeX = doc_->iResizeY = doc_->iResizeZ = 1;
    doc_->strFilePath = strTargetName[0];
    doc_->acqInfo = acqTarget;
    doc_->recInfo = recTarget;
    doc_->nIndexLength = uint8_t(nTargetDigits);
    if (strTargetName[0].size() > 4 && doc_->iViewMode >= 1 && doc_->iViewMode <= 7)
        doc_->AddRecentFile(strTargetName[0], nTargetDigits);

    const int types[4] = {0, 1, 2, 4};
    // The order transaxial, coronal, sagittal is relied on again below, where `planes` is indexed
    // with the same k. The fourth window gets a type and annotation but no reset and no VOI.
    ImageWindowModel* windows[4] = {tra, cor, sag, fourth};
    for (int k = 0; k < 4; ++k) {
        if (windows[k] == nullptr) continue;
        if (k < 3) windows[k]->Reset(false, false);
        windows[k]->iViewType = types[k];
        windows[k]->SetAnnotation(&doc_->annotSettings);
    }
    iShownImage = 2;
    iShownChannel = 0;

    std::string referenceName;
    if (acqTarget.rotationRange > 160.0f) {
        referenceName = NameWithoutDigits(strReferenceName[0], nReferenceDigits);
        // Micrometres from pixels per metre: 2000 gives 500. The test keeps a header without a
        // resolution from causing a division by zero.
        if (hdrTarget.biXPelsPerMeter > 0)
            acqTarget.scaledImagePixelSize = 1000000.0f / float(hdrTarget.biXPelsPerMeter);
    }
    if (acqReference.rotationRange > 160.0f && hdrReference.biXPelsPerMeter > 0)
        acqReference.scaledImagePixelSize = 1000000.0f / float(hdrReference.biXPelsPerMeter);
    // Slices, width and height, the reference first. The height of a bitmap header is negative for
    // rows stored from the top down, hence the absolute value.
    const std::string sizeText[2] = {
        FormatC("%dx%dx%d", dsInfoReference.iTotalSeq, int(hdrReference.biWidth),
                std::abs(int(hdrReference.biHeight))),
        FormatC("%dx%dx%d", dsInfoTarget.iTotalSeq, int(hdrTarget.biWidth),
                std::abs(int(hdrTarget.biHeight)))};
    FillDisplaySelection(lastShown, iShownImage, iShownChannel, PoseCaption(pose, bLoaded != 0),
                         referenceName, sizeText[0], sizeText[1]);
    doc_->PrepareAnnotation(0, 1);

    // The default VOI: the reference's planes inset by a tenth on every side, each a hollow
    // rectangle (the windows' reset left an empty free region, which draws nothing).
    const SIZE planes[3] = {
        {ref.width, ref.height}, {ref.width, ref.depth}, {ref.depth, ref.height}};
    for (int k = 0; k < 3; ++k) {
        if (windows[k] == nullptr) continue;
        const int ix = DefaultVoiInset(planes[k].cx), iy = DefaultVoiInset(planes[k].cy);
        // The same inset is taken from opposite edges, which keeps the box centred. In the
        // sagittal plane depth runs horizontally and height vertically.
        const RECT box{ix, iy, planes[k].cx - ix, planes[k].cy - iy};
        windows[k]->roi.nShape = 1;
        windows[k]->roi.SetState(bVoiHidden ? -1 : 1, bVoiHidden ? 0 : 1, &box, &planes[k]);
    }
    // One target and one reference channel make the two-dimensional key possible.
    bColorScale2D = TargetCount() == 1 && ReferenceCount() == 1 ? 1 : 0;

    int retrieved = 0;
    try {
        const int centre[3] = {tar.width / 2, tar.height / 2, tar.depth / 2};
        // Both sides are marked because nothing has been drawn from the new volumes yet. Later
        // changes of the pose mark the target alone, since the reference does not move.
        bTargetViewsStale = bReferenceViewsStale = 1;
        // regPose is derived from the angles and is handed to RetrieveViews, so it has to be set
        // before that call.
        regPose.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
        std::string retrieval;
        retrieved = RetrieveViews(retrieval, centre, &regPose, nullptr, 0);
        message += retrieval;
        doc_->bFitToScreen = 1;
        doc_->iZoomPercent = 100;
        view->LayoutWindows(1);
        UpdateViews(4, -1, 1, 1, 1);
        UpdateControls(4, -1, nullptr);
    } catch (const std::exception&) {
        return 0;
    }
    view->ShowRoiStatus(0);
    UpdateListLabels(iShownImage, iShownChannel, 0, 0, 1);
    return retrieved;
}
