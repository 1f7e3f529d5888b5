// The road from a file name to a loaded dataset: recognition, bins, the 2D-or-3D decision, the
// load and the windows, title and status bar after it.
#include <algorithm>
#include <memory>

#include "core/settings.h"
#include "display/engine/ImageWindowModel.h"
#include "document/BusyMark.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "document/VoiStore.h"
#include "document/engine/count_bins.h"
#include "document/engine/logged_voi_boxes.h"
#include "document/engine/raw_value_range.h"
#include "document/engine/view_mode_choice.h"
#include "formats/dataset_stamps.h"
#include "formats/file_names.h"
#include "formats/interfile_header.h"
#include "formats/log_text.h"
#include "formats/raw_stack.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "platform/qt/UserDialogs.h"

namespace {

constexpr int kUnknownFileType = 12;
constexpr int kInterfileType = 9;
constexpr int kFloatStackType = 7;

void ShowError(QWidget* owner, const std::string& text) {
    MessageBox(owner, QString::fromStdString(text), QStringLiteral("Error!"), MB_OK);
}

void ShowAttention(const char* text) {
    MessageBox(nullptr, QString::fromUtf8(text), QStringLiteral("Attention"), MB_OK);
}

}  // namespace

// Returns 0 when loaded. 1 means the load was not started or failed without a message here; 100
// means an error was shown, or a volume was loaded with fewer slices than planned. With
// interactive off, errors handled here show no box.
int CTarvelDoc::LoadDataset(const std::string& path, int openMode, int keepVois, uint8_t digits,
                            uint8_t keepWindow, uint8_t interactive) {
    // The rest of the function uses frame_ unchecked and depends on this test.
    if (path.empty() || bBusy.load() != 0 || frame_ == nullptr || frame_->ActiveView() == nullptr)
        return 1;
    std::string report, status, title = "Tarvel - ";
    const int fileType = GetFileTypeIndex(path);
    // Refused before ClearDocument, so the dataset already open stays as it is.
    if (fileType == kUnknownFileType) {
        Beep();
        report = FormatC(
            "File %s has unknown file extension. \nValid file extensions are bmp, tif, jpg, png, "
            "dcm and f4f(with limited support).",
            path.c_str());
        if (!interactive) return 1;
        ShowError(OwnerWindow(), report);
        return 100;
    }
    // Saved before ClearDocument and put back after it, so that the person's grey window carries
    // over to the new dataset; an empty or inverted one is not restored.
    const float keptMin = fWindowMin, keptMax = fWindowMax;
    ClearDocument(1, 1, keepVois);
    if (keepWindow && keptMin < keptMax) {
        fWindowMin = keptMin;
        fWindowMax = keptMax;
    }
    // Must be set before recognition, since the series names and numbers below are parsed and
    // built with this index length.
    nIndexLength = static_cast<int8_t>(digits);
    iFileType[0] = iFileType[1] = fileType;
    strFilePath = path;
    strLatestDirectory = GetFolder(path, false);
    // Starts as the opened path; for an Interfile dataset RecogniseDataset replaces it with the
    // path of the data file, while strFilePath keeps naming the header.
    std::string workingPath = strFilePath;

    int result = 0;
    bool loaded = false;
    {
        // The mark lives only to the end of this block, so it is gone before any error box and
        // before the windows are refreshed.
        BusyMark busy(*this);
        try {
            // With keepVois the recognition is skipped, and the load relies on the dataset facts
            // and bins found earlier. The && keeps a view from being opened for an unrecognised
            // dataset.
            loaded = (keepVois || RecogniseDataset(workingPath, report, interactive)) &&
                     ChooseAndOpenView(workingPath, openMode, keepVois, interactive, report, status,
                                       title, result);
        } catch (...) {
            report += "\nUnknown exception caught. ";
            loaded = false;
        }
    }
    if (!loaded) {
        // The failed load is wiped completely, with keepVois passed as 0, so no half-filled state
        // is left for the refresh below.
        result = 1;
        if (interactive && !report.empty()) {
            ShowError(OwnerWindow(), report);
            result = 100;
        }
        ClearDocument(1, 1, 0);
        status.clear();
        title = "Tarvel - Untitled";
    } else {
        // -1 stands for colour on display, where a pixel has no single grey value; other data
        // starts with unit 0.
        iImageUnit = (iViewMode == kView2D && TwoDWindowShowsColour()) || bRgbVolume ? -1 : 0;
    }
    PrepareAnnotation(0, 0);
    frame_->SetPaneText(3, "", false);
    SetStatusText(status.c_str());
    frame_->SetFrameTitle(title);
    frame_->ShowLinkStatus();
    if (NavigationPanel* navigation = frame_->Navigation()) navigation->UpdateNavImage();
    if (DocumentView* view = frame_->ActiveView()) view->RefreshAll();
    // Comes last because it lays out the windows and places the VOI boxes; it also runs after a
    // failed load.
    FinishLoadDataset(loaded, keepVois);
    return result;
}

