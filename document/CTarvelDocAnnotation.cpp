/*
 * Fills the annotation settings with what the current view can show, and moves them between the
 * document and an annotation file. PrepareAnnotation is the entry: it formats the bar labels,
 * decides whether there is anything to annotate, and hands over by view mode to one of three
 * helpers. The helpers work on the shared annotSettings and point it at records held by the panels
 * and the document, so the settings borrow those records and do not own them.
 */
#include <cstring>

#include "display/engine/CDib.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "document/engine/annotation_file.h"
#include "formats/dataset_stamps.h"
#include "formats/file_names.h"
#include "registration3d/CColorScale2D.h"

// A null file means strAnnotationFile and null settings mean annotSettings, so a caller can read
// another file into its own copy without touching the document's.
int CTarvelDoc::LoadAnnotationSettings(std::string& message, const char* file,
                                       AnnotationSettings* settings, int force) {
    return ReadAnnotationFile(message, file ? file : strAnnotationFile,
                              settings ? *settings : annotSettings, force != 0);
}

bool CTarvelDoc::SaveAnnotationSettings(std::string& message, const char* file, int writeRemarks) {
    if (!WriteAnnotationFile(message, file ? file : strAnnotationFile, annotSettings)) return false;
    if (writeRemarks) {
        // Set after the annotation file is written, so the fresh name can reach the remarks but
        // not that file. In 2D it names the opened file, in other modes the prefix of the whole
        // dataset.
        CopyAnnotationText(annotSettings.szDataName, sizeof annotSettings.szDataName,
                           iViewMode == kView2D
                               ? GetFileName(strFilePath)
                               : GetDatasetPrefix(strFilePath, static_cast<int8_t>(nIndexLength)));
        WriteRemarks(DatasetLogPath(strFilePath, nIndexLength), annotSettings);
    }
    return true;
}

// In 2D the name follows the image on show, found through iCurImage, because strFilePath need not
// be the file of that image.
std::string CTarvelDoc::AnnotationDataName() const {
    if (iViewMode != kView2D)
        return GetDatasetPrefix(strFilePath, static_cast<int8_t>(nIndexLength));
    std::string path = FindSeriesFile(strFilePath, iCurImage, static_cast<int8_t>(nIndexLength));
    // With several bins the stamped name of the current bin is preferred; an empty one leaves the
    // series file found above.
    if (nBins > 1 && nBinsTotal > 1 && iCurBin >= 0 && iCurBin < nBinsTotal)
        if (std::string binPath = MakeStampName(path, iCurBin, static_cast<int8_t>(nIndexLength));
            !binPath.empty())
            path = binPath;
    return GetFileName(path);
}

// The single-dataset modes: the navigation panel's colour scale and the document's own records.
void CTarvelDoc::PrepareSingleAnnotation(DocumentView* view, std::string& dataName,
                                         std::string& logPath) {
    AnnotationSettings& a = annotSettings;
    NavigationPanel* nav = frame_->Navigation();
    a.pColorScale = nav ? nav->ColorScale() : nullptr;
    if (acqInfo.objectToSource > 0) {
        a.pAcqInfo = &acqInfo;
        // The pixel size is derived from the bitmap on show if the record has neither size. Pixels
        // per metre become micrometres: 100000 gives 10. The value stays in acqInfo, so the next
        // call finds it there.
        if (acqInfo.scaledImagePixelSize <= 1e-6f && acqInfo.imagePixelSize < 1e-6f) {
            const ImageWindowModel* shown = view->ImageWindow(
                iViewMode == kView2D ? ImageWindowId::TwoD : ImageWindowId::Transaxial);
            const BITMAPINFOHEADER* header = shown ? shown->dib.GetHeader() : nullptr;
            if (header && header->biXPelsPerMeter > 0)
                acqInfo.scaledImagePixelSize =
                    1000000.0f / static_cast<float>(header->biXPelsPerMeter);
        }
        // First and last section both 0 count as an empty reconstruction record.
        if (recInfo.firstSection != 0 || recInfo.lastSection != 0) a.pRecInfo = &recInfo;
    }
    dataName = AnnotationDataName();
    logPath = DatasetLogPath(strFilePath, nIndexLength);
}

void CTarvelDoc::PrepareRegistration2DAnnotation(std::string& dataName) {
    AnnotationSettings& a = annotSettings;
    RegistrationPanel2D* panel = frame_->Registration2D();
    if (!panel) return;
    a.pRegDisplay = panel->DisplaySelection();
    // One colour scale describes the picture if at most one image is shown and no channel view is
    // on; otherwise the pointer is cleared.
    const bool single =
        a.pRegDisplay && a.pRegDisplay->shown <= 1 && a.pRegDisplay->channelView == 0;
    a.pColorScale = single ? panel->ColorScale() : nullptr;
    std::string target, reference;
    panel->ImageFileNames(target, reference);
    dataName = GetFileName(target);
    if (a.pRegDisplay)
        CopyAnnotationText(a.pRegDisplay->szReferenceName, sizeof a.pRegDisplay->szReferenceName,
                           GetFileName(reference));
}

