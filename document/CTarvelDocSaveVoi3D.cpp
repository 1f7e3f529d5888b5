// A turned, binned VOI of a dataset saved from its files as a new dataset, in runs whose slab of
// source slices fits in the free memory; the slab of each run is resliced by SaveDataset.
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "core/band_pool.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/engine/file_type_index.h"
#include "document/engine/slice_fill_watch.h"
#include "export/engine/voi_save_plan.h"
#include "export/engine/voi_save_runs.h"
#include "formats/dataset_recognition.h"
#include "formats/file_names.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/UserDialogs.h"

namespace {

const char* const kExtensions[] = {"bmp", "tif", "jpg", "png"};

// The steady clock does not jump when the system time is set, but its start is arbitrary, so the
// values are of use as differences alone.
double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Values above 5 stand for the document's current method and negative ones become 0: 7 gives the
// current one, -1 gives 0, and 3 stays 3.
int RgbToGreyMethod(int requested, int current) {
    if (requested > 5) return current;
    return requested > 0 ? requested : 0;
}

// A run's slab read on its own thread, joined however the run ends. It reads on threads of its
// own as well: the slice writer keeps the process's pool busy meanwhile.
struct SlabReading {
    BandPool pool{3};
    SliceFillWatch watch;
    std::string message;
    int result = 0;
    std::thread thread;
    // Destroying a thread that is still joinable ends the program, so it is joined here.
    // Abandoning the watch first tells the reader that nobody needs the rest of the slab. After a
    // normal run the thread has been joined already and nothing is done.
    ~SlabReading() {
        if (!thread.joinable()) return;
        watch.Abandon();
        thread.join();
    }
};

// Everything one call works with; the slabs are freed with it.
struct VoiSaveCall {
    VoiSaveGeometry g;
    BITMAPINFOHEADER header{};
    int first = 0, step = 1;
    PrivateImageBlock block{};
    bool hasBlock = false;
    int bytesOut = 1;
    // Values per voxel: 3 for a 24-bit source saved in a one-byte format, otherwise 1.
    int samples = 1;
    bool source16 = false;
    double low = 0, high = 0;
    bool mapping = false;
    double pixelMm = 1;
    int indexBase = 0;
    int total = 0;  // output slices
    bool inMemory = false;
    double availableMB = 0, usableMB = 0;
    VoiSavePlan plan;
    VolumeBuffer slab8, slab16;
    std::string message, debug;
    // Set when the user stops the save, and kept apart from declined, which is the answer to the
    // memory question. Either one suppresses the closing messages and is reported through the
    // caller's cancelled flag.
    bool stopped = false;
    bool declined = false;
    // Output slices are counted from 0, so -1 means that no run has finished.
    int lastIndex = -1;
    int lastFile = -1;  // number of the last file written
};

}  // namespace

