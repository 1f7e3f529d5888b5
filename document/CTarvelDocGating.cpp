// The document's side of image-based gating: the ROI track and its display in the 2D window,
// the gating preferences, the automatic ROI placement and the sorting worker, each over the
// Qt-free engines of scantools/engine.
#include <memory>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "document/FrameProgressWindow.h"
#include "document/ProgressWindowRelay.h"
#include "platform/qt/CSimProgDlg.h"
#include "scantools/engine/curve_retrieval.h"
#include "scantools/engine/gating_frames.h"
#include "scantools/engine/gating_layout.h"
#include "scantools/engine/gating_preferences.h"
#include "scantools/engine/roi_search.h"
#include "scantools/engine/sort_worker.h"

namespace {

// Frames read as the document reads any image, 16 bits a sample.
class DocumentFrameReader : public GatingFrameReader {
public:
    // Keeps a reference, so the document must outlive the reader. The methods below create readers
    // as locals for one engine call.
    explicit DocumentFrameReader(const CTarvelDoc& doc) : doc_(doc) {}

    bool Read(const std::string& path, int32_t width, int32_t height, const POINT* origin,
              const SIZE* size, uint16_t* destination, std::string& reason) override {
        // Describes the expected picture to ReadImageData as a single plane of 16-bit samples. The
        // pixels go straight into the caller's buffer, which must have room for what is requested.
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 16;
        std::string report;
        if (doc_.ReadImageData(path, report, 2, destination, &header, nullptr, origin, size, 0, 0,
                               0, 0))
            return true;
        // The reason is written on failure alone, with a general text when ReadImageData reported
        // none.
        reason = report.empty() ? "unreadable or truncated image file" : report;
        return false;
    }

private:
    const CTarvelDoc& doc_;
};

}  // namespace

bool CTarvelDoc::InterpolateGatingRoi(int32_t& x, int32_t& y, int32_t step,
                                      const GatingRoiTrack* track) const {
    // A null track stands for the document's own. The leading :: is needed because the member of
    // the same name would otherwise hide the engine's function.
    return ::InterpolateGatingRoi(track != nullptr ? *track : gatingRoiTrack, step, x, y);
}

int32_t CTarvelDoc::ResampleGatingRoiTrack(GatingRoiTrack* track, int32_t level,
                                           const float* widthMm, const float* heightMm) {
    return ::ResampleGatingRoiTrack(track != nullptr ? *track : gatingRoiTrack, level, widthMm,
                                    heightMm);
}

void CTarvelDoc::FreeGatingRoiTrack(GatingRoiTrack* track) {
    ::FreeGatingRoiTrack(track != nullptr ? *track : gatingRoiTrack);
}

void CTarvelDoc::ShowGatingRoi(bool redraw) {
    const GatingRoiTrack& track = gatingRoiTrack;
    // Needs at least two benchmarks and all three arrays, because the position is interpolated and
    // the loop below reads the benchmark steps.
    if (iViewMode != 1 || nBins < 1 || frame_ == nullptr || !bGatingActive ||
        track.nBenchmarks < 2 || !track.pRoiX || !track.pRoiY || !track.pBenchmarkStep)
        return;
    DocumentView* view = frame_->ActiveView();
    ImageWindowModel* window = view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    if (window == nullptr) return;
    int32_t x = 0, y = 0;
    // If no position can be found for the current image, the window keeps the ROI state it had.
    if (!::InterpolateGatingRoi(track, iCurImage, x, y)) return;
    bool benchmark = false;
    // Finds out whether the current image is itself a benchmark or lies between two, where the
    // position is interpolated.
    for (int32_t i = 0; i < track.nBenchmarks; ++i)
        benchmark |= track.pBenchmarkStep[i] == iCurImage;
    GatingPanel* panel = frame_->Gating();
    const bool curveStep = panel != nullptr && panel->CurveMode();
    // The window's ROI counts rows from the picture's top, as the track does.
    const RECT place{x, y, x + track.nRoiWidth, y + track.nRoiHeight};
    const SIZE image{track.nProjWidth, track.nProjHeight};
    // The second flag is 1 just for a visible ROI on a benchmark image while the panel is not in
    // curve mode. On an interpolated image it is 0.
    window->roi.SetState(bShowVoi > 0 ? 1 : -1, bShowVoi > 0 && benchmark && !curveStep ? 1 : 0,
                         &place, &image);
    window->roi.bHollow = 1;
    window->roi.nShape = track.iRoiShape != 0 ? 2 : 1;
    if (redraw) view->RedrawWindow(ImageWindowId::TwoD);
    view->ShowRoiStatus(-1);
}

