// "Save ...": the registered pair written as new series into the output folder, at the loaded
// resolution from the previews in memory, or resliced from the datasets on disk.
#include <QLineEdit>
#include <cmath>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/ProgressWindowRelay.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/UserDialogs.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/CSaveCoRegVolume.h"
#include "registration3d/reg3d_save_plan.h"
#include "registration3d/engine/reg_save_loaded.h"
#include "registration3d/engine/reg_save_names.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Gives 2 for outputKind 2 and 1 for the other kinds. A null record counts as 1 byte, so the
// caller need not test the slot first.
int Bytes(const Img3DRecord* record) {
    return record != nullptr && record->outputKind == 2 ? 2 : 1;
}

// The slice grid from the VOI boxes of the transaxial and coronal windows.
bool VoiFromView(DocumentView* view, RegVoiRegion& voi) {
    // On a missing view or window the function returns false before writing to voi, and
    // PlanSaveGrid then falls back to the whole volume.
    if (view == nullptr) return false;
    const ImageWindowModel* tra = view->ImageWindow(ImageWindowId::Transaxial);
    const ImageWindowModel* cor = view->ImageWindow(ImageWindowId::Coronal);
    if (tra == nullptr || cor == nullptr) return false;
    voi.imageWidth = tra->roi.szImage.cx;
    voi.imageHeight = tra->roi.szImage.cy;
    voi.left = tra->roi.rcBound.left;
    voi.top = tra->roi.rcBound.top;
    voi.right = tra->roi.rcBound.right;
    voi.bottom = tra->roi.rcBound.bottom;
    // The coronal image has the slices along its vertical axis, so its height is the slice count
    // and the top and bottom of its box bound the slice range. The transaxial box above gives the
    // in-plane limits.
    voi.imageDepth = cor->roi.szImage.cy;
    voi.coronalTop = cor->roi.rcBound.top;
    voi.coronalBottom = cor->roi.rcBound.bottom;
    return true;
}

// The document and the panel busy for the whole run, also when it fails.
struct SaveBusy {
    C3DRegDlg& panel;
    // Build this after the dialogs have been answered and keep it in scope until the save returns.
    // The stop flag is cleared here because the save routines read a non-zero value as a user
    // stop, and one left from earlier would make a good run end as cancelled.
    explicit SaveBusy(C3DRegDlg& p) : panel(p) {
        if (panel.Document() != nullptr) panel.Document()->SetBusy(10);
        panel.EnableControls(1);
        panel.iStopFlag.exchange(0);
    }
    // Runs on each way out of the save, exceptions included. It clears the stop flag, so the save
    // routines must read the flag for their final status before they return.
    ~SaveBusy() {
        panel.EnableControls(0);
        panel.iStopFlag.exchange(0);
        if (panel.Document() != nullptr) panel.Document()->SetBusy(0);
    }
};

}  // namespace

RegLogTransform C3DRegDlg::SaveTransformText() const {
    RegLogTransform t;
    const float unit[3] = {pCommonPixel->pixelSizeX, pCommonPixel->pixelSizeY,
                           pCommonPixel->pixelSizeZ};
    for (int a = 0; a < 3; ++a) {
        t.shift[a] = pose.shift[a] * unit[a] * 1000.0f;
        t.angle[a] = pose.angle[a];
    }
    return t;
}

