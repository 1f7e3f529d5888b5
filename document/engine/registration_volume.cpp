/*
 * Resamples a dataset on disk to the output's pixel and slice size without needing all of it in
 * memory at once. PlanRegistrationLoad works out the factors and the region, and a
 * RegistrationFiller then repeats one cycle: read a block into the intermediate volume, sample the
 * output slices it covers, store each. CheckRegistrationRecords has to pass before planning,
 * because the plan follows the global pointer and divides by its pixel sizes. Inside the filler a
 * failure is thrown as Failed, which FillRegistrationVolume turns into 0.
 */
#include "document/engine/registration_volume.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/MemPageView.h"
#include "core/oblique_plane.h"
#include "platform/c_locale.h"

namespace {

// Carries no text, since the failing step adds its own to the message.
struct Failed {};

// Adding 0.5 and truncating rounds to nearest for non-negative values only; the plan passes an
// offset through it only when it is above zero.
int32_t Rounded(double value) { return static_cast<int32_t>(value + 0.5); }
int32_t Factor(double ratio) { return ratio >= 1 ? Rounded(ratio) : 1; }
bool NotWhole(double value) { return std::fabs(value - std::round(value)) > 0.01; }

// The file-name part of a path.
std::string NamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Allocates the intermediate volume, shrinking it by 5 % (at least a slice) per failure.
void AllocateIntermediate(const Img3DRecord& img3D, const RegistrationPlan& plan, double available,
                          VolumeBuffer& volume, int64_t& slices, std::string& message) {
    const ImgDscpGlobal& global = *img3D.pImgDscpGlobal;
    while (true) {
        // Fewer slices than one output slice needs are of no use, and a region outside the dataset
        // leaves a width or height below 1. Both end the retries here.
        if (slices < std::max(plan.group, 1) || plan.width < 1 || plan.height < 1) {
            message += FormatC(
                "\n  Failed to allocate minimum intermediate 3D volume of %d x %d x %d x %d "
                "(%.2fMB)",
                plan.group, plan.width, plan.height, img3D.outputKind,
                double(plan.sliceBytes) * plan.group / 1000000);
            message += FormatC("\n  Current available memory is: %.2f MB ", available / 1000000);
            throw Failed{};
        }
        const int32_t n = int32_t(std::min<int64_t>(slices, INT32_MAX));
        const int ok =
            img3D.outputKind == 2
                ? AllocateVolume16(&volume, n, plan.width, plan.height, 1, 0, 0, 0, plan.width,
                                   plan.height, n, 1)
                : AllocateVolume8(&volume, n, plan.width, plan.height, 1, 0, 0, 0, plan.width,
                                  plan.height, n, img3D.outputKind == 3 ? 3 : 1);
        // Only scaleX is a length; the other two are ratios to it. With 0.5 mm pixels, 2 mm
        // slices, fx 2 and fz 1, scaleX is 1 and scaleZ is 2 / 1 = 2.
        if (ok && volume.rows != nullptr) {
            slices = n;
            volume.scaleX = plan.fx * global.pixelSizeX;
            volume.scaleY = global.pixelSizeY / global.pixelSizeX;
            volume.scaleZ = plan.fz * global.pixelSizeZ / (plan.fx * global.pixelSizeX);
            volume.centreX = plan.centreX;
            volume.centreY = plan.centreY;
            return;
        }
        // 100 slices become 95; below 20 the quotient is 0 and the count falls by one, so each
        // retry asks for less.
        slices -= std::max<int64_t>(1, slices / 20);
    }
}

// Counts every non-zero value of a sampled plane.
template <class T>
void CountValues(const T* values, size_t count, float* histogram) {
    // 16-bit values are binned by their high byte to fit 256 entries: 4660 goes to bin 18.
    for (size_t k = 0; k < count; ++k)
        if (values[k] != 0) histogram[sizeof(T) == 2 ? values[k] >> 8 : values[k]] += 1;
}

// Holds references to the caller's objects, so it must not outlive the call that makes it.
class RegistrationFiller {
public:
    RegistrationFiller(Img3DRecord& img3D, const RegistrationPlan& plan,
                       const RegistrationFill& fill, const ImageReadContext& context,
                       BlockReadProgress* progress, std::string& message)
        : img3D_(img3D),
          global_(*img3D.pImgDscpGlobal),
          plan_(plan),
          fill_(fill),
          context_(context),
          progress_(progress),
          message_(message) {}