// Fills the headers, dsInfo, the scan records and the bins that ChooseAndOpenView builds on. False
// ends the load, and LoadDataset then clears the document.
bool CTarvelDoc::RecogniseDataset(std::string& workingPath, std::string& report, int interactive) {
    if (iFileType[1] == kInterfileType) {
        // Both headers are created first because the reader fills them in place. On failure both
        // are released, so ReadContext passes null and not a half-read header.
        pInterfileHeader = std::make_unique<InterfileHeader>();
        pRawStackHeader = std::make_unique<RawStackHeader>();
        int error = 0;
        BITMAPINFOHEADER info{};
        if (!ReadInterfileHeader(strFilePath, pInterfileHeader.get(), pRawStackHeader.get(), &info,
                                 &error)) {
            pInterfileHeader.reset();
            pRawStackHeader.reset();
            report = FormatC("Failed to retrieve information for the given raw data format: %s!",
                             strFilePath.c_str());
            return false;
        }
        workingPath = InterfileDataPath(strFilePath, *pInterfileHeader);
    }
    if (!AnalyseDataset(strFilePath, &dsInfo, report, 1, &acqInfo, &recInfo, nullptr, nIndexLength,
                        1)) {
        acqInfo = AcqInfo{};
        recInfo = RecInfo{};
        dsInfo = DatasetInfo{};
        // Even a blank record keeps a usable step of 1.
        dsInfo.iSeqStep = 1;
        return false;
    }
    // Must precede the reading of kind below, which would otherwise still hold the colour type.
    if (wRgbToGrayCur != 0 && dsInfo.iType == DatasetKind::ColourRgb)
        dsInfo.iType = DatasetKind::ColourAsGrey;
    const int kind = static_cast<int>(dsInfo.iType);
    // Overlay is offered only for micro-XRF data of kinds 19 to 40; a false answer ends the load.
    if (acqInfo.microXrf && kind >= 19 && kind <= 40 &&
        !ChooseOverlayChannels(workingPath, report, interactive))
        return false;
    // A nonzero second entry means that bins are already known, so the search is not repeated;
    // overlay mode does without it.
    if (bOverlayMode == 0 && binPartNumber[1] == 0) {
        FindStampedBins(workingPath, report, interactive, true);
        ReadBinLabels(workingPath);
    }
    return true;
}

// The dataset's characteristic lines label bin 0; with bins, each of the eight labels is read
// from that bin's own scan log.
void CTarvelDoc::ReadBinLabels(const std::string& workingPath) {
    if (acqInfo.characteristicLines[0] != '\0')
        strBinLabel[0] = CopyKey255(acqInfo.characteristicLines);
    // Without several bins only label 0 is touched, and it keeps its old text if the dataset names
    // no lines.
    if (nBins <= 1) return;
    const std::string prefix = GetAdjacentFileName(workingPath, false, nIndexLength);
    const std::string ext = GetFileExt(workingPath);
    const int number = ParseSequenceNumber(workingPath, nullptr, nullptr, nullptr, nIndexLength);
    // Runs over all eight labels whatever nBins is, and replaces the label 0 set above. Bins count
    // from 0 here, while binPartNumber holds numbers from 1.
    for (uint16_t bin = 0; bin < 8; ++bin) {
        const std::string log = SeriesLogPath(
            MakeSeriesFileName(prefix, ext, number, iStampCode, bin, nImageBins, nIndexLength),
            nIndexLength);
        strBinLabel[bin] = ReadIniText(log.c_str(), "Acquisition", "Characteristic Lines", 255);
    }
}