void CTarvelDoc::LoadGatingPreferences() { ReadGatingPreferences(*this); }

void CTarvelDoc::SaveGatingPreferences(const char* iniFile) {
    WriteGatingPreferences(*this, iniFile);
}

// Builds a track in steps: geometry, benchmark steps, a centred ROI for each benchmark, then an
// image search if a width was given. Returns the number of benchmarks, or 0 on failure. The
// previous contents of the target are released first, so a failed call does not bring the old
// track back.
int32_t CTarvelDoc::ConfigureGatingRoi(GatingRoiTrack* target, float spacingDeg, float widthMm,
                                       float heightMm, bool progress, int32_t* interrupted) {
    GatingRoiTrack& track = target != nullptr ? *target : gatingRoiTrack;
    if (interrupted != nullptr) *interrupted = 0;
    ::FreeGatingRoiTrack(track);
    GatingPanel* panel = frame_ != nullptr ? frame_->Gating() : nullptr;
    if (panel != nullptr) panel->UpdateStepDisplay(0, 0, 0);
    // Each return from here on passes through this, so the panel update made at the start is
    // matched by its closing one.
    const auto finish = [&](int32_t result) {
        if (panel != nullptr) panel->UpdateStepDisplay(1, 0, 0);
        return result;
    };

    ListmodeNames names;
    // Written as a negation so that a NaN spacing fails together with one below 1 degree. The path
    // must also yield valid listmode names.
    if (!(spacingDeg >= 1) || !ListmodeNamesOf(strFilePath, nIndexLength, names)) return finish(0);
    track.fScanStepDeg = acqInfo.rotationStep;
    track.nSteps = dsInfo.iTotalSeq;
    track.nFramesPerStep = nBins;
    // The division by 1000 gives millimetres: a stored size of 150 becomes 0.15.
    track.fPixelSizeMm = fImagePixelSizeX / 1000;
    // The size of the image on display is preferred; the header's is used when that is zero or
    // less.
    track.nProjWidth = nCurImageWidth > 0 ? nCurImageWidth : imgHeader.biWidth;
    track.nProjHeight = nCurImageHeight > 0 ? nCurImageHeight : imgHeader.biHeight;
    track.iIntervalLevel = NearestSpacingLevel(spacingDeg);
    const int32_t count = GatingBenchmarkCount(track.nSteps, track.fScanStepDeg, spacingDeg);
    // Checked before the arrays are written. Freeing on failure leaves no half-prepared track
    // behind.
    if (track.nSteps < 1 || !(track.fPixelSizeMm > 0) || !AllocateGatingRoiTrack(track, count)) {
        ::FreeGatingRoiTrack(track);
        return finish(0);
    }
    for (int32_t i = 0; i < count; ++i)
        track.pBenchmarkStep[i] =
            GatingBenchmarkStep(i, count, track.nSteps, track.fScanStepDeg, spacingDeg);

    // The caller's width wins, then the stored preference, then 20 mm. Values of 1 or less count
    // as not given.
    const float width = widthMm > 1 ? widthMm : fGatingRoiWidthMm > 1 ? fGatingRoiWidthMm : 20;
    // Rounded down to a multiple of 4 so that the default height, three quarters of the width, is
    // a whole number: 135 pixels become 132, with a height of 99.
    track.nRoiWidth = GatingRoiPixels(width, track.fPixelSizeMm) / 4 * 4;
    track.nRoiHeight =
        heightMm > 1 ? GatingRoiPixels(heightMm, track.fPixelSizeMm) : 3 * track.nRoiWidth / 4;
    for (int32_t i = 0; i < count; ++i) {
        // Positions are the ROI's top left corner. For a projection 512 wide and an ROI of 132, x
        // is 256 - 66 = 190.
        track.pRoiX[i] = track.nProjWidth / 2 - track.nRoiWidth / 2;
        track.pRoiY[i] = track.nProjHeight / 2 - track.nRoiHeight / 2;
    }
    // Without a width from the caller the centred track is the final result, even if a stored
    // preference supplied the size.
    if (!(widthMm > 1)) return finish(count);

    std::unique_ptr<FrameProgressWindow> window;
    if (progress) {
        window = std::make_unique<FrameProgressWindow>(
            frame_, "Configure ROI automatically. Wait, or interrupt for manual adjustment ...");
        // A stop requested before the search starts still returns the full count, with every ROI
        // centred. The caller can tell this from a finished search by the interrupted flag.
        if (window->relay.Stopped()) {
            if (interrupted != nullptr) *interrupted = 1;
            return finish(count);
        }
    }
    DocumentFrameReader reader(*this);
    // The callback shows the given benchmark while the search runs. The image is changed first
    // because the panel and ShowGatingRoi both work from iCurImage.
    const bool stopped = SearchGatingRoiTrack(
        track, names, reader, window ? &window->relay : nullptr, [&](int32_t benchmark) {
            if (frame_ == nullptr) return;
            UpdateImageAndTitle(1, track.pBenchmarkStep[benchmark], 0, 0, -1, 1);
            if (panel != nullptr) {
                panel->SetCurrentProjection(iCurImage);
                panel->UpdateControls();
            }
            ShowGatingRoi(true);
        });
    // The search has returned and no longer uses the relay, so the window can be closed before the
    // panel gets its closing update.
    window.reset();
    // A stopped search still returns the benchmark count below; this flag is what tells the caller
    // that it was cut short.
    if (stopped && progress && interrupted != nullptr) *interrupted = 1;
    return finish(track.nBenchmarks);
}