// Checks the source and builds the geometry, plans runs that fit in memory, then for each run
// reads a slab while SaveDataset cuts the output slices from it, and finally writes the log.
// Failures add a text to the call's message and throw 0; the handlers turn that into a result of
// 0, so that the clean-up after them is shared with success. Output pointers may be null.
int CTarvelDoc::SaveVoi3D(const std::string& sourcePath, const std::string& fileStem, int format,
                          const vec3& voiSize, const vec3& voiOrigin, const vec3& resize,
                          const RegPose& pose, uint8_t orientation, int useVolumeInMemory,
                          uint16_t low, uint16_t high, const vec3* shift,
                          const BITMAPINFOHEADER* header, int rgbToGrey, int flip,
                          int* firstIndex, int* lastIndex, uint8_t showMessages,
                          const char* title, const vec3* centre, int* cancelled, uint8_t makeSpr,
                          uint64_t (*availableMemory)()) {
    if (cancelled != nullptr) *cancelled = 0;
    const std::string name = title != nullptr ? title : "3D reslicing.";
    if (frame_ != nullptr) frame_->StopAnimation(0);
    double t0 = Seconds();
    VoiSaveCall call;
    bool ok = false;

    std::unique_ptr<CSimProgDlg> window;
    // A VOI no more than one slice deep gets no window, so each later use has to allow for a null
    // one.
    if (voiSize.z > 1) {
        window = std::make_unique<CSimProgDlg>();
        window->Create(CSimProgDlg::IDD, OwnerWindow());
        if (frame_ != nullptr) window->AttachTaskbar(frame_->Taskbar(), true);
        window->PlaceWindow(0);
        window->setWindowTitle(QString::fromStdString(name));
        window->show();
        window->SetPos(0);
    }
    auto setText = [&](const std::string& text) {
        if (window && window->textEdit != nullptr)
            window->textEdit->setText(QString::fromStdString(text));
    };
    auto windowText = [&]() -> std::string {
        return window && window->textEdit != nullptr ? window->textEdit->text().toStdString()
                                                     : std::string();
    };
    // This records the stop but does not leave the loop; each caller has to break after it.
    auto stop = [&]() {
        call.message += "\nCancelled.";
        call.stopped = true;
    };
    // Tells the clean-up whether the busy state was entered, as earlier checks can fail before
    // that.
    bool busy = false;

    try {
        const int method = RgbToGreyMethod(rgbToGrey, wRgbToGrayCur);
        int count = 0;
        std::string report;
        if (orientation > 2) {
            call.message = FormatC("Unknown orientation required: %d", orientation);
            throw 0;
        }
        if (!GetImageFileInfo(sourcePath, report, &call.header, &count, &call.first, &call.step,
                              nullptr, &call.block, nullptr, nullptr, nIndexLength, method)) {
            call.message = FormatC("Failed retrieving dataset info from %s", sourcePath.c_str());
            throw 0;
        }
        // The step divides the shift below and spaces the files of a slab, so it must be at least
        // 1.
        call.step = std::max(call.step, 1);
        VoiSaveGeometry& g = call.g;
        g.pose = pose;
        g.rotated = std::fabs(double(pose.rotation.w) - 1.0) > 1e-7;
        g.orientation = orientation;
        g.size = voiSize;
        g.origin = voiOrigin;
        // Binning factors are rounded to whole numbers and kept at 1 or more: 2.6 becomes 3, and
        // 0.2 becomes 1.
        g.resize[0] = std::max(1, int(resize.x + 0.5f));
        g.resize[1] = std::max(1, int(resize.y + 0.5f));
        g.resize[2] = std::max(1, int(resize.z + 0.5f));
        g.width = call.header.biWidth;
        // A bitmap header gives a negative height for images stored from the top down.
        g.height = std::abs(call.header.biHeight);
        g.count = count;
        // Without a given centre, the turn is taken about the middle of the dataset.
        g.centre = centre != nullptr ? *centre
                                     : vec3(float(g.width) * 0.5f, float(g.height) * 0.5f,
                                            float(count) * 0.5f);
        if (shift != nullptr) {
            g.useMargins = true;
            g.margins[0] = std::abs(int(shift->x));
            g.margins[1] = std::abs(int(shift->y));
            // The Z shift is divided by the step to count slices instead of file numbers: a shift
            // of 6 at a step of 2 gives a margin of 3.
            g.margins[2] = std::abs(int(shift->z / float(call.step)));
        }
        call.bytesOut = format == kFileTif || format == kFileIif ? 2 : 1;
        call.source16 = call.header.biBitCount != 8 && call.header.biBitCount != 24;
        call.samples = call.header.biBitCount == 24 && call.bytesOut == 1 ? 3 : 1;
        // A grey range is taken from the caller only if low is below high; passing equal values
        // selects the document's window.
        call.low = low < high ? low : fWindowMin;
        call.high = low < high ? high : fWindowMax;
        call.mapping = VoiGreyMappingNeeded(call.source16, call.bytesOut, call.low, call.high);
        const BITMAPINFOHEADER& resolution = header != nullptr ? *header : call.header;
        // Headers hold pixels per metre, so 50000 gives 1000 / 50000 = 0.02 mm. An unset X
        // resolution falls back to the Y one, and if that is unset too, to 1000, which means 1 mm.
        double p = resolution.biXPelsPerMeter;
        if (p < 1) p = resolution.biYPelsPerMeter >= 1 ? resolution.biYPelsPerMeter : 1000;
        call.pixelMm = 1000.0 / p;
        call.indexBase =
            VoiIndexBase(orientation, call.first, resize.z, voiOrigin, voiSize, g.height);
        call.total = VoiOutputSlices(g);
        if (call.total < 1) {
            call.message += "\nFailed to calculate VOI range.";
            throw 0;
        }
        SetBusy(2);
        busy = true;

        const double fullScale = call.source16 ? 65535.0 : 255.0;
        call.hasBlock = call.block.high > call.block.low;
        if (call.mapping && call.hasBlock) {
            const double span = double(call.block.high) - call.block.low;
            // Both new limits are measured from the old low, which is therefore kept before it is
            // overwritten. A block of 0 to 510 on an 8-bit source mapped from 51 to 204 becomes
            // 102 to 408.
            const double oldLow = call.block.low;
            call.block.low = int32_t(span * call.low / fullScale + oldLow);
            call.block.high = int32_t(span * call.high / fullScale + oldLow);
        }
        bool keepConversion = false;
        float convMin = 0, convMax = 0;
        // The source's reconstruction log matters only to grey values that are mapped; reading
        // it for every VOI of a list costs more than cutting a small VOI from memory.
        RecInfo rec{};
        if (call.mapping) {
            DatasetInfo info{};
            std::string analysis;
            AnalyseDataset(sourcePath, &info, analysis, 1, nullptr, &rec, nullptr,
                           static_cast<int8_t>(nIndexLength), 0);
        }
        if (call.mapping && rec.conversionMaximum - rec.conversionMinimum > 1e-6f) {
            const double span = double(rec.conversionMaximum) - rec.conversionMinimum;
            // The source's conversion range shrinks in the same proportion as the grey range: 0 to
            // 0.1 on an 8-bit source, mapped from 51 to 204, becomes 0.02 to 0.08.
            convMin = float(span * call.low / fullScale + rec.conversionMinimum);
            convMax = float(span * call.high / fullScale + rec.conversionMinimum);
            keepConversion = std::fabs(convMax - rec.conversionMaximum) >= 1e-4f;
        }

        // The loaded volume can stand in for the files only when grey values stay unmapped and the
        // output has one byte per sample. The whole VOI is then cut in a single run with no
        // reading thread.
        call.inMemory = useVolumeInMemory != 0 && pImg3D && pImg3D->rows != nullptr &&
                        !call.mapping && call.bytesOut == 1;
        const int axis = g.SlicingAxis();
        if (!call.inMemory) {
            const uint64_t available = availableMemory != nullptr ? availableMemory() : 0;
            call.availableMB = double(available) / 1e6;
            call.usableMB = UsableMemoryMB(call.availableMB);
            // An unturned VOI is its own bounding box; a turned one needs the larger box that
            // encloses it.
            vec3 bo, b = voiSize;
            if (g.rotated && !VoiSlabBounds(g, voiOrigin, voiSize, bo, b)) {
                call.message += "\nFailed to calculate VOI range.";
                throw 0;
            }
            const double bounds[3] = {b.x, b.y, b.z};
            const double size[3] = {voiSize.x, voiSize.y, voiSize.z};
            call.plan = PlanVoiSaveRuns(bounds, size, g.resize, call.bytesOut, call.usableMB);
            call.debug += VoiSavePlanText(call.plan, bounds, size, call.bytesOut, call.usableMB);
        }
        // The output orientation decides the axis along which the VOI is divided into runs.
        const int perRun = call.inMemory ? call.total : call.plan.slicesPerRun[axis];

        // A reference into the call, so that the slices finished so far are still reported after
        // an exception.
        int& last = call.lastIndex;
        bool firstRun = true;
        // Each pass handles the slices from last + 1 on. With 100 slices in all and 40 per run,
        // last goes from -1 to 39, 79 and 99, and the third run takes the remaining 20.
        while (last + 1 < call.total) {
            if (window && window->PumpMessages() != 0) {
                stop();
                break;
            }
            vec3 partOrigin = voiOrigin, partSize = voiSize;
            // The run's slab is read on a thread of its own while its files are cut from the
            // slices already read, so that reading and writing go on together.
            const ImageReadContext context = ReadContext();
            // The request and the context are used by the reading thread through references. They
            // are declared before the reading object so that they are destroyed after it, once its
            // destructor has joined the thread.
            SliceBlockRequest request;
            std::optional<SlabReading> reading;
            VolumeBuffer* source8 = nullptr;
            VolumeBuffer* source16 = nullptr;
            if (call.inMemory) {
                source8 = pImg3D.get();
            } else {
                // The memory question is asked at the start, and only if the work is split: later
                // runs may need larger slabs than the first.
                if (last < 1 && call.plan.runs > 1) {
                    const VoiWorstCase worst =
                        EstimateVoiWorstCase(g, call.total, perRun, call.bytesOut);
                    if (worst.tenthMB > call.usableMB) {
                        const std::string question = VoiLowMemoryQuestion(
                            call.usableMB, call.bytesOut * worst.largestSlice / 1e6,
                            worst.tenthMB);
                        if (MessageBox(nullptr, QString::fromStdString(question),
                                       QStringLiteral("Attention"), MB_OKCANCEL) != IDOK) {
                            // Refusing is a choice and not an error, so the message is emptied and
                            // the loop left without a throw.
                            call.message.clear();
                            call.declined = true;
                            break;
                        }
                    }
                    // Timing starts after the question, so that the user's thinking time does not
                    // enter the elapsed time shown for later runs.
                    t0 = Seconds();
                }
                int s = std::min(perRun, call.total - last - 1);
                vec3 bo, b;
                VoiSlabLayout layout;
                int lastTriedMB = 0;
                // If the slab cannot be allocated, the run is shortened by one slice and tried
                // again. Its box and layout depend on the slice count, so they are worked out anew
                // each time. Falling below one slice ends the save with the last size tried.
                for (;; --s) {
                    if (s < 1) {
                        call.message += VoiAllocationFailureText(lastTriedMB);
                        throw 0;
                    }
                    VoiSlabPart(g, last + 1, s, partOrigin, partSize);
                    if (!VoiSlabBounds(g, partOrigin, partSize, bo, b)) {
                        call.message += "\nFailed to calculate VOI range.";
                        throw 0;
                    }
                    layout = VoiSlabLayoutOf(g, bo, b);
                    // For the error text, in units of a million bytes: 1000 x 1000 x 100 one-byte
                    // voxels count as 100.
                    lastTriedMB = int(double(layout.width) * layout.height * layout.slices *
                                      call.samples * call.bytesOut / 1e6);
                    // The first slab is held to the free memory, so that its rotated border
                    // cannot take the system past its limit; later runs reuse its block or keep
                    // to the usable memory.
                    const auto alloc = call.bytesOut == 1 ? AllocVolume8 : AllocVolume16;
                    VolumeBuffer* slab = call.bytesOut == 1 ? &call.slab8 : &call.slab16;
                    const double budget = firstRun ? call.availableMB : call.usableMB;
                    if (alloc(slab, layout.slices, layout.width, layout.height, 4,
                              layout.offset[0], layout.offset[1], layout.offset[2],
                              layout.grid[0], layout.grid[1], layout.grid[2],
                              uint8_t(call.samples), float(budget)))
                        break;
                }
                VolumeBuffer* slab = call.bytesOut == 1 ? &call.slab8 : &call.slab16;
                // The X scale is an absolute size, while Y and Z are ratios to it. Factors of 2, 2
                // and 4 at a step of 1 give ratios of 1 and 2.
                slab->scaleX = float(g.resize[0] * call.pixelMm);
                slab->scaleY = float(g.resize[1]) / float(g.resize[0]);
                slab->scaleZ = float(call.step * g.resize[2]) / float(g.resize[0]);
                // The centre arrives in source voxels and the slab counts binned ones, so 512 with
                // a factor of 2 becomes 256.
                if (centre != nullptr) {
                    slab->centreX = centre->x / float(g.resize[0]);
                    slab->centreY = centre->y / float(g.resize[1]);
                    slab->centreZ = centre->z / float(g.resize[2]);
                }
                const std::string runText =
                    firstRun ? VoiFirstRunText(name, orientation, s, call.total)
                             : VoiLaterRunText(name, orientation, last + 1, call.total, last,
                                               Seconds() - t0, s);
                setText(runText);
                if (onVoiSaveRun) onVoiSaveRun(window.get(), last + 1, s);
                // Turns the slab's first slice into a file number: slice 10 at a step of 2 in a
                // dataset starting at 5 is file 25.
                const int f0 = int(double(call.step) * bo.z + call.first);
                (call.bytesOut == 1 ? source8 : source16) = slab;
                // A Stop before the run is answered before anything of it is read.
                if (window && window->cancelled != 0) {
                    stop();
                    break;
                }
                // The slab depth is passed in binned slices, rounded: 100 source slices at a
                // factor of 4 make 25. The grey limits are rounded to whole values as well.
                request = SliceBlockRequestOf(sourcePath, int(b.z / float(g.resize[2]) + 0.5f), f0,
                                              0, source8, source16, uint16_t(call.low + 0.5),
                                              uint16_t(call.high + 0.5), 1, 0, nullptr, &resolution,
                                              method);
                // The reading object is made first because the request borrows its pool, and the
                // thread starts last, when everything it uses is in place.
                reading.emplace();
                request.pool = &reading->pool;
                reading->thread = std::thread([&] {
                    SlabReading& r = *reading;
                    r.result = ReadSliceBlock(request, context, &r.watch, r.message);
                    // Finish is called after a failed read as well, with the outcome, so that the
                    // watch learns in either case that no more slices are coming.
                    r.watch.Finish(r.result != 0);
                });
            }
            if (call.inMemory && onVoiSaveRun) onVoiSaveRun(window.get(), 0, call.total);
            vec3 outSize, outOrigin;
            // The box comes from the part actually allocated, which can hold fewer slices than
            // were planned for the run.
            VoiOutputBox(g, partOrigin, partSize, outSize, outOrigin);
            vec3 outShift;
            if (shift != nullptr)
                outShift = vec3(shift->x / float(g.resize[0]), shift->y / float(g.resize[1]),
                                shift->z / float(g.resize[2]));
            if (window) setText(VoiSaveRunText(windowText(), name));
            int runLast = -1, runFirst = 0;
            std::string saveMessage;
            // Left empty for a volume in memory, where all slices are there from the start.
            // Otherwise SaveDataset uses it to wait for the slices it is about to cut.
            std::function<bool(int)> awaitSlices;
            if (reading) awaitSlices = [&](int end) { return reading->watch.Await(end); };
            const int saved = SaveDataset(
                saveMessage, pose, outSize, outOrigin, fileStem, format, source8, source16,
                orientation, call.indexBase, nullptr, nullptr, window.get(), &runLast, &runFirst,
                shift != nullptr ? &outShift : nullptr, call.hasBlock ? &call.block : nullptr, 0,
                0, flip, std::move(awaitSlices));
            if (reading) {
                // When saving has failed or was stopped, the rest of the slab is of no use;
                // abandoning it before the join keeps the user from waiting for it.
                if (!saved || (window && window->cancelled != 0)) reading->watch.Abandon();
                // The slab buffer is used again by the next run, so the thread must have ended
                // before the loop goes on.
                reading->thread.join();
                ShowIdleStatus();
            }
            // Tested before the failures, because a stop can make reading and saving come back
            // unfinished, and that should be reported as cancelled and not as an error.
            if (window && window->cancelled != 0) {
                stop();
                break;
            }
            // An abandoned read can also end with a result of 0, so only one that was left to run
            // counts as a read failure.
            if (reading && reading->result == 0 && !reading->watch.Abandoned()) {
                call.message += reading->message + "\nFailed to read data into memory!";
                throw 0;
            }
            if (!saved) {
                call.message += saveMessage + FormatC("\nFailed to save into %s !", fileStem.c_str());
                throw 0;
            }
            // Taken from the first run alone; later runs start at higher slices.
            if (firstIndex != nullptr && firstRun) *firstIndex = runFirst;
            call.lastFile = runLast;
            // Advances by the slices along the slicing axis of the output box, so a shortened run
            // is followed by one that starts where it ended.
            last += int(axis == 0 ? outSize.x : axis == 1 ? outSize.y : outSize.z);
            firstRun = false;
        }
        ok = !call.stopped && !call.declined;

        if (ok) {
            const double size[3] = {voiSize.x, voiSize.y, voiSize.z};
            const double origin[3] = {voiOrigin.x, voiOrigin.y, voiOrigin.z};
            const std::string history =
                VoiSaveHistory(orientation, size, origin, g.resize, g.rotated ? &pose : nullptr);
            // Drops the number and a four-character extension from the source name: scan0001.bmp
            // with an index length of 4 gives scan.log.
            const std::string sourceLog =
                sourcePath.size() > size_t(nIndexLength) + 4
                    ? FormatC("%s.log",
                              sourcePath.substr(0, sourcePath.size() - nIndexLength - 4).c_str())
                    : std::string(".log");
            LogConversionValues values;
            // These values depend on the document's own loaded volume. When they include a range,
            // it replaces the one derived from the source's log above.
            if (call.mapping && bVolumeLoaded && (call.low > 0 || call.high < 65535))
                values = GetLogConversionValues(float(call.low), float(call.high), call.bytesOut);
            if (values.hasRange) {
                convMin = values.convMin;
                convMax = values.convMax;
                keepConversion = true;
            }
            std::string logReport;
            SaveLogCS(fileStem.c_str(), history.c_str(), logReport,
                      keepConversion ? &convMin : nullptr, keepConversion ? &convMax : nullptr,
                      values.hasHounsfield ? &values.huSlope : nullptr,
                      values.hasHounsfield ? &values.huIntercept : nullptr, sourceLog.c_str());
            // A problem with the log does not undo the save; it is shown as a warning at the end.
            if (!logReport.empty()) call.message += "\n" + logReport;
            if (makeSpr) {
                const std::string lastFile = MakeSeriesFileName(
                    fileStem, format == kFileIif ? "iif" : kExtensions[std::clamp(format, 0, 3)],
                    call.lastFile, kNoStamp, 0, 0,
                    static_cast<int8_t>(nIndexLength));
                if (FileExists(lastFile)) CreateSprFile(lastFile, nullptr, nIndexLength);
            }
        }
    } catch (int) {
        ok = false;
    } catch (const std::exception&) {
        call.message += "\nUnexpected exception occuured. ";
        ok = false;
    }
    // Set on every path, failures included, so the caller can tell how far the save got; -1 means
    // no run was completed.
    if (lastIndex != nullptr) *lastIndex = call.lastIndex;
    // The slabs can be very large, so they are given back before the message boxes below, which
    // wait for the user.
    call.slab8.Release();
    call.slab16.Release();
    if (busy) SetBusy(0);
    // Catches a stop pressed after the last run. The result was settled earlier, so a caller can
    // receive 1 together with a set cancelled flag. It has to be read before the window is
    // destroyed.
    if (window && window->cancelled != 0) call.stopped = true;
    if ((call.stopped || call.declined) && cancelled != nullptr) *cancelled = 1;
    window.reset();
    if (showMessages && !call.stopped && !call.declined) {
        // After a success the message holds at most warnings, and one of up to four characters is
        // treated as empty.
        if (ok && call.message.size() > 4)
            MessageBox(nullptr, QString::fromStdString(call.message), QStringLiteral("Warning"),
                       MB_OK);
        if (!ok) {
            MessageBox(nullptr, QString::fromStdString(call.message), QStringLiteral("Error"),
                       MB_OK);
            // The memory plan is shown as a second box after failures; it is empty if the save
            // failed before planning or ran from memory.
            if (!call.debug.empty())
                MessageBox(nullptr,
                           QString::fromStdString(
                               FormatC("Additional debug info: %s  ", call.debug.c_str())),
                           QStringLiteral("Error"), MB_OK);
        }
    }
    return ok ? 1 : 0;
}
