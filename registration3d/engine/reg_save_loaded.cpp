/*
 * Writes registered volumes as numbered slice images, with an optional difference series and a log
 * per series. SaveRegisteredLoaded builds a LoadedSaveRun, whose constructor sizes the buffers and
 * whose Run takes each slice through CutSlice (cut, map, crop, form the difference) and then
 * WriteSlice (files, logs, progress). If the cutters allow concurrent use, one batch is cut in the
 * background while the calling thread writes the batch before it; otherwise the two steps
 * alternate on one thread. Pixels pass between the steps in the slots, and result_ is changed by
 * the writing side alone.
 */
#include "registration3d/engine/reg_save_loaded.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "core/band_pool.h"
#include "document/engine/persistent_worker.h"
#include "document/engine/slice_block_reader.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "registration3d/engine/reg3d_volumes.h"
#include "registration3d/engine/reg_save_names.h"
#include "registration3d/engine/reg_save_options.h"
#include "registration3d/engine/reg_save_slices.h"
#include "registration3d/engine/registration_views.h"

std::string RegSaveProgressTitle(bool target, bool reference, bool difference) {
    // Two or more kinds make the plural: target and difference give "Save target difference
    // images: ".
    const int kinds = int(target) + int(reference) + int(difference);
    return FormatC("Save %s%s%simage%s: ", target ? "target " : "", reference ? "reference " : "",
                   difference ? "difference " : "", kinds > 1 ? "s" : "");
}

namespace {

// Thrown to end the run: 1 for a stop, 0 for the error limit (added to the count).
struct RegSaveAbort {
    int add;
};

// Slices cut ahead of the writer: at most this many, in at most this much memory, per batch.
constexpr int kMostAhead = 16;
constexpr size_t kAheadBytes = size_t(32) << 20;

// One slice between its cutting and its writing: each side's channels cut, mapped to the
// written depth and cropped, and the difference formed from copies of the first channels, so
// that the writer finds every file's pixels ready and nothing it writes is changed after.
struct SliceSlot {
    // Indexed by side (0 target, 1 reference), then channel. A buffer keeps the size of the uncut
    // slice at source depth, so after mapping and cropping the image fills only its front part.
    std::vector<uint8_t> planes[2][8];
    RegGreyRange ranges[2][8];
    bool cut[2] = {};         // every channel of the side was produced
    bool cropped[2][8] = {};  // the written rectangle was taken out of the plane
    std::vector<uint8_t> difference, narrowedReference;
};

// Keeps references to the job and the progress object, so both must outlive the run.
class LoadedSaveRun {
public:
    LoadedSaveRun(const RegLoadedSaveJob& job, BlockReadProgress& progress)
        : job_(job),
          progress_(progress),
          title_(RegSaveProgressTitle(job.target.save, job.reference.save, job.difference)),
          pixels_(size_t(job.grid.sliceWidth) * size_t(job.grid.sliceHeight)),
          size_{job.grid.sliceWidth, job.grid.sliceHeight, 1},
          targetCutter_(job.target.volumes, &job.rotation, &job.shift, size_),
          referenceCutter_(job.reference.volumes, nullptr, nullptr, size_) {
        const int differenceBytes = RegOutputBytes(job.differenceExtension);
        for (int side = 0; side < 2; ++side) {
            // The first channel's depth sizes every plane of its side, so no other channel of that
            // side may be deeper.
            const Img3DRecord* first = Side(side).volumes[0];
            planeBytes_[side] = pixels_ * (first != nullptr && first->outputKind == 2 ? 2 : 1);
            narrow_[side] = job.difference && job.originalRange &&
                            RegOutputBytes(Side(side).extension) == 2 && differenceBytes == 1;
        }
        differenceRange_ =
            DifferenceGreyRange(job.originalRange, job.targetHu, job.referenceHu, differenceBytes);
        // SlicesAhead reads planeBytes_, narrow_ and the cutters, so it can run only after the
        // loop above.
        ahead_ = SlicesAhead();
        // Room for two batches, one being written and one being cut. With 16 ahead there are 32
        // slots: slices 0 to 15 and 16 to 31 lie apart, and slice 32 reuses slot 0 once slice 0 is
        // written.
        slots_.resize(size_t(ahead_ == 0 ? 1 : 2 * ahead_));
        for (SliceSlot& slot : slots_) {
            for (int side = 0; side < 2; ++side)
                for (int c = 0; c < 8; ++c)
                    if (Holds(side, c)) slot.planes[side][c].assign(planeBytes_[side], 0);
            // Sized like a target plane, because the difference starts as a copy of one.
            if (job.difference) slot.difference.assign(planeBytes_[0], 0);
            if (narrow_[1]) slot.narrowedReference.assign(planeBytes_[1], 0);
        }
    }