// Reads the bin stamp in the file name. An incomplete set does not stop the load: the answer of
// CountDatasetBins is ignored here and nBins simply holds what was found.
void CTarvelDoc::FindStampedBins(const std::string& workingPath, std::string& report,
                                 int interactive, bool oneBinRule) {
    uint16_t index = 0, count = 1;
    StampKind kind = 0;
    ParseSequenceNumber(workingPath, &index, &count, &kind, nIndexLength);
    // Accepts a stamp only if its count is 2 to 9999 and its index lies below the count: index 2
    // of 4 is taken, index 4 of 4 is not.
    if (kind != kStampNotAsked && count > 1 && count < 10000 && index < count) {
        nImageBins = nBins = count;
        iStampCode = kind;
    }
    if (nImageBins > 1) {
        std::string reason;
        CountDatasetBins(workingPath, reason, report, interactive, oneBinRule);
    }
}

// Sets nBins to the bins present, while nImageBins keeps the number the names promise. Returns
// false when some are missing, with the text for the person in report, whose earlier content is
// replaced.
bool CTarvelDoc::CountDatasetBins(const std::string& workingPath, std::string& reason,
                                  std::string& report, int interactive, bool oneBinRule) {
    std::fill(std::begin(binPartNumber), std::end(binPartNumber), uint16_t{0});
    const int complete = CountBins(workingPath, dsInfo, reason, binPartNumber, nIndexLength);
    // A zero entry ends the list: 1, 2, 4, 0 with nImageBins at 4 gives 3.
    int found = 0;
    while (found < nImageBins && binPartNumber[found] != 0) ++found;
    nBins = static_cast<uint16_t>(found);
    if (complete) return true;
    Beep();
    report = FormatC(
                 "This multi-gate/bin dataset is incomplete. %d gates found instead of %d. "
                 "\nPossible reason: \n %s.",
                 found, nImageBins, reason.c_str()) +
             "\n\nIgnore the missing gate(s). Continue?";
    if (interactive) ShowError(OwnerWindow(), report);
    // If a single bin is present it becomes the current one: part number 3 selects bin 2, counted
    // from 0.
    if (oneBinRule && found == 1) iCurBin = binPartNumber[0] - 1;
    return false;
}

// Reads into a local header first, so imgHeader changes only when the read succeeds.
bool CTarvelDoc::ReadOpenedFileHeader(std::string& report) {
    BITMAPINFOHEADER header{};
    std::string headerReport;
    if (!GetImageFileInfo(strFilePath, headerReport, &header, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nIndexLength, 100)) {
        report += headerReport;
        return false;
    }
    imgHeader = header;
    return true;
}