    void Run(double available) {
        int64_t s = SlicesThatFit(plan_, available);
        AllocateIntermediate(img3D_, plan_, available, volume_, s, message_);
        // The allocation may have lowered s, so m has to be computed after it.
        const int32_t m = OutputSlicesPerFill(plan_, s);
        message_ = FormatC("Load %s", fill_.read.fileName.c_str());
        if (progress_ != nullptr) {
            progress_->SetText(message_);
            progress_->SetPos(0);
        }
        // The message served as progress text; from here on it holds only what the steps below
        // add.
        message_.clear();
        const size_t samples =
            size_t(img3D_.width) * size_t(img3D_.height) * (img3D_.outputKind == 3 ? 3 : 1);
        plane_.assign(samples * (img3D_.outputKind == 2 ? 2 : 1), 0);
        // The inner loop advances i. Since m is at least 1, every pass makes progress.
        for (int32_t i = 0; i < img3D_.depth;) {
            // For positions from zero up, truncation picks the global slice at or before output
            // slice i, which becomes slice 0 of the refilled volume. At 7.5 the block starts at 7.
            const int32_t q = int32_t(GlobalSlice(i));
            if (progress_ != nullptr && progress_->Stopped()) {
                message_ += "\nCancelled.";
                throw Failed{};
            }
            if (progress_ != nullptr)
                progress_->SetText(FormatC("Load (%d-slices @ %d): %s ", int(s), i,
                                           NamePart(fill_.read.fileName).c_str()));
            Refill(int32_t(s), q);
            for (int32_t k = 0; k < m && i < img3D_.depth; ++k, ++i) SampleSlice(i, q, int32_t(s));
        }
    }

private:
    // Where output slice i lies among the global slices.
    double GlobalSlice(int32_t i) const {
        // The position is counted in output slices and then scaled to global ones: at 10 mm, with
        // 2 mm output and 1 mm global slices, slice 3 lies at (5 + 3) * 2 = 16.
        return (img3D_.zPosition / double(img3D_.pixelSizeZ) + i) * plan_.rz;
    }

    void Refill(int32_t s, int32_t q) {
        SliceBlockRequest read = fill_.read;
        read.maxSlices = s;
        // With seqFirst 10 and seqStep 2, q = 7 starts at sequence 24.
        read.startSequence = fill_.seqFirst + q * fill_.seqStep;
        read.firstSlice = 0;
        read.volume8 = img3D_.outputKind == 2 ? nullptr : &volume_;
        read.volume16 = img3D_.outputKind == 2 ? &volume_ : nullptr;
        read.averageSlices = plan_.averageSlices;
        read.extraOffset = nullptr;
        // The reader places the region at f x offset source pixels: the offsets are the region
        // origin in intermediate voxels.
        volume_.offsetX = float(plan_.x0) / plan_.fx;
        volume_.offsetY = float(plan_.y0) / plan_.fx;
        volume_.offsetZ = 0;
        const int ok = ReadSliceBlock(read, context_, progress_, message_);
        // Sampling works in the volume's own voxels, where the centre was given.
        volume_.offsetX = volume_.offsetY = 0;
        if (!ok) {
            message_ += FormatC(
                "\n   Failed to refill intermediate 3D image buffer (%d x %d x %d, starting "
                "sequence: %d).",
                s, plan_.width, plan_.height, q);
            throw Failed{};
        }
    }