    RegLoadedSaveResult Run() {
        // RegSaveAbort does not derive from std::exception and needs its own handler. In both
        // cases the counts, texts and last file names gathered so far are still returned.
        try {
            if (ahead_ == 0) {
                for (int k = 0; k < job_.grid.count; ++k) {
                    CutSlice(slots_[0], k);
                    WriteSlice(slots_[0], k);
                }
            } else {
                CutAheadAndWrite();
            }
        } catch (const RegSaveAbort& abort) {
            result_.errors += abort.add;
            result_.aborted = true;
        } catch (const std::exception&) {
            result_.errors += 1;
            result_.errorText += "\nException caught. ";
            result_.aborted = true;
        }
        return result_;
    }

private:
    const RegLoadedSide& Side(int side) const { return side == 0 ? job_.target : job_.reference; }
    const RegistrationPlaneCutter& Cutter(int side) const {
        return side == 0 ? targetCutter_ : referenceCutter_;
    }
    const char* SideName(int side) const { return side == 0 ? "target" : "reference"; }
    // The target is cut even when it is not saved itself; the reference only when the job asks for
    // its pass.
    bool Passes(int side) const { return side == 0 || job_.referencePass; }
    // The first channel's plane is kept for either side, as the difference reads it.
    bool Holds(int side, int c) const { return c == 0 || Side(side).volumes[c] != nullptr; }

    // Slices a batch holds; 0 when the planes are cut one at a time on this thread, as a
    // preview in page files must be.
    int SlicesAhead() const {
        for (int side = 0; side < 2; ++side)
            if (Passes(side) && !Cutter(side).Concurrent()) return 0;
        size_t slotBytes = 0;
        for (int side = 0; side < 2; ++side)
            for (int c = 0; c < 8; ++c)
                if (Holds(side, c)) slotBytes += planeBytes_[side];
        if (job_.difference) slotBytes += planeBytes_[0];
        if (narrow_[1]) slotBytes += planeBytes_[1];
        // Three one-byte planes of 1024 x 1024 take 3 MiB, so a batch holds 10 slices. A slot
        // larger than the whole allowance still gives 1, because 0 would mean cutting without a
        // batch.
        return int(std::clamp<size_t>(kAheadBytes / std::max<size_t>(slotBytes, 1), 1, kMostAhead));
    }

    SliceSlot& Slot(int k) { return slots_[size_t(k) % slots_.size()]; }