// Reads the header, finds the raw range where one is needed, settles 2D or 3D, then loads. False
// fails the whole load; result is raised to 100 only for an incomplete volume.
bool CTarvelDoc::ChooseAndOpenView(const std::string& workingPath, int openMode, int keepVois,
                                   int interactive, std::string& report, std::string& status,
                                   std::string& title, int& result) {
    // Comes first because the bit depth and size decide the steps that follow, and CheckIntegrity
    // compares the series against this header.
    if (!ReadOpenedFileHeader(report)) return false;
    if (imgHeader.biBitCount == 24) dsInfo.iType = DatasetKind::ColourRgb;
    // Raw and 32-bit float samples have no fixed range, so it is searched in the data; ReadContext
    // then passes it to each read. With keepVois the range found earlier stays in use.
    if (!keepVois &&
        (pInterfileHeader || (imgHeader.biBitCount == 32 && iFileType[1] == kFloatStackType))) {
        RawRangeSource source;
        source.interfile = pInterfileHeader.get();
        source.dataPath = workingPath;
        source.width = imgHeader.biWidth;
        source.height = imgHeader.biHeight;
        // An Interfile header counts its images itself (one per file: the scan sees the first).
        source.slices = !pInterfileHeader ? imgHeader.biPlanes
                        : pInterfileHeader->multipleDataFiles == 1
                            ? 1
                            : pInterfileHeader->numberOfImages;
        if (!pInterfileHeader) {
            const std::string base = GetAdjacentFileName(strFilePath, false, nIndexLength);
            // Lists the series by number: first 5, step 2 and 3 files give 5, 7 and 9.
            for (int i = 0; i < dsInfo.iTotalSeq; ++i)
                source.stackFiles.push_back(MakeSeriesFileName(
                    base, GetFileExt(strFilePath), dsInfo.iFirstSeq + i * dsInfo.iSeqStep, kNoStamp,
                    0, 1, nIndexLength));
        }
        if (!FindRawValueRange(source, fRawMin, fRawMax, report)) return false;
        // The range found in the data also becomes the conversion range.
        recInfo.conversionMinimum = fRawMin;
        recInfo.conversionMaximum = fRawMax;
        recInfo.huSlope = 0;
    }

    // Overlay mode skips the choice and keeps the view mode already set.
    if (!bOverlayMode) {
        uint16_t part = 0, parts = 1;
        int32_t stampLength = 0;
        // Filled by position, so the order must follow the fields of ViewChoiceInput.
        ViewChoiceInput in{
            dsInfo.iTotalSeq, openMode,
            bAutoLoad3D,      bEnable3DShadow,
            nImageBins,       FindPartStamp(workingPath, &part, &parts, nIndexLength, &stampLength),
            dsInfo.iType};
        ViewChoice choice = ChooseViewMode(in);
        if (choice == ViewChoice::PhaseStepRefused || choice == ViewChoice::ListmodeRefused) {
            if (interactive)
                ShowAttention(
                    choice == ViewChoice::PhaseStepRefused
                        ? "3D-viewing of phase-step images is not provided.\nView in 2D instead."
                        : "3D-viewing of a raw listmode dataset is not provided.\nView in 2D "
                          "instead.");
            // The refusal falls back to 2D even when nobody is there to be told.
            choice = ViewChoice::TwoD;
        } else if (choice == ViewChoice::AskProjectionBins) {
            const bool yes =
                interactive && MessageBox(nullptr,
                                          "Sorted/gated listmode data. Not reconstructed. Do you "
                                          "really want to view it in 3D?",
                                          "Attention", MB_YESNO) == IDYES;
            // Without a person to ask, the answer counts as no and the data opens in 2D.
            choice = yes ? ViewChoice::BinsFor3D : ViewChoice::TwoD;
        }
        if (choice == ViewChoice::BinsFor3D) {
            std::string reason;
            // Counts the bins unless a second one is already known. Passing false leaves iCurBin
            // alone, so the chosen bin stays chosen even if a single one is found.
            if (!keepVois && binPartNumber[1] == 0)
                CountDatasetBins(workingPath, reason, report, interactive, false);
            choice = ViewChoice::ThreeD;
            if (nBins >= 2 && interactive) {
                // Yes keeps all bins, No reduces the load to the current one, and Cancel turns to
                // 2D. Without a person, or with fewer than two bins, one bin is loaded.
                const int answer =
                    MessageBox(nullptr,
                               QString::fromStdString(FormatC(
                                   "%s data with %d bins. \n%s \nLoad all available bins for 3D "
                                   "viewing?\n Press NO to load the chosen bin only. ",
                                   "Gated", nBins, reason.c_str())),
                               "Attention", MB_YESNOCANCEL);
                if (answer == IDNO)
                    nBins = 1;
                else if (answer == IDCANCEL)
                    choice = ViewChoice::TwoD;
            } else {
                nBins = 1;
            }
        }
        // Both arrays hold one entry fewer than there are bins: 4 bins give 3, so a plain bin
        // number would overrun them at the last bin. Their existence is what sends LoadVolume into
        // its loop over the bins.
        if (choice == ViewChoice::ThreeD && nBins > 1) {
            pMemMgrBins = std::make_unique<MemManager[]>(nBins - 1);
            pMemMgrBins2 = std::make_unique<MemManager[]>(nBins - 1);
        }
        iViewMode = choice == ViewChoice::TwoD ? kView2D : kView3D;
    }

    if (iViewMode == kView2D) {
        title = "Tarvel - " + GetFileName(strFilePath);
        // The opened file itself is the current image, not the first of its series.
        const int shown = bOverlayMode ? SetupOverlayDisplay(iCurImage, report)
                                       : LoadCurrentImage(-1, report, 0, 0, iCurBin, 1);
        if (shown && bShowShadowImage) ShowSprImage(0);
        return shown != 0;
    }
    // The check opens every file, so the cheap conditions stand before it. It is left out for
    // datasets with several frames and for types above ColourRgb.
    if (bConsistencyCheck && dsInfo.nFrames <= 1 && dsInfo.iIntegrityChecked == 0 &&
        static_cast<int32_t>(dsInfo.iType) <= static_cast<int32_t>(DatasetKind::ColourRgb) &&
        !CheckIntegrity(report))
        return false;
    // Load3D has already shown its own refusal, so nothing is added to report here.
    const int slices = Load3D();
    if (slices == 0) return false;
    // A volume of 300 slices out of 400 is still shown, but the caller is told.
    if (nVolSlices < nVolSlicesTotal) result = 100;
    status = FormatC("3D(%s)", bImg3DInRam && pImg3D ? "RAM" : "disk");
    if (iResizeX > 1 || iResizeY > 1 || iResizeZ > 1)
        status += FormatC(iDownsampleMode ? ":3D resize(%d,%d,%d)" : ":2D resize(%d,%d,%d)",
                          iResizeX, iResizeY, iResizeZ);
    title = "Tarvel - " + GetDatasetPrefix(strFilePath, nIndexLength);
    bShowCoronal = bShowSagittal = 1;
    if (nBins <= 1) iCurBin = 0;
    if (!keepVois) bFitToScreen = 1;
    // Axis 3 needs at least two bins; otherwise the animation returns to axis 0.
    if (iAnimationAxis == 3 && nBins < 2) iAnimationAxis = 0;
    // Takes voxel sizes after reduction: a 10 micron pixel with factor 2 is passed as 20.
    if (SliceView3D* slicesView = frame_->SliceView())
        slicesView->SetVolume(nVolWidth, nVolHeight, static_cast<uint16_t>(nVolSlicesTotal),
                              iResizeX * fPixelSizeX, iResizeY * fPixelSizeY,
                              iResizeZ * fPixelSizeZ);
    if (bShowShadowImage) ShowSprImage(0);
    return true;
}