    // Each axis keeps the recorded start unless output and dataset differ in extent by more than
    // one dataset pixel. Then the distance from offset to centre is converted to output pixels:
    // centre 256, offset 100 and pixels of 0.5 mm against 1 mm give 156 * 0.5 / 1 = 78.
    void StartPosition(float& x, float& y) const {
        x = img3D_.startX;
        y = img3D_.startY;
        if (fill_.keepStart) return;
        // The offsets are where the output starts, in dataset pixels: the dataset's centre shows
        // that far past them.
        if (std::fabs(img3D_.width * img3D_.pixelSizeX - global_.width * global_.pixelSizeX) >
            global_.pixelSizeX)
            x = (global_.centreX - img3D_.offsetX) * global_.pixelSizeX / img3D_.pixelSizeX;
        if (std::fabs(img3D_.height * img3D_.pixelSizeY - global_.height * global_.pixelSizeY) >
            global_.pixelSizeY)
            y = (global_.centreY - img3D_.offsetY) * global_.pixelSizeY / img3D_.pixelSizeY;
    }

    // q must be the value given to the last Refill, as z is measured from it. Global position 7.5
    // with q 7 and fz 3 gives z = 0.167 intermediate slices.
    void SampleSlice(int32_t i, int32_t q, int32_t s) {
        // (i x local z + z position - q x global z) / (fz x global z), in the terms q was
        // computed from, so that a slice that lies on an intermediate slice is not taken for
        // the one before by a rounding error.
        const float z = float((GlobalSlice(i) - q) / plan_.fz);
        float startX = 0, startY = 0;
        StartPosition(startX, startY);
        // Intermediate voxels per output pixel, the part of the ratio that the whole factor leaves
        // over: 2.5 / 3 = 0.833.
        const float step = plan_.rxy / plan_.fx;
        const SIZE size{img3D_.width, img3D_.height};
        const vec3 centre(0, 0, z), axisX(1, 0, 0), axisY(0, 1, 0);
        const bool sixteen = img3D_.outputKind == 2;
        const int sampled =
            sixteen ? SampleObliquePlane16(&volume_, centre, axisX, axisY,
                                           reinterpret_cast<uint16_t*>(plane_.data()), &size,
                                           &startX, &startY, step, step, 1, nullptr)
                    : SampleObliquePlane8(&volume_, centre, axisX, axisY, plane_.data(), &size,
                                          &startX, &startY, step, step, 1, nullptr);
        // Store runs only if sampling succeeded, so a failed plane is not written.
        if (!sampled || !Store(i)) throw SliceFailed(i, q, s);
        // Adds to the counts already there, slice after slice; for colour each channel value is
        // counted on its own.
        if (fill_.histogram && img3D_.histogram != nullptr) {
            if (sixteen)
                CountValues(reinterpret_cast<const uint16_t*>(plane_.data()), plane_.size() / 2,
                            img3D_.histogram);
            else
                CountValues(plane_.data(), plane_.size(), img3D_.histogram);
        }
    }

    Failed SliceFailed(int32_t i, int32_t q, int32_t s) {
        message_ += FormatC(
            "\n  Failed in loading slice %d from intermediate buffer ( %d x %d x%d, starting "
            "sequence: %d) ",
            i, s, plan_.width, plan_.height, q);
        return Failed{};
    }

    // Copies the sampled plane into output slice i.
    bool Store(int32_t i) {
        const size_t rowBytes = plane_.size() / size_t(img3D_.height);
        // Memory output comes first when set. The stride may differ from the packed row, so the
        // shorter of the two bounds each copy and any padding keeps its old content.
        if (img3D_.memoryOutput != nullptr) {
            const size_t stride = size_t(img3D_.stride);
            uint8_t* slice = img3D_.memoryOutput + size_t(i) * stride * size_t(img3D_.height);
            for (int32_t y = 0; y < img3D_.height; ++y)
                std::memcpy(slice + size_t(y) * stride, plane_.data() + size_t(y) * rowBytes,
                            std::min(rowBytes, stride));
            return true;
        }
        MemManager& store = *img3D_.diskOutput;
        // One view serves all slices, so each page is detached before the next is attached.
        if (!view_.AttachPage(&store, i, 0, 0, 0, nullptr)) return false;
        auto* page = static_cast<uint8_t*>(view_.viewBase);
        const size_t pageRow = std::min<size_t>(rowBytes, store.stride);
        for (int32_t y = 0; y < img3D_.height && y < store.height; ++y)
            std::memcpy(page + size_t(y) * store.stride, plane_.data() + size_t(y) * rowBytes,
                        pageRow);
        return view_.Detach() != 0;
    }