    // Each batch of slices is cut on the band pool, from a thread of its own, while this thread
    // writes the batch before it in order; the writer alone reports progress and hears Stop, so
    // the files on disk are always a run of whole slices from the first.
    void CutAheadAndWrite() {
        const int count = job_.grid.count;
        std::atomic<bool> abandon{false};
        std::exception_ptr cutFailure;
        // Locals are destroyed in reverse order: the guard below raises the flag first, then the
        // worker goes, and the flag and cutFailure, which its task uses by reference, go last.
        // Keep the declarations in this order.
        PersistentWorker cutter;
        // When the writing ends early, the slices being cut are never written.
        struct Abandon {
            std::atomic<bool>& flag;
            ~Abandon() { flag = true; }
        } abandonOnExit{abandon};
        // Nothing is ready to write yet, so the first batch is cut before the loop.
        CutBatch(0, std::min(count, ahead_), abandon);
        // With 40 slices and 16 ahead, slices 0 to 15 are written while 16 to 31 are cut, then 16
        // to 31 while 32 to 39 are cut, and the last pass only writes.
        for (int first = 0; first < count; first += ahead_) {
            const int last = std::min(count, first + ahead_);
            const int next = std::min(count, last + ahead_);
            const bool handed =
                last < next && cutter.Start([this, last, next, &abandon, &cutFailure] {
                    // An exception is kept here and thrown again on the writing thread after Join,
                    // where Run's handlers can catch it.
                    try {
                        CutBatch(last, next, abandon);
                    } catch (...) {
                        cutFailure = std::current_exception();
                    }
                    return 0;
                });
            for (int k = first; k < last; ++k) WriteSlice(Slot(k), k);
            // Until this returns, the next batch may be incomplete and cutFailure may still be
            // changing on the other thread.
            cutter.Join();
            if (cutFailure) std::rethrow_exception(cutFailure);
            // If the worker did not take the batch, it is cut here, before the next pass writes
            // it.
            if (last < next && !handed) CutBatch(last, next, abandon);
        }
    }

    void CutBatch(int first, int last, const std::atomic<bool>& abandon) {
        // The pool hands out ranges counted from 0, which first turns into slice numbers. Slices
        // of a batch use different slots, so the tasks do not write to the same buffers. The flag
        // is read between slices, so a slice already begun is finished.
        BandPool::Shared().Run(last - first, 1, [&](int a, int b) {
            for (int k = first + a; k < first + b && !abandon; ++k) CutSlice(Slot(k), k);
        });
    }

    void CutSlice(SliceSlot& slot, int k) const {
        const Img3DRecord* first = job_.target.volumes[0];
        // Both cutters get the same position, in the first target volume's pixels; only the
        // target's was built with the rotation and shift, which brings it onto the reference. The
        // halves are whole numbers: a width of 255 gives 127.
        const vec3 position(float(first->width / 2), float(first->height / 2),
                            float(job_.grid.z0 + k));
        for (int side = 0; side < 2; ++side) {
            if (!Passes(side)) continue;
            const RegLoadedSide& s = Side(side);
            void* planes[8] = {};
            for (int c = 0; c < 8; ++c)
                if (s.volumes[c] != nullptr) planes[c] = slot.planes[side][c].data();
            // Fewer planes than the side has channels counts as a failure of the whole side, which
            // WriteSide reports later on the writing thread.
            slot.cut[side] = Cutter(side).Cut(position, planes) >= s.count;
            if (!slot.cut[side]) continue;
            const int outBytes = RegOutputBytes(s.extension);
            for (int c = 0; c < s.count && c < 8; ++c) PrepareChannel(slot, side, c, outBytes);
        }
        if (job_.difference) FormSliceDifference(slot);
    }

    void PrepareChannel(SliceSlot& slot, int side, int c, int outBytes) const {
        const RegLoadedSide& s = Side(side);
        const Img3DRecord& v = *s.volumes[c];
        uint8_t* buffer = slot.planes[side][c].data();
        const int bytes = v.outputKind == 2 ? 2 : 1;
        RegGreyRange& range = slot.ranges[side][c];
        range = ChannelGreyRange(v.huSlope, v.huIntercept, bytes);
        // A 2-byte channel written with 2 bytes takes neither branch and keeps its samples. The
        // original range maps the full sample scale, otherwise the display window is used.
        if (bytes == 2 && outBytes == 1) {
            const int lo = job_.originalRange ? 0 : v.displayLow;
            const int hi = job_.originalRange ? 65535 : v.displayHigh;
            MapChannel16To8(buffer, pixels_, lo, hi, range);
        } else if (bytes == 1) {
            const int lo = job_.originalRange ? 0 : v.displayLow;
            const int hi = job_.originalRange ? 255 : v.displayHigh;
            MapChannel8(buffer, pixels_, lo, hi, range);
        }
        const RegSaveGrid& g = job_.grid;
        // The crop follows the mapping because it steps in bytes of the written depth. x0 counts
        // from the main volume and may be negative; the margin moves it into the grown slice, so
        // x0 = -10 with margin 10 starts at column 0. Without a VOI, or when nobody needs the
        // pixels, the channel counts as cropped.
        slot.cropped[side][c] =
            !job_.voi || !(s.save || job_.difference) ||
            CropInPlace(buffer, outBytes, g.sliceWidth, g.sliceHeight, g.sliceWidth * outBytes,
                        g.marginX + g.x0, g.marginY + g.y0, g.width, g.height);
    }

