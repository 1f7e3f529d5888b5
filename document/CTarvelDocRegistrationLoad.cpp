/*
 * Loads a dataset from disk into a registration volume. It checks the records and plans the load,
 * probes the file for its header and sequence, then settles the grey-value scaling, window and
 * histogram in the image record. What the fill needs is gathered in one structure and handed to
 * FillRegistrationVolume, which runs under a progress window. The document passed in supplies and
 * keeps the header, sequence and window values, so it is changed even when a later step fails.
 */
#include <algorithm>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/ProgressWindowRelay.h"
#include "formats/numbered_series.h"
#include "platform/c_locale.h"

namespace {

// An x or y resolution below 1 takes the other when that is above 1, else 1000 per metre.
void TakeResolution(BITMAPINFOHEADER& header, const BITMAPINFOHEADER& resolution) {
    // With x = 0 and y = 2000 both become 2000; with x = 0 and y = 1, x becomes 1000 while y stays
    // 1, since a lender must be above 1.
    const int32_t x = resolution.biXPelsPerMeter, y = resolution.biYPelsPerMeter;
    header.biXPelsPerMeter = x >= 1 ? x : (y > 1 ? y : 1000);
    header.biYPelsPerMeter = y >= 1 ? y : (x > 1 ? x : 1000);
}

}  // namespace

int CTarvelDoc::LoadFromDisk(CTarvelDoc* doc, const std::string& fileName,
                             const DatasetInfo& dsInfoOrig, Img3DRecord& img3D,
                             std::string& message, int zAveraging, int histogram, int flip,
                             const BITMAPINFOHEADER* resolution, int rgbToGrey, uint8_t keepStart,
                             uint64_t (*availableMemory)()) {
    message = "Failed in LoadFromDisk(): \n";
    if (!CheckRegistrationRecords(img3D, dsInfoOrig, message)) return 0;
    const ImgDscpGlobal& global = *img3D.pImgDscpGlobal;
    const RegistrationPlan plan = PlanRegistrationLoad(img3D, zAveraging);

    // The old dataset's headers go before the new file is probed, so a failed probe leaves the
    // document without them.
    doc->pInterfileHeader.reset();
    doc->pRawStackHeader.reset();
    doc->nIndexLength = DetectIndexLength(fileName);
    std::string report;
    if (!doc->GetImageFileInfo(fileName, report, &doc->imgHeader, &doc->nSeqImages, &doc->iSeqFirst,
                               &doc->iSeqStep, nullptr, nullptr, nullptr, nullptr,
                               doc->nIndexLength, rgbToGrey)) {
        message = FormatC("Failed to retrieve dataset info for %s", fileName.c_str());
        return 0;
    }

    // The global record's scaling is the default; values found in the file replace it below. A
    // failed analysis is not an error and simply keeps these.
    img3D.rangeMax = global.rangeMax;
    img3D.rangeMin = global.rangeMin;
    img3D.huSlope = global.huSlope;
    img3D.huIntercept = global.huIntercept;
    DatasetInfo info{};
    RecInfo rec{};
    if (AnalyseDataset(fileName, &info, report, 1, nullptr, &rec, nullptr,
                       int8_t(doc->nIndexLength), 0)) {
        // Slope and range are replaced independently, each as a pair: a slope of 0 keeps both old
        // slope and intercept, yet a valid conversion range is still taken.
        if (rec.huSlope > 0) {
            img3D.huSlope = rec.huSlope;
            img3D.huIntercept = rec.huIntercept;
        }
        if (rec.conversionMaximum > rec.conversionMinimum) {
            img3D.rangeMax = rec.conversionMaximum;
            img3D.rangeMin = rec.conversionMinimum;
        }
    }
    if (resolution != nullptr) TakeResolution(doc->imgHeader, *resolution);
    const bool windowed = global.bytesPerPixel == 2 && img3D.outputKind == 1;
    doc->fRawMin = windowed ? float(img3D.windowLow) : 0;
    doc->fRawMax = windowed ? float(img3D.windowHigh) : 65535;
    if (histogram && (img3D.outputKind == 1 || img3D.outputKind == 2)) {
        // A histogram supplied by the caller must hold 256 floats; otherwise the record owns the
        // one made here.
        if (img3D.histogram == nullptr) {
            img3D.ownHistogram = std::make_unique<float[]>(256);
            img3D.histogram = img3D.ownHistogram.get();
        }
        std::fill(img3D.histogram, img3D.histogram + 256, 0.0f);
    }

    RegistrationFill fill;
    fill.read.fileName = fileName;
    // Clamped before the cast, because converting an out-of-range float to uint16_t is undefined:
    // a low of -20 becomes 0.
    fill.read.windowLow = uint16_t(std::clamp(doc->fRawMin, 0.0f, 65535.0f));
    fill.read.windowHigh = uint16_t(std::clamp(doc->fRawMax, 0.0f, 65535.0f));
    fill.read.passOn = flip;
    fill.read.resolution = resolution;
    fill.read.rgbToGrey = rgbToGrey;
    fill.read.digits = doc->nIndexLength;
    fill.seqFirst = doc->iSeqFirst;
    // A step of 0 or below is raised to 1.
    fill.seqStep = std::max(doc->iSeqStep, 1);
    fill.keepStart = keepStart;
    fill.histogram = histogram;

    DocumentFrame* frame = doc->Frame();
    CSimProgDlg window;
    window.Create(CSimProgDlg::IDD, frame != nullptr ? frame->OwnerWindow() : nullptr);
    if (frame != nullptr) window.AttachTaskbar(frame->Taskbar(), true);
    window.PlaceWindow(0);
    window.show();
    // Declared after the window, so the relay is destroyed before the window it refers to.
    ProgressWindowRelay relay(window);
    return FillRegistrationVolume(img3D, plan, fill, doc->ReadContext(), double(availableMemory()),
                                  &relay, message);
}
