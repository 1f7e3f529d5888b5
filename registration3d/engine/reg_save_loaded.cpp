#include "registration3d/engine/reg_save_loaded.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "core/VolumeBuffer.h"
#include "document/engine/slice_block_reader.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "registration3d/engine/reg3d_volumes.h"
#include "registration3d/engine/reg_save_names.h"
#include "registration3d/engine/reg_save_options.h"
#include "registration3d/engine/reg_save_slices.h"
#include "registration3d/engine/registration_views.h"

std::string RegSaveProgressTitle(bool target, bool reference, bool difference) {
    const int kinds = int(target) + int(reference) + int(difference);
    return FormatC("Save %s%s%simage%s: ", target ? "target " : "", reference ? "reference " : "",
                   difference ? "difference " : "", kinds > 1 ? "s" : "");
}

namespace {

// Thrown to end the run: 1 for a stop, 0 for the error limit (added to the count).
struct RegSaveAbort {
    int add;
};

class LoadedSaveRun {
public:
    LoadedSaveRun(const RegLoadedSaveJob& job, BlockReadProgress& progress)
        : job_(job),
          progress_(progress),
          title_(RegSaveProgressTitle(job.target.save, job.reference.save, job.difference)) {
        const RegSaveGrid& g = job.grid;
        pixels_ = size_t(g.sliceWidth) * size_t(g.sliceHeight);
        for (int side = 0; side < 2; ++side) {
            const Img3DRecord* first = Side(side).volumes[0];
            const size_t bytes = first != nullptr && first->outputKind == 2 ? 2 : 1;
            for (auto& b : buffers_[side]) b.assign(pixels_ * bytes, 0);
            for (int c = 0; c < 8; ++c) Wrap(side, c, first);
        }
        differenceRange_ = DifferenceGreyRange(job.originalRange, job.targetHu, job.referenceHu,
                                               RegOutputBytes(job.differenceExtension));
    }