    // The first channels narrowed for a 1-byte difference where they are written with 2.
    void FormSliceDifference(SliceSlot& slot) const {
        const size_t written = size_t(job_.grid.width) * size_t(job_.grid.height);
        uint8_t* t = slot.difference.data();
        // Works on a copy, since the target plane itself still has to be written unchanged.
        std::memcpy(t, slot.planes[0][0].data(), planeBytes_[0]);
        if (narrow_[0] && slot.cut[0]) NarrowForDifference(t, written);
        const uint8_t* r = slot.planes[1][0].data();
        if (narrow_[1] && slot.cut[1]) {
            std::memcpy(slot.narrowedReference.data(), r, planeBytes_[1]);
            NarrowForDifference(slot.narrowedReference.data(), written);
            r = slot.narrowedReference.data();
        }
        // Runs over the full slice size; after a crop only the first `written` pixels reach the
        // file.
        if (RegOutputBytes(job_.differenceExtension) == 2)
            FormDifference16(reinterpret_cast<uint16_t*>(t), reinterpret_cast<const uint16_t*>(r),
                             pixels_);
        else
            FormDifference8(t, r, pixels_);
    }

    // Records the failure without ending the run, so the remaining files of the slice are still
    // tried.
    void Fail(const std::string& text) {
        result_.errorText += text;
        ++result_.errors;
    }

    void WriteSlice(const SliceSlot& slot, int k) {
        // Stop is heard before any file of the slice is written.
        if (progress_.Stopped()) {
            result_.errorText += "\nUser interruption. ";
            result_.stopped = true;
            throw RegSaveAbort{1};
        }
        // Counts the slices already finished, so the last one shows less than 100: slice 39 of 40
        // gives 98.
        const int percent = static_cast<int>(100.0 * k / job_.grid.count + 0.5);
        progress_.SetText(FormatC("%s %d%% done. ", title_.c_str(), percent));
        progress_.SetPos(percent);
        const int number = job_.numbering.Number(k);
        for (int side = 0; side < 2; ++side)
            if (Passes(side)) WriteSide(slot, side, k, number);
        if (job_.difference) WriteDifference(slot, k, number);
        // Checked once per slice, so the run ends after the slice that brings the count to 11 or
        // more. Those errors are already counted, hence the 0.
        if (result_.errors > 10) throw RegSaveAbort{0};
    }

    void WriteSide(const SliceSlot& slot, int side, int k, int number) {
        const RegLoadedSide& s = Side(side);
        if (!slot.cut[side])
            Fail(FormatC("\n Failed retrieving views for %s dataset!", SideName(side)));
        else if (s.save || job_.difference)
            for (int c = 0; c < s.count && c < 8; ++c) WriteChannel(slot, side, c, number);
        // Logs go out with the first slice, even if its planes could not be cut.
        if (k == 0 && s.save) Logs(side);
    }

