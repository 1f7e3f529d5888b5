// The overlay dialog's set-up and display: the transform rebuilt from the headers and the scan
// log, and a list row (one image or the combined overlay) shown in the main view's "2D" window.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/CImg.h"
#include "display/CCurveWin.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "registration2d/CImgOverlayDlg.h"

namespace {

// The height of a BITMAPINFOHEADER is negative for a top-down bitmap. The set-up gets the
// magnitude, so -512 and 512 both arrive as 512.
OverlayImageHeader HeaderOf(const BITMAPINFOHEADER& h) {
    return {h.biWidth, std::abs(h.biHeight), h.biBitCount, h.biXPelsPerMeter, h.biYPelsPerMeter};
}

OverlayRoi RoiOf(const RecInfo& rec) {
    return {float(rec.roiReferenceLength), float(rec.roiLeft), float(rec.roiTop)};
}

}  // namespace

// Rebuilds setup from the headers of the first secondary and of the primary, plus shifts and a
// rotation taken from the scan log or from the edits. It returns false only when there is no
// active view, before anything has changed. Files that cannot be read do not make it fail: their
// headers stay zeroed. It also repoints the document's path and dataset information, so calling it
// has effects beyond the dialog.
bool CImgOverlayDlg::ReadSecondaryTransform(bool readLog) {
    DocumentView* view =
        document_ != nullptr && document_->Frame() ? document_->Frame()->ActiveView() : nullptr;
    if (view == nullptr || document_ == nullptr) return false;
    CTarvelDoc& doc = *document_;
    setup = OverlaySetup{};
    std::string report;
    const std::string& first = strSecondaryPath[0];
    secondaryHeader = BITMAPINFOHEADER{};
    // On failure the header is zeroed again, so whatever the call had already written does not
    // reach HeaderOf below.
    if (!doc.GetImageFileInfo(first, report, &secondaryHeader, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, secondaryDigits, 100))
        secondaryHeader = BITMAPINFOHEADER{};
    secondaryRec_ = RecInfo{};
    if (!AnalyseDataset(first, &secondaryInfo, report, 1, nullptr, &secondaryRec_, nullptr, 4, 0))
        secondaryInfo = DatasetInfo{};
    // This must come before primaryInfo is copied from secondaryInfo, so that the fallback carries
    // the grey kind too.
    if (doc.wRgbToGrayCur != 0 && secondaryInfo.iType == DatasetKind::ColourRgb)
        secondaryInfo.iType = DatasetKind::ColourAsGrey;

    BITMAPINFOHEADER primaryHeader{};
    // The primary's information starts as the secondary's. Without a primary, or with one that
    // cannot be analysed, the document is therefore described by the first secondary.
    DatasetInfo primaryInfo = secondaryInfo;
    primaryRec_ = RecInfo{};
    // A path alone does not count as a primary: its header must be readable too. This flag decides
    // the source of the transform and whether its controls are enabled.
    const bool hasPrimary =
        strPrimaryPath.size() >= 4 &&
        doc.GetImageFileInfo(strPrimaryPath, report, &primaryHeader, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, primaryDigits, 100) != 0;
    if (hasPrimary && !AnalyseDataset(strPrimaryPath, &primaryInfo, report, 1, nullptr,
                                      &primaryRec_, nullptr, 4, 0))
        primaryInfo = secondaryInfo;

    doc.strFilePath = hasPrimary ? strPrimaryPath : first;
    doc.dsInfo = primaryInfo;
    if (doc.bOverlayMode && doc.pOverlayDsInfo) *doc.pOverlayDsInfo = secondaryInfo;

    OverlaySetupInputs in;
    in.secondary = HeaderOf(secondaryHeader);
    if (hasPrimary) in.primary = HeaderOf(primaryHeader);
    in.secondaryCount = SecondaryCount();
    in.secondarySliceCount = secondaryInfo.iTotalSeq;
    in.secondaryFirstIndex = secondaryInfo.iFirstSeq;
    in.values = values;
    in.fromLog = readLog;
    // The log is used only together with a primary. With readLog set but no primary, the numbers
    // still come from the edits.
    if (readLog && hasPrimary) {
        in.logged = ReadOverlayLoggedTransform(OverlaySecondaryLog(first, doc.nIndexLength));
        in.secondaryRoi = RoiOf(secondaryRec_);
        in.primaryRoi = RoiOf(primaryRec_);
    } else {
        auto number = [](const QLineEdit* e) {
            return static_cast<float>(StrToDoubleC(e->text().toStdString().c_str()));
        };
        in.shiftX = number(xEdit_);
        in.shiftY = number(yEdit_);
        in.shiftZ = number(zEdit_);
        in.rotation = number(rotationEdit_);
    }
    setup = BuildOverlaySetup(in);
    // Shifts, rotation and weights relate the secondaries to a primary, so their controls are
    // disabled when there is none.
    for (QWidget* w : std::initializer_list<QWidget*>{xEdit_, yEdit_, zEdit_, rotationEdit_, xSpin_,
                                                      ySpin_, zSpin_, rotationSpin_, weightUp_,
                                                      weightDown_})
        w->setEnabled(hasPrimary);
    if (readLog && hasPrimary) {
        // The spins restart at 0 because the logged values are the new starting point. filling_
        // marks the writes as the dialog's own, and its former value is put back instead of false,
        // in case a caller had already raised it.
        const bool before = filling_;
        filling_ = true;
        for (QSpinBox* s : {xSpin_, ySpin_, zSpin_, rotationSpin_}) s->setValue(0);
        // Only X, Y, Z and rotation are reset. The fifth entry, the slice position, keeps its
        // value.
        std::fill(spinBase_, spinBase_ + 4, 0);
        filling_ = before;
        ShowTransformEdits();
    }
    return true;
}