// Fills the plan except for the VOI and the grid, which PlanSaveGrid adds. Returns false when the
// dialog is cancelled or the folder cannot be prepared; the caller then stops before a file is
// touched. Both descriptors and slots 0 and 8 must exist, as they are read without a test.
bool C3DRegDlg::AskSaveOptions(RegSavePlan& plan) {
    const Img3DRecord* t0 = pImg3D[0].get();
    const Img3DRecord* r0 = pImg3D[8].get();
    const float tData[3] = {pTargetDscp->pixelSizeX, pTargetDscp->pixelSizeY,
                            pTargetDscp->pixelSizeZ};
    const float rData[3] = {pReferenceDscp->pixelSizeX, pReferenceDscp->pixelSizeY,
                            pReferenceDscp->pixelSizeZ};
    // The loaded previews can have larger pixels than the datasets on disk. The downsized result
    // made from these sizes later decides whether the original resolution path can be taken.
    const float tLoaded[3] = {t0->pixelSizeX, t0->pixelSizeY, t0->pixelSizeZ};
    const float rLoaded[3] = {r0->pixelSizeX, r0->pixelSizeY, r0->pixelSizeZ};
    plan.samePixelSize = SamePixelSizes(tData, rData);
    plan.downsized = IsDownsized(tLoaded, tData, rLoaded, rData);
    // A difference needs exactly one target and one reference channel, which is why the later code
    // takes just slots 0 and 8 for it.
    plan.combinedAllowed = TargetCount() == 1 && ReferenceCount() == 1;

    CSaveCoRegVolume dialog(this);
    dialog.bSamePixelSize = plan.samePixelSize;
    dialog.bDownsized = plan.downsized;
    dialog.bBoth16Bit = Bytes(t0) == 2 && Bytes(r0) == 2;
    dialog.iRegion = saveOptions.region;
    dialog.iResolution = saveOptions.resolution;
    dialog.iRange = saveOptions.dataRange;
    dialog.iFormat = saveOptions.fileFormat;
    dialog.iCombined = saveOptions.combined;
    dialog.bSaveReference = saveOptions.saveReference;
    dialog.bCombinedAllowed = plan.combinedAllowed;
    // Unlike the other choices, the target tick is not kept in saveOptions; it starts set each
    // time the dialog is made.
    dialog.bSaveTarget = 1;
    dialog.strFolder = DefaultRegSaveFolder(strSaveFolder, strTargetName[0]);
    // Goes round again just for a path that is too long. The same dialog object is shown again, so
    // the user's entries are still there.
    for (;;) {
        const int result = dialog.DoModal();
        RegSaveOptions chosen;
        chosen.region = dialog.iRegion;
        chosen.resolution = dialog.iResolution;
        chosen.dataRange = dialog.iRange;
        chosen.fileFormat = dialog.iFormat;
        chosen.combined = dialog.iCombined;
        chosen.saveReference = dialog.bSaveReference;
        // The choices and the folder are taken over before the result is tested, so a cancelled
        // dialog also passes through here.
        AdoptSaveChoices(saveOptions, chosen, plan.combinedAllowed, plan.samePixelSize,
                         plan.downsized);
        strSaveFolder = dialog.strFolder;
        if (result != IDOK) return false;
        // A typed folder gets its final '/' and is made when missing.
        std::string failure;
        if (!PrepareRegSaveFolder(strSaveFolder, failure)) {
            MessageBox(this, Q(failure), QStringLiteral("Attention!"), MB_OK);
            return false;
        }
        dialog.strFolder = strSaveFolder;
        plan.options = chosen;
        // Cleared when there are several channels, because the later steps test options.combined
        // alone to decide whether a difference is made.
        plan.options.combined = plan.combinedAllowed ? chosen.combined : 0;
        plan.saveTarget = dialog.bSaveTarget != 0;
        plan.folder = strSaveFolder;
        // Names are built for all eight slots whatever the channel count; the users of these
        // arrays stop at TargetCount() or ReferenceCount().
        for (int k = 0; k < 8; ++k) {
            plan.targetSeries[k] =
                RegSeriesName(plan.folder, strTargetName[k], nTargetDigits, kRegTargetSuffix);
            plan.referenceSeries[k] = RegSeriesName(plan.folder, strReferenceName[k],
                                                    nReferenceDigits, kRegReferenceSuffix);
        }
        // The difference borrows the name and digit count of the first target channel, and its own
        // suffix keeps it apart from the target series.
        plan.differenceSeries =
            RegSeriesName(plan.folder, strTargetName[0], nTargetDigits, kRegDifferenceSuffix);
        // The three names are tested whichever outputs are ticked, so a long reference name asks
        // for a shorter folder even when just the target is saved.
        if (!RegSeriesPathTooLong(plan.targetSeries[0], nTargetDigits) &&
            !RegSeriesPathTooLong(plan.referenceSeries[0], nReferenceDigits) &&
            !RegSeriesPathTooLong(plan.differenceSeries, nTargetDigits))
            break;
        MessageBox(this,
                   QStringLiteral("The output file path would be too long (>260). \nPlease select "
                                  "a shorter file path."),
                   QStringLiteral("Attention!"), MB_OK);
    }
    if (doc_ != nullptr) {
        // The document keeps its options as a plain array, so they are unpacked, updated and
        // packed again. This comes after the loop, so a cancelled dialog or a refused folder
        // leaves the document's copy alone.
        RegSaveOptions remembered = RegSaveOptions::FromArray(doc_->iRegSaveOption);
        AdoptSaveChoices(remembered, plan.options, plan.combinedAllowed, plan.samePixelSize,
                         plan.downsized);
        remembered.ToArray(doc_->iRegSaveOption);
    }
    // The extensions depend on the grey depth of each side and on the final options, so they are
    // worked out once the loop has settled both. The one for the difference needs both sides.
    plan.targetExt = RegWrittenExtension(Bytes(t0), plan.options);
    plan.referenceExt = RegWrittenExtension(Bytes(r0), plan.options);
    plan.differenceExt =
        RegDifferenceExtension(RegSeriesExtension(Bytes(t0), plan.options),
                               RegSeriesExtension(Bytes(r0), plan.options), plan.options);
    return true;
}

