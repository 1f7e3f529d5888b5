// "Save ..." at the original resolution: each channel resliced from its dataset on disk by the
// document's VOI saver, the target through the pose, and the difference made from the two saved
// series read back file by file. The previews wait in page files meanwhile.
#include <QLineEdit>
#include <cmath>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/ProgressWindowRelay.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "platform/qt/CSimProgDlg.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/reg3d_save_plan.h"
#include "registration3d/engine/reg_save_logs.h"
#include "registration3d/engine/reg_save_original.h"

namespace {

int Bytes(const Img3DRecord* record) {
    return record != nullptr && record->outputKind == 2 ? 2 : 1;
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. This matters for origins, which can
// be negative.
float Round(float v) { return std::round(v); }

RegDatasetFrame FrameOf(const ImgDscpGlobal& d) {
    // The values are matched by position, so their order must follow the fields of
    // RegDatasetFrame.
    return {d.width, d.height, d.NrSlice, d.pixelSizeX, d.pixelSizeY, d.pixelSizeZ, d.zOrigin};
}

// A bitmap header that carries a dataset's pixel size to the saver.
BITMAPINFOHEADER PixelSizeHeader(const ImgDscpGlobal& d) {
    // The other fields stay zero, width and height included; the header is not a description of a
    // real bitmap.
    BITMAPINFOHEADER h{};
    // Millimetres per pixel to pixels per metre: 0.05 gives 20000. The pixel size must not be
    // zero.
    h.biXPelsPerMeter = int32_t(std::lround(1000.0 / d.pixelSizeX));
    h.biYPelsPerMeter = int32_t(std::lround(1000.0 / d.pixelSizeY));
    return h;
}

// One side's call arguments apart from the channel.
struct OriginalPass {
    // Both pointers are borrowed from the panel and must stay valid until the pass has been saved.
    const ImgDscpGlobal* data = nullptr;
    const Img3DRecord* first = nullptr;
    vec3 size, origin, shift, centre;
    // Rotation, shift and flip are filled for the target alone; the reference pass keeps the
    // defaults, as it is the side that stays in place.
    RegPose rotation;
    int code = 0;
    int digits = 4;
    int flip = 0;
    const char* titleOne = "";
    // A format string with one %d for the channel number, used in place of titleOne when a side
    // has several channels.
    const char* titleChannel = "";
};

// The VOI in a side's dataset pixels: the written rectangle of the loaded grid scaled by loaded
// over dataset pixel size; `offsetX`/`offsetY` are the centring offsets in dataset pixels.
void VoiBox(const RegSaveGrid& g, const Img3DRecord& loaded, const ImgDscpGlobal& data,
            float offsetX, float offsetY, float zOffset, vec3& size, vec3& origin) {
    const float sx = loaded.pixelSizeX / data.pixelSizeX, sy = loaded.pixelSizeY / data.pixelSizeY,
                sz = loaded.pixelSizeZ / data.pixelSizeZ;
    // The width is raised to a multiple of 4 after rounding: 101 loaded pixels at a scale of 2.5
    // give 252.5, rounded to 253 and raised to 256. The height and slice count are just rounded.
    int w = int(Round(float(g.width) * sx));
    if (w % 4 != 0) w += 4 - w % 4;
    size = vec3(float(w), Round(float(g.height) * sy), Round(float(g.count) * sz));
    // The slice start goes through millimetres because zOffset is in millimetres. With z0 10, a
    // loaded size of 0.2, an offset of 0.5 and a dataset size of 0.05 it is (2.0 - 0.5) / 0.05 =
    // 30.
    origin = vec3(Round(float(g.x0) * sx + offsetX), Round(float(g.y0) * sy + offsetY),
                  Round((float(g.z0) * loaded.pixelSizeZ - zOffset) / data.pixelSizeZ));
}

}  // namespace

// Prepares one pass per side, saves the channels of the target and then of the reference, and
// makes the difference from the files of both. There is no early return, and a new one would have
// to bring the moved previews back first.
void C3DRegDlg::SaveAtOriginalResolution(const RegSavePlan& plan) {
    const Img3DRecord* t0 = pImg3D[0].get();
    const Img3DRecord* r0 = pImg3D[8].get();
    const ImgDscpGlobal& T = *pTargetDscp;
    const ImgDscpGlobal& R = *pReferenceDscp;
    const ImgDscpGlobal& C = *pCommonPixel;
    const bool originalRange = plan.options.dataRange == 1;
    const bool difference = plan.options.combined != 0;
    const RegLogWords words{plan.voi, originalRange, true};
    const RegLogTransform transform = SaveTransformText();

    // The previews make room for the reslicing; those moved come back at the end.
    bool moved[kRegSlots] = {};
    for (int slot = 0; slot < kRegSlots; ++slot) {
        // Slots 0 to 7 hold targets and 8 to 15 references; other slots are left where they are.
        const bool used = (slot < 8 && slot < TargetCount()) ||
                          (slot >= 8 && slot < 16 && slot - 8 < ReferenceCount());
        // Just the volumes reported as moved are marked for the way back. The records stay in
        // place, and their offsets, pixel sizes and display limits are still read below.
        if (used && pImg3D[slot]) moved[slot] = BufferVolume(*pImg3D[slot], 0) == 1;
    }
    const RegOutputBox box = OriginalOutputBox(FrameOf(T), FrameOf(R));
    const vec3 wholeBox(float(box.width), float(box.height), float(box.depth));
    // Index length of the document before the run; it is changed around each SaveVoi3D call and
    // put back right after.
    const uint8_t digitsBefore = doc_->nIndexLength;

    OriginalPass passes[2];
    OriginalPass& tp = passes[0];
    tp.data = &T;
    tp.first = t0;
    tp.rotation.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
    // The slice start counts from the common origin in target slices: a target origin of 3 mm, a
    // common one of 1 mm and a slice size of 0.1 mm give -20.
    tp.origin = vec3(Round(t0->offsetX), Round(t0->offsetY),
                     -Round((T.zOrigin - C.zOrigin) / T.pixelSizeZ));
    // Common grid pixels to target dataset pixels: a shift of 8 at 0.1 mm is 16 at 0.05 mm.
    tp.shift = vec3(pose.shift[0] * C.pixelSizeX / T.pixelSizeX,
                    pose.shift[1] * C.pixelSizeY / T.pixelSizeY,
                    pose.shift[2] * C.pixelSizeZ / T.pixelSizeZ);
    tp.centre = vec3(T.centreX, T.centreY,
                     float(C.NrSlice) * 0.5f * C.pixelSizeZ / T.pixelSizeZ -
                         (T.zOrigin - C.zOrigin) / C.pixelSizeZ);
    tp.code = RegSeriesFormatCode(Bytes(t0), plan.options);
    tp.digits = nTargetDigits;
    // Packs both mirror flags in one number, X in the lowest bit and Y in the next, so both
    // together give 3.
    tp.flip = bFlipX + 2 * bFlipY;
    tp.titleOne = "Save target image.";
    tp.titleChannel = "Save target image (channel %d).";
    OriginalPass& rp = passes[1];
    rp.data = &R;
    rp.first = r0;
    // The reference offset is in target dataset pixels, so it is rescaled first: 12 pixels of 0.1
    // mm are 24 of 0.05 mm. It stays unrounded here because VoiBox adds it before its own
    // rounding.
    const float offX = r0->offsetX * T.pixelSizeX / R.pixelSizeX;
    const float offY = r0->offsetY * T.pixelSizeY / R.pixelSizeY;
    rp.origin = vec3(Round(offX), Round(offY), -Round((R.zOrigin - C.zOrigin) / R.pixelSizeZ));
    rp.centre = vec3(R.centreX, R.centreY,
                     float(C.NrSlice) * 0.5f * C.pixelSizeZ / T.pixelSizeZ -
                         (R.zOrigin - C.zOrigin) / C.pixelSizeZ);
    rp.code = RegSeriesFormatCode(Bytes(r0), plan.options);
    rp.digits = nReferenceDigits;
    rp.titleOne = "Save reference image.";
    rp.titleChannel = "Save reference image (channel %d).";
    for (int side = 0; side < 2; ++side) {
        OriginalPass& p = passes[side];
        // The whole box is the starting size for both sides, with the origins set above; a VOI
        // replaces the size and the origin together.
        p.size = wholeBox;
        if (plan.voi)
            VoiBox(plan.grid, *p.first, *p.data, side == 0 ? t0->offsetX : offX,
                   side == 0 ? t0->offsetY : offY, (side == 0 ? T.zOrigin : R.zOrigin) - C.zOrigin,
                   p.size, p.origin);
    }

    std::string errors;
    RegOriginalOutcome outcome;
    outcome.saveTarget = plan.saveTarget;
    outcome.saveReference = plan.options.saveReference != 0 && plan.combinedAllowed;
    outcome.difference = difference;
    // Index of the first file and number of files for the first channel of each side. They stay 0
    // for a side that is skipped or fails, which later rules out the difference.
    int firstFile[2] = {0, 0}, written[2] = {0, 0};
    bool targetStopped = false;
    for (int side = 0; side < 2 && !targetStopped; ++side) {
        // The reference is resliced for the difference too, since that step reads its two inputs
        // from saved files.
        if (side == 0 ? !plan.saveTarget : !(plan.options.saveReference != 0 || difference))
            continue;
        const OriginalPass& p = passes[side];
        const int count = side == 0 ? TargetCount() : ReferenceCount();
        const BITMAPINFOHEADER header = PixelSizeHeader(*p.data);
        bool ok = false;
        for (int k = 0; k < count && k < 8; ++k) {
            const Img3DRecord* channel = pImg3D[side * 8 + k].get();
            // Starts with the full range of the dataset's depth. Without the original range
            // option, the display limits of the channel replace it.
            int low = 0, high = p.data->bytesPerPixel == 2 ? 65535 : 255;
            if (!originalRange && channel != nullptr) {
                low = channel->displayLow;
                high = channel->displayHigh;
            }
            // This comes last on purpose: TIF output takes the full 16-bit range, whatever the
            // display limits or the dataset's depth.
            if (p.code == kRegTif) low = 0, high = 65535;
            // The digit count can differ between the two sides, so it is set for each call.
            doc_->nIndexLength = uint8_t(p.digits);
            const std::string title =
                count > 1 ? FormatC(p.titleChannel, k + 1) : std::string(p.titleOne);
            const std::string& source = (side == 0 ? strTargetName : strReferenceName)[k];
            const std::string& series = (side == 0 ? plan.targetSeries : plan.referenceSeries)[k];
            // With last at -1, a saver that reports no files leaves a count of last + 1 = 0.
            int first = 0, last = -1, cancelled = 0;
            ok = doc_->SaveVoi3D(source, series, p.code, p.size, p.origin, vec3(1, 1, 1),
                                 p.rotation, 0, 0, uint16_t(low), uint16_t(high), &p.shift, &header,
                                 wColorToGray, p.flip, &first, &last, 1, title.c_str(), &p.centre,
                                 &cancelled, 1) != 0;
            doc_->nIndexLength = digitsBefore;
            if (ok) {
                const std::string description =
                    side == 0 ? TargetConversionDescription(words, bFlipX, bFlipY, transform)
                              : ReferenceConversionDescription(words);
                // The description is added after the images are saved. If that fails the channel
                // counts as failed, although its images are on disk.
                if (!WriteRegConversionDescription(series, description)) {
                    errors += RegLogFailureText(series);
                    ok = false;
                }
                // The difference is made from the first channels alone. Here last counts from 0,
                // so first 100 and last 49 mean 50 files, numbered 100 to 149.
                if (k == 0) {
                    firstFile[side] = first;
                    written[side] = last + 1;
                }
            }
            if (cancelled != 0) {
                errors += "\nUser interruption. ";
                iStopFlag.exchange(2);
                // A stop during the target pass also skips the reference and the difference; one
                // during the reference pass ends just its remaining channels.
                targetStopped = side == 0;
                break;
            }
        }
        (side == 0 ? outcome.targetOk : outcome.referenceOk) = ok;
    }

    // Both inputs must have been written in this run, so an unticked target means no difference
    // here.
    if (!targetStopped && difference && written[0] > 0 && written[1] > 0) {
        RegDifferenceJob job;
        job.targetSeries = plan.targetSeries[0];
        job.referenceSeries = plan.referenceSeries[0];
        job.differenceSeries = plan.differenceSeries;
        job.targetExt = RegFormatExtension(tp.code);
        job.referenceExt = RegFormatExtension(rp.code);
        job.differenceExt = plan.differenceExt;
        job.targetDigits = nTargetDigits;
        job.referenceDigits = nReferenceDigits;
        // Keeps the file numbers both series have. Target files 10 to 59 and reference files 0 to
        // 39 leave 10 to 39, which is 30 differences.
        job.first = std::max(firstFile[0], firstFile[1]);
        job.last = std::min(firstFile[0] + written[0] - 1, firstFile[1] + written[1] - 1);
        job.originalRange = originalRange;
        job.targetWindow[0] = t0->displayLow;
        job.targetWindow[1] = t0->displayHigh;
        job.referenceWindow[0] = r0->displayLow;
        job.referenceWindow[1] = r0->displayHigh;
        job.range =
            DifferenceGreyRange(originalRange, {t0->huSlope, t0->huIntercept},
                                {r0->huSlope, r0->huIntercept}, RegOutputBytes(plan.differenceExt));
        const RegLogStamp stamp = RegLogStamp::Now();
        RegDifferenceLimits limits;
        limits.originalRange = originalRange;
        limits.targetMin = T.rangeMin;
        limits.targetMax = T.rangeMax;
        limits.referenceMin = R.rangeMin;
        limits.referenceMax = R.rangeMax;
        limits.differenceBytes = RegOutputBytes(plan.differenceExt);
        // Captures locals by reference, so it must be called while this block is running, as
        // RunRegDifference does with the job. A log failure is added to the error text and does
        // not stop the run by itself.
        job.atFirstIndex = [&] {
            if (!WriteRegDifferenceLog(
                    plan.differenceSeries, nTargetDigits,
                    RegSourceLogPath(strTargetName[0], nTargetDigits),
                    DifferenceConversionDescription(words, bFlipX, bFlipY, transform), limits,
                    stamp))
                errors += RegLogFailureText(plan.differenceSeries);
        };
        const std::string title = RegDifferenceTitle(job.last - job.first + 1);
        CSimProgDlg window;
        window.Create(CSimProgDlg::IDD, frame_ != nullptr ? frame_->OwnerWindow() : nullptr);
        window.PlaceWindow(0);
        window.show();
        window.textEdit->setText(
            QString::fromStdString(FormatC("%s %d%% done. ", title.c_str(), 0)));
        ProgressWindowRelay relay(window);
        const RegDifferenceResult result = RunRegDifference(job, relay, errors);
        if (result.stopped) iStopFlag.exchange(2);
        outcome.differenceFiles = result.written;
        // A series of ten files or fewer gets no such file.
        if (result.written > 10 && FileExists(result.lastFile))
            doc_->CreateSprFile(result.lastFile, nullptr, nTargetDigits);
        window.close();
    }
    // Read while SaveBusy is still alive in the caller, as its destructor clears the flag.
    outcome.stopped = iStopFlag.load() != 0;
    if (!targetStopped) SetStatus(RegOriginalSummary(outcome));
    for (int slot = 0; slot < kRegSlots; ++slot)
        if (moved[slot]) BufferVolume(*pImg3D[slot], 1);
}