namespace {

// A hollow VOI box on an image, shown and editable only with VOIs on.
void SetVoiBox(ImageWindowModel* window, const RECT& box, int width, int height, int showVoi) {
    // A view may lack this window; then there is nothing to mark.
    if (window == nullptr) return;
    const SIZE size{width, height};
    window->roi.nShape = 1;
    window->roi.SetState(showVoi > 0 ? 1 : 0, showVoi > 0 ? 1 : 0, &box, &size);
}

// The box over the central 80 % of an image.
void SetCentralVoiBox(ImageWindowModel* window, int width, int height, int showVoi) {
    // Rounds the margin to the nearest pixel: a width of 1000 gives 100 to 900, and a width of 15
    // gives a margin of 2, so 2 to 13.
    const int marginX = static_cast<int>(width * 0.1 + 0.5),
              marginY = static_cast<int>(height * 0.1 + 0.5);
    SetVoiBox(window, RECT{marginX, marginY, width - marginX, height - marginY}, width, height,
              showVoi);
}

}  // namespace

// Calls frame_ unchecked, so it may run only after the test at the start of LoadDataset.
void CTarvelDoc::FinishLoadDataset(bool loaded, int keepVois) {
    DocumentView* view = frame_->ActiveView();
    if (view == nullptr) return;
    if (iViewMode != kView2D) {
        if (bShowGLWindow && bShowCoronal && bShowSagittal)
            frame_->ShowControlBar(ControlBar::Navigation3D, true);
        if (loaded) {
            iUpdateMask = 7;
            bStopWorkers = 1;
            // Opens at the middle of the slices actually read, 100 slices giving index 49, while
            // the boxes below span nVolSlicesTotal.
            view->UpdateImageView((nVolWidth - 1) / 2, (nVolHeight - 1) / 2, (nVolSlices - 1) / 2);
            if (SliceView3D* slices = frame_->SliceView()) slices->Invalidate();
        }
        // With keepVois the present zoom and window layout are left alone.
        if (!keepVois) {
            bFitToScreen = 1;
            view->LayoutWindows(1);
        }
        // The central boxes are defaults and must be set before SetLoggedVoiBoxes, which
        // overwrites them when the log holds a usable VOI. The coronal image is slices high, the
        // sagittal one slices wide.
        SetCentralVoiBox(view->ImageWindow(ImageWindowId::Transaxial), nVolWidth, nVolHeight,
                         bShowVoi);
        SetCentralVoiBox(view->ImageWindow(ImageWindowId::Coronal), nVolWidth, nVolSlicesTotal,
                         bShowVoi);
        SetCentralVoiBox(view->ImageWindow(ImageWindowId::Sagittal), nVolSlicesTotal, nVolHeight,
                         bShowVoi);
        if (loaded) SetLoggedVoiBoxes(*view);
        return;
    }
    UpdateImageAndTitle(0, iCurImage, 0, 0, iCurBin, 1);
    // Set before LayoutWindows, and in 2D also when keepVois is on.
    bFitToScreen = 1;
    SetCentralVoiBox(view->ImageWindow(ImageWindowId::TwoD), nCurImageWidth, nCurImageHeight,
                     bShowVoi);
    view->LayoutWindows(1);
}