// Leaves the curve window with no curve and a text to show in its place.
void CImgOverlayDlg::ClearHistogram() {
    histogram_->pOwner = this;
    histogram_->curveSet.curves.clear();
    histogram_->curveSet.bDirty = 1;
    histogram_->strNoCurve = "Histogram not available";
    histogram_->update();
}

// Draws 256 bins over the 16-bit range, each placed at its lower grey value: bin 3 stands at 768
// and bin 255 at 65280. OverlayHistogram has to return at least histogramBins entries, since they
// are indexed without a check. The range low to high is set as the selection on the curve.
void CImgOverlayDlg::SetHistogram(const uint16_t* pixels, size_t count, int low, int high) {
    const std::vector<float> bins = OverlayHistogram(pixels, count);
    CCurve curve(histogramBins, "", "");
    for (int b = 0; b < histogramBins; ++b) {
        curve.x[b] = float(b * 256);
        curve.y[b] = bins[size_t(b)];
    }
    histogram_->curveSet.curves.clear();
    histogram_->curveSet.curves.push_back(std::move(curve));
    histogram_->curveSet.bDirty = 1;
    histogram_->bXAxis = 0;
    histogram_->SetSelection(1, float(low), float(high), 0);
    histogram_->update();
}

// Row 0 is the primary, rows 1 to n are the secondaries and row n + 1 is the combined overlay;
// with three secondaries that is row 4. Without redraw only the upper limit of the row is checked
// and nothing is loaded. The combined branch hands files, colours and setup to the document, while
// a single image is read straight into the "2D" window.
bool CImgOverlayDlg::ApplyAndRedraw(int row, std::string& message, bool redraw) {
    if (row > 9) return false;
    if (!redraw) return true;
    DocumentView* view =
        document_ != nullptr && document_->Frame() ? document_->Frame()->ActiveView() : nullptr;
    ImageWindowModel* window = view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    if (window == nullptr) return false;
    CTarvelDoc& doc = *document_;
    // Both are emptied before any loading, so an early return does not leave the former row's
    // curve. An 8-bit image or the combined overlay sets no new histogram and keeps the "not
    // available" text.
    window->Reset(false, false);
    ClearHistogram();
    const int n = SecondaryCount();
    bool result = true;

    if (row == n + 1) {  // "Combined"
        if (n == 0) return false;
        std::string report;
        if (!AnalyseDataset(strSecondaryPath[0], &secondaryInfo, report, 0, nullptr, nullptr,
                            nullptr, int8_t(secondaryDigits), 0)) {
            message += "\nNo valid dataset information found for the secondary image(s)!";
            secondaryInfo = DatasetInfo{};
            return false;
        }
        DatasetInfo primaryInfo = secondaryInfo;
        if (strPrimaryPath.size() < 4 ||
            !AnalyseDataset(strPrimaryPath, &primaryInfo, report, 0, nullptr, nullptr, nullptr,
                            int8_t(primaryDigits), 0))
            primaryInfo = secondaryInfo;
        // The overlay colours and dataset information are reached through pointers of the
        // document, which are written only after InitOverlay has succeeded.
        if (!doc.InitOverlay(setup)) return false;
        // Slots from n upwards get empty strings, so files and labels of an earlier, longer list
        // do not stay in the document.
        for (int k = 0; k < kOverlayMaxSecondaries; ++k) {
            doc.strOverlayFile[k] = k < n ? strSecondaryPath[k] : std::string();
            doc.strBinLabel[k] = k < n ? strCaption[k] : std::string();
            if (k < n) {
                // Entry 0 is skipped because secondary k has its colour at k + 1. RGBQUAD is
                // ordered blue, green, red: 0x00FF8000 gives blue 0x00, green 0x80 and red 0xFF.
                const uint32_t c = colors[k + 1];
                doc.pOverlayColors[k] = RGBQUAD{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
            }
        }
        doc.strFilePath = strPrimaryPath.size() >= 4 ? strPrimaryPath : strSecondaryPath[0];
        *doc.pOverlayDsInfo = secondaryInfo;
        doc.dsInfo = primaryInfo;
        const int c = OverlayPrimarySlice(setup, currentSlice);
        // With a first index of 10 and 5 images, slices 10 to 14 are drawn. Any other slice skips
        // the drawing and leaves result true.
        if (c >= primaryInfo.iFirstSeq && c < primaryInfo.iFirstSeq + primaryInfo.iTotalSeq)
            result = doc.SetupOverlayDisplay(c, message) != 0;
    } else {
        const std::string& path = row == 0 ? strPrimaryPath : strSecondaryPath[row - 1];
        if (path.size() >= 5) {
            const int digits = row == 0 ? primaryDigits : secondaryDigits;
            // currentSlice counts in the secondary series, so only the primary's row has to be
            // converted. A negative currentSlice means that the path is taken as it stands,
            // without a search in the series.
            const int number = row == 0 ? OverlayPrimarySlice(setup, currentSlice) : currentSlice;
            const std::string file =
                currentSlice < 0 ? path : FindSeriesFile(path, number, int8_t(digits));
            BITMAPINFOHEADER header{};
            std::string report;
            int error = 0;
            result = doc.GetImageFileInfo(file, report, &header, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, uint8_t(digits),
                                          100) != 0;
            const int width = header.biWidth, height = std::abs(header.biHeight);
            const bool wide = header.biBitCount == 16;
            if (result && width > 0 && height > 0) {
                window->dib.Create(SIZE{width, height}, 8, 0, 0, 255, -1, -1, 50, wide, nullptr);
                // Secondaries are read through the set-up, which brings them onto the primary. The
                // primary is read without it, and a null pointer marks that case.
                const OverlaySetup* through = row == 0 ? nullptr : &setup;
                if (wide) {
                    // The 16-bit image must exist before the read, because the pixels go directly
                    // into its rows. The 8-bit branch works the other way round: it reads into the
                    // bitmap and then copies to the display image.
                    window->CreateDisplayImage(2);
                    auto& image = *window->pImg16;
                    result = doc.ReadImageFile(file, 2, image.rows[0], width, height, nullptr,
                                               nullptr, nullptr, &error, image.stride, -1, through,
                                               through == nullptr, 0, 0) != 0;
                } else {
                    result = doc.ReadImageFile(file, 1, window->dib.GetBits(), width, height,
                                               nullptr, nullptr, nullptr, &error,
                                               int(window->dib.GetBytesPerLine()), -1, through,
                                               through == nullptr, 0, 100) != 0;
                    window->CreateDisplayImage(1);
                    // The copy goes row by row because the two buffers may have different strides.
                    // A DIB pads its rows to a multiple of four bytes, so 510 pixels of 8 bits
                    // take 512 bytes.
                    if (window->pImg8)
                        for (int y = 0; y < height; ++y)
                            std::memcpy(window->pImg8->rows[y],
                                        window->dib.GetBits() + size_t(y) * window->dib.GetBytesPerLine(),
                                        size_t(width));
                }
            } else {
                result = false;
            }
            if (result) {
                // Pixels per metre become microns: 100000 gives 10. A value below 1 gives 1.0, and
                // the maximum below lifts finer sizes to 1 as well, so 2000000, which is 0.5, ends
                // as 1.
                auto size = [](int ppm) { return ppm >= 1 ? 1e6f / float(ppm) : 1.0f; };
                window->fPixelSize[0] = doc.fImagePixelSizeX = std::max(1.0f, size(header.biXPelsPerMeter));
                window->fPixelSize[1] = doc.fImagePixelSizeY = std::max(1.0f, size(header.biYPelsPerMeter));
                doc.nCurImageWidth = width;
                doc.nCurImageHeight = height;
                view->LayoutWindows(1);
                const int slot = row;
                if (wide) {
                    auto& image = *window->pImg16;
                    std::vector<uint16_t> pixels;
                    // The rows are packed without their padding, so that the histogram counts
                    // image pixels only.
                    pixels.reserve(size_t(width) * size_t(height));
                    for (int y = 0; y < height; ++y)
                        pixels.insert(pixels.end(), image.rows[y], image.rows[y] + width);
                    // An empty or inverted range, such as 500 to 500, is replaced by the full
                    // 16-bit range. The replacement is stored in values and so stays in force
                    // after this display.
                    if (values.low[slot] >= values.high[slot]) {
                        values.low[slot] = 0;
                        values.high[slot] = 65535;
                    }
                    window->SetDisplayWindow(values.low[slot], values.high[slot], 50, 0);
                    SetHistogram(pixels.data(), pixels.size(), values.low[slot], values.high[slot]);
                }
            }
        }
    }
    // A failed read of a single image also gets here, so the view is repainted even when the
    // result is false.
    histogram_->update();
    view->RedrawWindow(ImageWindowId::TwoD);
    view->RefreshAll();
    return result;
}