// Lists the series this run is to write, looks for them on disk and deletes them after one
// question. Returns true when none exist or after the deletion, and false when the user declines,
// which ends the save with the old files intact.
bool C3DRegDlg::ReplaceOlderSeries(const RegSavePlan& plan) {
    std::vector<RegSeriesOnDisk> planned;
    if (plan.saveTarget)
        for (int k = 0; k < TargetCount() && k < 8; ++k)
            planned.push_back({plan.targetSeries[k], nTargetDigits, plan.targetExt});
    if (plan.options.saveReference && plan.combinedAllowed)
        for (int k = 0; k < ReferenceCount() && k < 8; ++k)
            planned.push_back({plan.referenceSeries[k], nReferenceDigits, plan.referenceExt});
    if (plan.options.combined)
        planned.push_back({plan.differenceSeries, nTargetDigits, plan.differenceExt});
    // Nothing is deleted unless the person agrees to lose what the series hold now.
    const std::vector<RegSeriesOnDisk> existing = ExistingRegSeries(planned);
    if (existing.empty()) return true;
    if (MessageBox(this, Q(StaleSeriesQuestion(existing)), QStringLiteral("Attention!"),
                   MB_OKCANCEL) != IDOK)
        return false;
    // Old files go before the new ones are written, since a shorter series would overwrite just
    // part of a longer one: 300 new slices over 500 old ones would leave 200 stale slices under
    // the same name.
    for (const RegSeriesOnDisk& s : existing)
        doc_->DeleteDatasetFiles(s.series.c_str(), s.extension.c_str(), 1, 1, -1, -1,
                                 uint8_t(s.digits));
    return true;
}

void C3DRegDlg::PlanSaveGrid(RegSavePlan& plan) {
    const Img3DRecord* t0 = pImg3D[0].get();
    // The window boxes are read just for region 1. If they cannot be had, plan.voi is false and
    // the whole loaded volume is saved, and the log words follow the same flag.
    plan.voi = plan.options.region == 1 && VoiFromView(View(), plan.voiRegion);
    if (!plan.voi) {
        plan.grid = WholeVolumeGrid(t0->width, t0->height, t0->depth);
        return;
    }
    RegPose turn;
    turn.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
    const float common[3] = {pCommonPixel->pixelSizeX, pCommonPixel->pixelSizeY,
                             pCommonPixel->pixelSizeZ};
    const float loaded[3] = {t0->pixelSizeX, t0->pixelSizeY, t0->pixelSizeZ};
    int shift[3] = {};
    // The pose shift is in common grid pixels while the VOI is in loaded ones. The grid takes
    // whole pixels here; SaveAtLoadedResolution converts the same shift again and keeps its
    // fraction.
    ShiftInLoadedPixels(pose.shift, common, loaded, shift);
    plan.grid = VoiGrid(plan.voiRegion, turn, shift);
}