// The VOI kept in the dataset's scan log, the general entry first, then the registration one.
// The z voxel is the step's slices of x voxels, the rule by which the entries are written.
void CTarvelDoc::SetLoggedVoiBoxes(DocumentView& view) {
    // Each early return leaves the central boxes in place, so a missing log, an unreadable entry
    // or a VOI that cannot be mapped is no error.
    const std::string log = SeriesLogPath(strFilePath, nIndexLength);
    if (log.empty() || !FileExists(log)) return;
    VoiDefinition voi;
    // Filled before parsing, since the parser is handed voi with the sizes of the loaded voxels in
    // it.
    LoadedVoxelSizes(voi.voxelSize);
    std::string reason;
    // The registration entry is tried only if the general one fails.
    if (!ParseVoiFromLog(log, voi, reason, kGeneralVoiEntry) &&
        !ParseVoiFromLog(log, voi, reason, kRegistrationVoiEntry))
        return;
    OrthogonalBoxes boxes;
    if (!BoxesOfLoggedVoi(voi.start, voi.size, voi.imageSize, nVolWidth, nVolHeight,
                          nVolSlicesTotal, boxes))
        return;
    SetVoiBox(view.ImageWindow(ImageWindowId::Transaxial), boxes.transaxial, nVolWidth, nVolHeight,
              bShowVoi);
    SetVoiBox(view.ImageWindow(ImageWindowId::Coronal), boxes.coronal, nVolWidth, nVolSlicesTotal,
              bShowVoi);
    SetVoiBox(view.ImageWindow(ImageWindowId::Sagittal), boxes.sagittal, nVolSlicesTotal,
              nVolHeight, bShowVoi);
}