    RegLoadedSaveResult Run() {
        try {
            for (int k = 0; k < job_.grid.count; ++k) Slice(k);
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

    // Each channel's row table is laid once for the whole run, not once a plane; a channel in
    // page files is cut from its pages as before.
    void Wrap(int side, int c, const Img3DRecord* first) {
        const Img3DRecord* v = Side(side).volumes[c];
        if (v == nullptr || first == nullptr || v->memoryOutput == nullptr) return;
        VolumeBuffer& w = wrapped_[side][c];
        const int ok = first->outputKind == 2
                           ? w.Wrap16(reinterpret_cast<uint16_t*>(v->memoryOutput), first->width,
                                      first->height, first->depth, 1, 1)
                           : w.Wrap8(v->memoryOutput, first->width, first->height, first->depth,
                                     first->outputKind == 3 ? 3 : 1, 1);
        if (ok) wrappedTable_[side][c] = &w;
    }
    const char* SideName(int side) const { return side == 0 ? "target" : "reference"; }

    void Fail(const std::string& text) {
        result_.errorText += text;
        ++result_.errors;
    }

    void Slice(int k) {
        if (progress_.Stopped()) {
            result_.errorText += "\nUser interruption. ";
            result_.stopped = true;
            throw RegSaveAbort{1};
        }
        const int percent = static_cast<int>(100.0 * k / job_.grid.count + 0.5);
        progress_.SetText(FormatC("%s %d%% done. ", title_.c_str(), percent));
        progress_.SetPos(percent);
        const int number = job_.numbering.Number(k);
        for (int side = 0; side < 2; ++side) {
            if (side == 1 && !job_.referencePass) continue;
            Pass(side, k, number);
        }
        if (job_.difference) Difference(k, number);
        if (result_.errors > 10) throw RegSaveAbort{0};
    }

    void Pass(int side, int k, int number) {
        const RegLoadedSide& s = Side(side);
        const Img3DRecord* first = job_.target.volumes[0];
        const vec3 position(float(first->width / 2), float(first->height / 2),
                            float(job_.grid.z0 + k));
        void* planes[8] = {};
        for (int c = 0; c < 8; ++c)
            if (s.volumes[c] != nullptr) planes[c] = buffers_[side][c].data();
        const ResliceOutputSize size{job_.grid.sliceWidth, job_.grid.sliceHeight, 1};
        const int got = ExtractRegistrationViews(
            position, s.volumes, side == 0 ? &job_.rotation : nullptr, planes, nullptr, nullptr,
            side == 0 ? &job_.shift : nullptr, nullptr, 0, &size, wrappedTable_[side]);
        if (got < s.count) {
            Fail(FormatC("\n Failed retrieving views for %s dataset!", SideName(side)));
        } else {
            const int outBytes = RegOutputBytes(s.extension);
            for (int c = 0; c < s.count && c < 8; ++c) Channel(side, c, number, outBytes);
            const bool narrow = job_.difference && job_.originalRange && outBytes == 2 &&
                                RegOutputBytes(job_.differenceExtension) == 1;
            if (narrow)
                NarrowForDifference(buffers_[side][0].data(),
                                    size_t(job_.grid.width) * size_t(job_.grid.height));
        }
        if (k == 0 && s.save) Logs(side);
    }

    void Channel(int side, int c, int number, int outBytes) {
        const RegLoadedSide& s = Side(side);
        const Img3DRecord& v = *s.volumes[c];
        uint8_t* buffer = buffers_[side][c].data();
        const int bytes = v.outputKind == 2 ? 2 : 1;
        RegGreyRange range = ChannelGreyRange(v.huSlope, v.huIntercept, bytes);
        if (bytes == 2 && outBytes == 1) {
            const int lo = job_.originalRange ? 0 : v.displayLow;
            const int hi = job_.originalRange ? 65535 : v.displayHigh;
            MapChannel16To8(buffer, pixels_, lo, hi, range);
        } else if (bytes == 1) {
            const int lo = job_.originalRange ? 0 : v.displayLow;
            const int hi = job_.originalRange ? 255 : v.displayHigh;
            MapChannel8(buffer, pixels_, lo, hi, range);
        }
        if (!s.save && !job_.difference) return;
        const RegSaveGrid& g = job_.grid;
        if (job_.voi &&
            !CropInPlace(buffer, outBytes, g.sliceWidth, g.sliceHeight, g.sliceWidth * outBytes,
                         g.marginX + g.x0, g.marginY + g.y0, g.width, g.height)) {
            Fail(FormatC("\nFailed obtaining %s image at sequence %d. ", SideName(side), number));
            return;
        }
        if (!s.save) return;
        const std::string file = RegSliceFileName(s.series[c], number, s.digits, s.extension);
        if (!WriteRegSlice(file, s.extension, buffer, g.width, g.height, job_.pixelUm[0],
                           job_.pixelUm[1], range)) {
            Fail(FormatC("\nFailed writing %s image at sequence %d. ", SideName(side), number));
            return;
        }
        (side == 0 ? result_.lastTarget : result_.lastReference) = file;
    }

    void Logs(int side) {
        const RegLoadedSide& s = Side(side);
        for (int c = 0; c < s.count && c < 8; ++c) {
            if (s.series[c].empty() || s.volumes[c] == nullptr) continue;
            const Img3DRecord& v = *s.volumes[c];
            RegChannelWindow window;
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

    void Difference(int k, int number) {
        if (k == 0 && !WriteRegDifferenceLog(
                          job_.differenceSeries, job_.target.digits,
                          RegSourceLogPath(job_.target.datasetFiles[0], job_.target.digits),
                          job_.differenceDescription, job_.differenceLimits, job_.stamp))
            Fail(RegLogFailureText(job_.differenceSeries));
        const RegSaveGrid& g = job_.grid;
        uint8_t* t = buffers_[0][0].data();
        const uint8_t* r = buffers_[1][0].data();
        const bool wide = RegOutputBytes(job_.differenceExtension) == 2;
        if (wide)
            FormDifference16(reinterpret_cast<uint16_t*>(t), reinterpret_cast<const uint16_t*>(r),
                             pixels_);
        else
            FormDifference8(t, r, pixels_);
        const std::string file = RegSliceFileName(job_.differenceSeries, number, job_.target.digits,
                                                  job_.differenceExtension);
        if (!WriteRegSlice(file, job_.differenceExtension, t, g.width, g.height, job_.pixelUm[0],
                           job_.pixelUm[1], differenceRange_)) {
            const std::string& ext = job_.differenceExtension;
            Fail(ext == "tif" || ext == "bmp"
                     ? FormatC("\nFailed writing difference image at sequence %d. ", number)
                     : FormatC("\nFailed writing image at sequence %d: %s. ", number,
                               GetFileName(file).c_str()));
            return;
        }
        result_.lastDifference = file;
    }

    const RegLoadedSaveJob& job_;
    BlockReadProgress& progress_;
    const std::string title_;
    size_t pixels_ = 0;
    std::vector<uint8_t> buffers_[2][8];
    VolumeBuffer wrapped_[2][8];
    VolumeBuffer* wrappedTable_[2][8] = {};
    RegGreyRange differenceRange_;
    RegLoadedSaveResult result_;
};

}  // namespace

RegLoadedSaveResult SaveRegisteredLoaded(const RegLoadedSaveJob& job, BlockReadProgress& progress) {
    if (job.target.volumes[0] == nullptr || job.grid.count <= 0 || job.grid.sliceWidth <= 0 ||
        job.grid.sliceHeight <= 0)
        return {};
    return LoadedSaveRun(job, progress).Run();
}