// Entry point of the save. It makes sure the normal views are shown, then runs the dialog, the
// removal of older series, the grid planning and one of the two writers, in that order. Each user
// refusal returns before SaveBusy is made.
void C3DRegDlg::SaveRegisteredVolumes() {
    SetStatus("");
    while (iViewOption != 0) {
        if (MessageBox(
                this,
                QStringLiteral("The current view type is not the normal 3D orthognal views.  "
                               "\nSave function is not provided for this type of viewing."
                               "\nHowever, you can save it as screen images using Actions->Save "
                               "...-> Screen display ... "
                               "\nOr,you can change now to the normal view and enable save "
                               "function. \nSwitch to normal view now?"),
                QStringLiteral("Attention"), MB_OKCANCEL) != IDOK)
            return;
        bTargetViewsStale = bReferenceViewsStale = 1;
        // Set before RetrieveViews so the views are fetched for the normal mode; the loop
        // condition then tests the option once more.
        iViewOption = 0;
        if (bLoaded) {
            std::string message;
            RetrieveViews(message, nullptr, nullptr, nullptr, 1);
        }
    }
    // The helpers below dereference these pointers without tests of their own, so a new one they
    // rely on belongs in this condition.
    if (!bLoaded || TargetCount() < 1 || ReferenceCount() < 1 || doc_ == nullptr ||
        View() == nullptr || !pImg3D[0] || !pImg3D[8] || !pTargetDscp || !pReferenceDscp ||
        !pCommonPixel)
        return;
    RegSavePlan plan;
    if (!AskSaveOptions(plan) || !ReplaceOlderSeries(plan)) return;
    PlanSaveGrid(plan);
    SaveBusy busy(*this);
    // Without downsizing the previews already have the dataset's pixel size, so a request for the
    // original resolution is then served from memory.
    if (plan.options.resolution == 1 && plan.downsized)
        SaveAtOriginalResolution(plan);
    else
        SaveAtLoadedResolution(plan);
}