// Packs the arguments into one request for the sorting engine and returns its result unchanged.
// The levels, included and lower arrays belong to the caller and must stay valid until the call
// returns.
int32_t CTarvelDoc::SortListmodeImageBased(std::string& message, const std::string& scanPath,
                                           const std::string& outputPrefix, const float* levels,
                                           int32_t bins, const uint8_t* included,
                                           const float* lower, int32_t steps, int32_t frames,
                                           int32_t frameDigits, int32_t sequenceDigitsRead,
                                           int32_t sequenceDigitsWrite, bool interactive,
                                           int32_t* emptyBins, bool recordOnly) {
    ListmodeSortRequest request;
    request.scanPath = scanPath;
    request.outputPrefix = outputPrefix;
    request.levels = levels;
    request.bins = bins;
    request.included = included;
    request.lower = lower;
    request.steps = steps;
    request.frames = frames;
    request.frameDigits = frameDigits;
    request.sequenceDigitsRead = sequenceDigitsRead;
    request.sequenceDigitsWrite = sequenceDigitsWrite;
    request.recordOnly = recordOnly;
    // Declared outside the branch because request.progress points into this window, which must
    // therefore live until the sort has returned.
    std::unique_ptr<FrameProgressWindow> window;
    if (interactive) {
        window = std::make_unique<FrameProgressWindow>(frame_, "");
        request.progress = &window->relay;
    }
    // The engine needs a place for this count even when the caller passes no pointer. It is copied
    // out whatever the result, and stays 0 if the engine does not set it.
    int32_t empty = 0;
    const int32_t result = ::SortListmodeImageBased(request, message, empty);
    if (emptyBins != nullptr) *emptyBins = empty;
    return result;
}

// Supplies the engine with a reader over this document, so the curve is taken from frames decoded
// in the same way as in the ROI search. The track must be given explicitly here; there is no
// fallback to the document's own.
int32_t CTarvelDoc::RetrieveGatingCurve(const GatingRoiTrack& track, const ListmodeNames& names,
                                        std::vector<float>& curve, std::string& errors,
                                        BlockReadProgress* progress) {
    DocumentFrameReader reader(*this);
    return ::RetrieveGatingCurve(track, names, reader, progress, curve, errors);
}