    void WriteChannel(const SliceSlot& slot, int side, int c, int number) {
        // Reported before the save test, because a side that is not saved may still feed the
        // difference.
        if (!slot.cropped[side][c]) {
            Fail(FormatC("\nFailed obtaining %s image at sequence %d. ", SideName(side), number));
            return;
        }
        const RegLoadedSide& s = Side(side);
        if (!s.save) return;
        const RegSaveGrid& g = job_.grid;
        const std::string file = RegSliceFileName(s.series[c], number, s.digits, s.extension);
        if (!WriteRegSlice(file, s.extension, slot.planes[side][c].data(), g.width, g.height,
                           job_.pixelUm[0], job_.pixelUm[1], slot.ranges[side][c])) {
            Fail(FormatC("\nFailed writing %s image at sequence %d. ", SideName(side), number));
            return;
        }
        (side == 0 ? result_.lastTarget : result_.lastReference) = file;
    }

    void Logs(int side) {
        const RegLoadedSide& s = Side(side);
        for (int c = 0; c < s.count && c < 8; ++c) {
            // A channel without a series name or a volume gets no log.
            if (s.series[c].empty() || s.volumes[c] == nullptr) continue;
            const Img3DRecord& v = *s.volumes[c];
            RegChannelWindow window;
            // The display window is marked as applied only when the samples were mapped through
            // it.
            window.asDisplayed = !job_.originalRange;
            window.low = v.displayLow;
            window.high = v.displayHigh;
            window.bytesPerPixel = v.outputKind == 2 ? 2 : 1;
            if (!WriteRegChannelLog(s.series[c], s.digits,
                                    RegSourceLogPath(s.datasetFiles[c], s.digits), s.description,
                                    window, job_.stamp))
                Fail(RegLogFailureText(s.series[c]));
        }
    }

    void WriteDifference(const SliceSlot& slot, int k, int number) {
        // The log is tried once, with the first slice; its failure counts as an error but the
        // image is still written.
        if (k == 0 && !WriteRegDifferenceLog(
                          job_.differenceSeries, job_.target.digits,
                          RegSourceLogPath(job_.target.datasetFiles[0], job_.target.digits),
                          job_.differenceDescription, job_.differenceLimits, job_.stamp))
            Fail(RegLogFailureText(job_.differenceSeries));
        const RegSaveGrid& g = job_.grid;
        const std::string file = RegSliceFileName(job_.differenceSeries, number, job_.target.digits,
                                                  job_.differenceExtension);
        if (!WriteRegSlice(file, job_.differenceExtension, slot.difference.data(), g.width,
                           g.height, job_.pixelUm[0], job_.pixelUm[1], differenceRange_)) {
            const std::string& ext = job_.differenceExtension;
            Fail(ext == "tif" || ext == "bmp"
                     ? FormatC("\nFailed writing difference image at sequence %d. ", number)
                     : FormatC("\nFailed writing image at sequence %d: %s. ", number,
                               GetFileName(file).c_str()));
            return;
        }
        // Set after a successful write, so it names the last difference file that was completed.
        result_.lastDifference = file;
    }

    const RegLoadedSaveJob& job_;
    BlockReadProgress& progress_;
    const std::string title_;
    const size_t pixels_;
    // Members are initialised in the order they are declared, and the cutters take size_, so it
    // has to stay above them.
    const ResliceOutputSize size_;
    const RegistrationPlaneCutter targetCutter_, referenceCutter_;
    size_t planeBytes_[2] = {};
    bool narrow_[2] = {};
    RegGreyRange differenceRange_;
    int ahead_ = 0;
    std::vector<SliceSlot> slots_;
    RegLoadedSaveResult result_;
};

}  // namespace

RegLoadedSaveResult SaveRegisteredLoaded(const RegLoadedSaveJob& job, BlockReadProgress& progress) {
    // CutSlice reads the first target volume's size without a test, and the slice sizes are cast
    // to size_t, so these cases are turned away here with an empty result and no error counted.
    if (job.target.volumes[0] == nullptr || job.grid.count <= 0 || job.grid.sliceWidth <= 0 ||
        job.grid.sliceHeight <= 0)
        return {};
    return LoadedSaveRun(job, progress).Run();
}