    Img3DRecord& img3D_;
    const ImgDscpGlobal& global_;
    const RegistrationPlan& plan_;
    const RegistrationFill& fill_;
    const ImageReadContext& context_;
    BlockReadProgress* progress_;
    std::string& message_;
    VolumeBuffer volume_;
    std::vector<uint8_t> plane_;
    MemPageView view_;
};

}  // namespace

bool CheckRegistrationRecords(const Img3DRecord& img3D, const DatasetInfo& dsInfoOrig,
                              std::string& message) {
    const ImgDscpGlobal* global = img3D.pImgDscpGlobal;
    const char* reason = nullptr;
    // The first failing test gives the reason, and the order matters: null is ruled out before the
    // record is read, and tiny pixel sizes before a later test divides by them. Pixels of 0.5 mm
    // with 1.5 mm slices need a sequence step of 3, within 0.1.
    if (global == nullptr)
        reason = "  Global image description in img3D is not initialized!";
    else if (global->width < 1 || global->height < 1 || global->NrSlice < 1 ||
             global->pixelSizeX < 1e-6f || global->pixelSizeY < 1e-6f || global->pixelSizeZ < 1e-6f)
        reason = "  Global image description in img3D is not properly defined!";
    else if (img3D.width < 1 || img3D.height < 1 || img3D.depth < 1 || img3D.pixelSizeX < 1e-6f ||
             img3D.pixelSizeY < 1e-6f || img3D.pixelSizeZ < 1e-6f)
        reason = "  Image description in img3D is not properly defined!";
    else if (dsInfoOrig.iTotalSeq != global->NrSlice)
        reason = "  Inconsistent input (dsInfoOrig.iTotalSeq != img3D.pImgDscpGlobal->NrSlice)!";
    else if (std::fabs(dsInfoOrig.iSeqStep - global->pixelSizeZ / global->pixelSizeX) > 0.1f)
        reason =
            "  Inconsistent input (z-pixel is not multiple of x/y-pixel; or sequence step does not "
            "correspond to z/x-pixel ratio)!";
    else if (std::fabs(global->pixelSizeX - global->pixelSizeY) > 1e-6f ||
             std::fabs(img3D.pixelSizeX - img3D.pixelSizeY) > 1e-6f)
        reason = "  Non isotropical 2D pixel (global)!";
    else if (img3D.diskOutput != nullptr && img3D.memoryOutput != nullptr &&
             img3D.outputKind >= 1 && img3D.outputKind <= 3)
        reason = "  Confusion, Both output arrays (in RAM and MemManager) are initialized! ";
    else if (img3D.diskOutput == nullptr && img3D.memoryOutput == nullptr)
        reason = "  Output array (RAM or MemManager) is not initialized. ";
    if (reason != nullptr) message += reason;
    return reason == nullptr;
}