// Gathers the whole run into one job, lets SaveRegisteredLoaded do the work behind a progress
// window, and turns its result into the status text.
void C3DRegDlg::SaveAtLoadedResolution(const RegSavePlan& plan) {
    const Img3DRecord* t0 = pImg3D[0].get();
    const Img3DRecord* r0 = pImg3D[8].get();
    const bool originalRange = plan.options.dataRange == 1;
    RegLoadedSaveJob job;
    job.originalRange = originalRange;
    job.difference = plan.options.combined != 0;
    // The difference needs the reference voxels even when the reference series is not wanted;
    // s.save below decides separately whether that series is written.
    job.referencePass = plan.options.saveReference != 0 || job.difference;
    const RegLogWords words{plan.voi, originalRange, false};
    const RegLogTransform transform = SaveTransformText();
    for (int side = 0; side < 2; ++side) {
        RegLoadedSide& s = side == 0 ? job.target : job.reference;
        s.count = std::min(side == 0 ? TargetCount() : ReferenceCount(), 8);
        s.digits = side == 0 ? nTargetDigits : nReferenceDigits;
        s.extension = RegSeriesExtension(Bytes(side == 0 ? t0 : r0), plan.options);
        s.save = side == 0 ? plan.saveTarget : plan.options.saveReference != 0;
        s.description = side == 0 ? TargetConversionDescription(words, bFlipX, bFlipY, transform)
                                  : ReferenceConversionDescription(words);
        for (int k = 0; k < s.count; ++k) {
            // Targets sit in slots 0 to 7 and references in 8 to 15. The job borrows raw pointers,
            // so the slots must keep their volumes until SaveRegisteredLoaded returns.
            s.volumes[k] = pImg3D[side * 8 + k].get();
            s.series[k] = side == 0 ? plan.targetSeries[k] : plan.referenceSeries[k];
            s.datasetFiles[k] = side == 0 ? strTargetName[k] : strReferenceName[k];
        }
    }
    job.differenceSeries = plan.differenceSeries;
    job.differenceExtension = plan.differenceExt;
    job.differenceDescription = DifferenceConversionDescription(words, bFlipX, bFlipY, transform);
    job.differenceLimits.originalRange = originalRange;
    job.differenceLimits.targetMin = pTargetDscp->rangeMin;
    job.differenceLimits.targetMax = pTargetDscp->rangeMax;
    job.differenceLimits.referenceMin = pReferenceDscp->rangeMin;
    job.differenceLimits.referenceMax = pReferenceDscp->rangeMax;
    job.differenceLimits.differenceBytes = RegOutputBytes(plan.differenceExt);
    job.targetHu = {t0->huSlope, t0->huIntercept};
    job.referenceHu = {r0->huSlope, r0->huIntercept};
    job.grid = plan.grid;
    job.voi = plan.voi;
    job.numbering = PlanRegNumbering(pCommonPixel->zOrigin, t0->pixelSizeX, plan.voi, plan.grid.z0);
    // A copy, so that the clean-up of the angles does not alter the pose of the panel.
    RigidTransParams turned = pose;
    // An angle within 0.0001 of a full turn becomes exactly 0, so the rotation is not built from a
    // value a hair off 360. 359.99 stays as it is.
    for (float& a : turned.angle)
        if (std::fabs(a - 360.0f) < 0.0001f) a = 0;
    job.rotation.SetEulerAngles(turned.angle[0], turned.angle[1], turned.angle[2]);
    const float common[3] = {pCommonPixel->pixelSizeX, pCommonPixel->pixelSizeY,
                             pCommonPixel->pixelSizeZ};
    const float loaded[3] = {t0->pixelSizeX, t0->pixelSizeY, t0->pixelSizeZ};
    // Common grid pixels to loaded pixels by way of millimetres: a shift of 10 with a common size
    // of 0.05 and a loaded size of 0.1 becomes 5.
    job.shift = vec3(pose.shift[0] * common[0] / loaded[0], pose.shift[1] * common[1] / loaded[1],
                     pose.shift[2] * common[2] / loaded[2]);
    job.pixelUm[0] = r0->pixelSizeX * 1000.0f;
    job.pixelUm[1] = r0->pixelSizeY * 1000.0f;
    // Taken once before the run, so the job carries a single time however long the writing lasts.
    job.stamp = RegLogStamp::Now();

    const std::string title =
        RegSaveProgressTitle(job.target.save, job.reference.save, job.difference);
    CSimProgDlg window;
    window.Create(CSimProgDlg::IDD, frame_ != nullptr ? frame_->OwnerWindow() : nullptr);
    if (frame_ != nullptr) window.AttachTaskbar(frame_->Taskbar(), true);
    window.PlaceWindow(0);
    window.show();
    window.textEdit->setText(Q(FormatC("%s %d%% done. ", title.c_str(), 0)));
    window.SetPos(0);
    // The relay works on the window, so it is declared after it and destroyed before it.
    ProgressWindowRelay relay(window);
    const RegLoadedSaveResult result = SaveRegisteredLoaded(job, relay);
    if (result.stopped) iStopFlag.exchange(2);
    if (!result.aborted) {
        // An aborted run skips this. The length test drops empty names and those no longer than a
        // dot and three letters, and the file must really be on disk.
        const std::pair<const std::string*, int> last[] = {
            {&result.lastTarget, nTargetDigits},
            {&result.lastReference, nReferenceDigits},
            {&result.lastDifference, nTargetDigits}};
        for (const auto& [file, digits] : last)
            if (file->size() > 4 && FileExists(*file)) doc_->CreateSprFile(*file, nullptr, digits);
    }
    window.close();
    // A stop takes priority over errors, so a cancelled run shows no failure box.
    if (iStopFlag.load() != 0) {
        SetStatus("User cancel. ");
    } else if (result.errors == 0) {
        SetStatus(title + " done.");
    } else {
        SetStatus(title + " failed.");
        MessageBox(this, Q(title + " failed. \n " + result.errorText), QStringLiteral("Attention!"),
                   MB_OK);
    }
}