void CTarvelDoc::PrepareRegistration3DAnnotation(std::string& dataName, std::string& logPath) {
    AnnotationSettings& a = annotSettings;
    RegistrationPanel3D* panel = frame_->Registration3D();
    if (!panel) return;
    a.pRegDisplay = panel->DisplaySelection();
    bool twoD = false;
    if (a.pRegDisplay) {
        // The two-dimensional key and the plain colour scale exclude each other: whichever is not
        // in use gets a null pointer. The choice is also noted in the panel's own selection
        // record.
        twoD = a.pRegDisplay->shown == 2 && panel->TwoDColorScaleActive();
        a.pRegDisplay->twoDColorScale = twoD ? 1 : 0;
    }
    a.pColorScale = twoD ? nullptr : panel->ColorScale();
    CColorScale2D* key = twoD ? panel->TwoDColorScale() : nullptr;
    a.pColorKey2D = key != nullptr ? &key->keyBitmap : nullptr;
    AcqInfo* acq[2] = {};
    RecInfo* rec[2] = {};
    panel->DatasetRecords(acq[0], rec[0], acq[1], rec[1]);
    // Index 0 fills the first pair of records and index 1 the second. A dataset without a rotation
    // range is passed over together with its reconstruction record.
    for (int i = 0; i < 2; ++i) {
        if (!acq[i] || acq[i]->rotationRange <= 0) continue;
        (i == 0 ? a.pAcqInfo : a.pAcqInfo2) = acq[i];
        if (rec[i] && (rec[i]->firstSection != 0 || rec[i]->lastSection != 0))
            (i == 0 ? a.pRecInfo : a.pRecInfo2) = rec[i];
    }
    dataName = GetDatasetPrefix(strFilePath, static_cast<int8_t>(nIndexLength));
    logPath = DatasetLogPath(strFilePath, nIndexLength);
}

// Returns 1 once the settings are cleared or prepared, and 0 without a view or with nothing to
// annotate.
int CTarvelDoc::PrepareAnnotation(int clear, int keepRemarks) {
    AnnotationSettings& a = annotSettings;
    if (clear) {
        ClearAnnotation(a, &annotFont);
        return 1;
    }
    DocumentView* view = frame_ ? frame_->ActiveView() : nullptr;
    if (!view) return 0;
    if (!keepRemarks) a.fZoom = a.fPixelSize = 0;
    std::string low, high, low2, high2;
    // When no range can be formatted the four labels are emptied, so that those of an earlier
    // image do not stay.
    const bool labels = FormatUnitRange(low, high, low2, high2,
                                        a.iColorBarOption == 0 || a.iColorBarOption == 2) != 0;
    CopyAnnotationText(a.szBarLow, sizeof a.szBarLow, labels ? low : "");
    CopyAnnotationText(a.szBarHigh, sizeof a.szBarHigh, labels ? high : "");
    CopyAnnotationText(a.szBarLow2, sizeof a.szBarLow2, labels ? low2 : "");
    CopyAnnotationText(a.szBarHigh2, sizeof a.szBarHigh2, labels ? high2 : "");
    if (a.nPaneMode) {
        const bool paneShown = iViewMode == kView3D || iViewMode == kView3DVoi ||
                               iViewMode == kViewRegistration3D || iViewMode == kViewOverlay3D;
        // 100 keeps the pane option switched on while the view has no pane; a later call in a 3D
        // mode turns it back to 1. A 0 is left alone.
        a.nPaneMode = paneShown ? 1 : 100;
    }
    if (!a.nPaneMode && !a.b2DAnnotation && !a.bViewAnnotation) return 0;
    // Of the three helpers just the 3D registration sets this key, so a key from there must not
    // outlive a change of mode.
    a.pColorKey2D = nullptr;
    std::string dataName, logPath;
    switch (iViewMode) {
    case kView2D:
    case kView3D:
    case kView3DVoi:
        PrepareSingleAnnotation(view, dataName, logPath);
        break;
    case kViewRegistration2D:
    case 6:
        PrepareRegistration2DAnnotation(dataName);
        break;
    case kViewRegistration3D:
    case kViewOverlay3D:
        PrepareRegistration3DAnnotation(dataName, logPath);
        break;
    default:
        break;
    }
    CopyAnnotationText(a.szDataName, sizeof a.szDataName, dataName);
    // Remarks are read again unless the caller keeps those it has, which may be edited text.
    if (!keepRemarks && a.pAcqInfo) ReadRemarks(logPath, a);
    return 1;
}