RegistrationPlan PlanRegistrationLoad(const Img3DRecord& img3D, int zAveraging) {
    const ImgDscpGlobal& global = *img3D.pImgDscpGlobal;
    RegistrationPlan p;
    p.rxy = img3D.pixelSizeX / global.pixelSizeX;
    p.rz = img3D.pixelSizeZ / global.pixelSizeZ;
    p.fx = Factor(p.rxy);
    p.fz = Factor(p.rz);
    p.nonIntegerZ = NotWhole(p.rz) || NotWhole(img3D.offsetZ);
    // A fractional output slice can touch part of a global slice at either end, hence the extras:
    // a ratio of 2.4 gives 2 + 1 + 1 = 4, and 0.4 gives 1.
    p.group = p.nonIntegerZ ? int32_t(p.rz) + 1 + (p.rz > 1 ? 1 : 0) : int32_t(p.rz);
    // These zAveraging values switch grouping off, which also leaves averageSlices false.
    if (p.group > 1 && p.rz >= 1 &&
        (zAveraging == 0 || zAveraging == 2 || zAveraging == 4 || zAveraging == 5))
        p.group = 1;
    p.averageSlices = p.rz >= 1 && p.group > 1;

    p.nonIntegerPlane = NotWhole(p.rxy) || NotWhole(img3D.offsetX) || NotWhole(img3D.offsetY);
    p.x0 = img3D.offsetX > 0 ? Rounded(img3D.offsetX) : 0;
    p.y0 = img3D.offsetY > 0 ? Rounded(img3D.offsetY) : 0;
    const int32_t grow = p.nonIntegerPlane ? 2 : 0;
    // The region is in source pixels and bounded by the dataset. Width 200 at a ratio of 2.5 gives
    // 500, plus 2 for partly covered edge pixels; from x0 = 30 in a dataset 512 wide only 482
    // remain.
    p.regionWidth = std::min(global.width, Rounded(img3D.width * p.rxy)) + grow;
    p.regionHeight = std::min(global.height, Rounded(img3D.height * p.rxy)) + grow;
    p.regionWidth = std::min(p.regionWidth, global.width - p.x0);
    p.regionHeight = std::min(p.regionHeight, global.height - p.y0);
    const bool divided = p.nonIntegerPlane || p.fx > 1;
    // Rounds up so that a last partial voxel is kept: (482 + 2) / 3 = 161.
    p.width = divided ? (p.regionWidth + p.fx - 1) / p.fx : p.regionWidth;
    p.height = divided ? (p.regionHeight + p.fx - 1) / p.fx : p.regionHeight;
    p.centreX = (global.centreX - p.x0) / p.fx;
    p.centreY = (global.centreY - p.y0) / p.fx;

    p.sliceBytes = int64_t(p.width) * p.height * img3D.outputKind;
    p.slicesWanted = img3D.depth;
    // With whole ratios one intermediate slice is planned per output slice. Otherwise the count
    // follows the global span: 40 output slices at 2.5 are 100 global slices, or 34 groups of 3.
    if (p.nonIntegerZ) {
        p.slicesWanted = Rounded(img3D.depth * double(p.rz));
        if (p.fz > 1) p.slicesWanted = (p.slicesWanted + p.fz - 1) / p.fz;
    }
    return p;
}

// Leaves free the smaller of 10 % and 200 MB: of 1 GB it grants 900 MB, of 4 GB 3.8 GB.
double LoadMemoryLimit(double available) { return std::max(0.9 * available, available - 2e8); }

int64_t SlicesThatFit(const RegistrationPlan& plan, double available) {
    // Zero avoids the division below and makes the allocation report its failure.
    if (plan.sliceBytes <= 0) return 0;
    const double bytes =
        std::min(LoadMemoryLimit(available), double(plan.sliceBytes) * double(plan.slicesWanted));
    return int64_t(std::ceil(bytes / double(plan.sliceBytes)));
}

// With fz 3 and a ratio of 2.5, 34 intermediate slices span 102 global ones and yield 40 output
// slices, 40.8 truncated.
int32_t OutputSlicesPerFill(const RegistrationPlan& plan, int64_t slices) {
    // A fill that yields no output slice would be read again and again.
    const int64_t m = plan.nonIntegerZ ? int64_t(slices * plan.fz / plan.rz) : slices;
    return int32_t(std::clamp<int64_t>(m, 1, INT32_MAX));
}

int FillRegistrationVolume(Img3DRecord& img3D, const RegistrationPlan& plan,
                           const RegistrationFill& fill, const ImageReadContext& context,
                           double available, BlockReadProgress* progress, std::string& message) {
    try {
        RegistrationFiller(img3D, plan, fill, context, progress, message).Run(available);
        return 1;
    } catch (const Failed&) {
        return 0;
    } catch (...) {
        message += "  Exception caught. \n";
        return 0;
    }
}
