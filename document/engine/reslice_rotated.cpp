/*
 * Cuts up to three orthogonal planes of a volume through one point, by one of two routes.
 * ResliceRotated first maps the centre with PlaneCentre, then looks at the volume: a page store
 * goes to CutPages, which turns slices page by page, and voxels in memory go to ResliceSampler,
 * which samples along turned axes. ResliceSampler::Prepare must succeed before Cut or CutRows,
 * because it fills the wrapped volume and the axes that both read. Both routes poll the cancel
 * flag between steps and report progress as they go.
 */
#include "document/engine/reslice_rotated.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/VolumeBuffer.h"
#include "core/oblique_plane.h"
#include "document/engine/slice_rows.h"

namespace {

// A null flag means the caller cannot cancel.
bool Raised(const int* cancel) { return cancel != nullptr && *cancel != 0; }

void Report(int* progress, double percent) {
    if (progress != nullptr) *progress = static_cast<int>(std::lround(percent));
}

// The planes of a view turned about z alone, page by page: the page through the centre turned
// in place, and each page's turned row and column through the centre.
template <class T>
int CutPages(const ResliceVolume& volume, vec3 centre, float angle, uint8_t* transaxial,
             uint8_t* coronal, uint8_t* sagittal, int* progress, const int* cancel, int total) {
    MemManager& pages = *volume.pages;
    // 16-bit voxels come as samples == 2 but are one sample of T each, so row lengths in samples
    // and in bytes differ. At width 512, 16-bit data has 512 samples in 1024 bytes; colour has
    // 1536 samples in 1536 bytes.
    const int samples = volume.samples == 3 ? 3 : 1;
    const int32_t rowSamples = volume.width * samples;
    const size_t rowBytes = size_t(volume.width) * size_t(volume.samples);
    SliceRows slices(nullptr, &pages, volume.height);
    int done = 0;
    if (transaxial != nullptr) {
        if (Raised(cancel)) return 0;
        // Adding 0.5 and truncating rounds a non-negative position to the nearest slice: 41.5
        // gives 42, 41.4 gives 41.
        uint8_t** rows = slices.Load(static_cast<int32_t>(std::trunc(centre.z + 0.5f)));
        if (rows == nullptr) return 0;
        // The page is copied into the caller's buffer first, so the turn below works on the output
        // and not on the page's rows.
        for (int32_t r = 0; r < volume.height; ++r)
            std::memcpy(transaxial + size_t(r) * rowBytes, rows[r], rowBytes);
        // A smaller angle leaves the copied page exactly as it was read, without resampling.
        if (std::fabs(angle) > 1e-4f) {
            CImg<T, float> plane;
            if (!plane.Attach(reinterpret_cast<T*>(transaxial), SIZE{rowSamples, volume.height}, 1,
                              nullptr, 0))
                return 0;
            plane.Rotate(angle, 1, static_cast<unsigned char>(samples), 1.0f, false, nullptr,
                         false);
        }
        // The whole transaxial plane counts as one step, while the loop below counts one step per
        // page for each plane it fills.
        Report(progress, 100.0 / total);
        ++done;
    }
    if (coronal == nullptr && sagittal == nullptr) return 1;
    const int x = static_cast<int>(std::trunc(centre.x + 0.5f)),
              y = static_cast<int>(std::trunc(centre.y + 0.5f));
    // A sagittal row is a column of the slice, so it holds height pixels, not width.
    const size_t columnBytes = size_t(volume.height) * size_t(volume.samples);
    // Page i fills row i of both planes. The loop also stops at volume.slices, the number of rows
    // counted for the outputs; if the store has fewer pages, the remaining rows are left
    // untouched.
    for (int32_t i = 0; i < pages.pageCount && i < volume.slices; ++i) {
        if (Raised(cancel)) return 0;
        uint8_t** rows = slices.Load(i);
        if (rows == nullptr) return 0;
        const BorrowedImage<T> page(rows, rowSamples, volume.height);
        page.image.GetRotatedRowColumn(
            angle, x, y, coronal ? reinterpret_cast<T*>(coronal + size_t(i) * rowBytes) : nullptr,
            sagittal ? reinterpret_cast<T*>(sagittal + size_t(i) * columnBytes) : nullptr, 1,
            static_cast<unsigned char>(samples), false);
        done += (coronal != nullptr) + (sagittal != nullptr);
        Report(progress, done * 100.0 / total);
    }
    return 1;
}

}  // namespace

ResliceGeometry::ResliceGeometry(const ResliceVolume& volume_, const RegPose& view_,
                                 const RigidTransParams& transform)
    : volume(volume_), view(view_) {
    // Lengths are measured in x pixels so that turns act on a grid with equal spacing. Pixel sizes
    // 0.5, 0.5 and 2.0 give ry = 1 and rz = 4. pixelX must not be zero.
    ry = volume.pixelY / volume.pixelX;
    rz = volume.pixelZ / volume.pixelX;
    const float* a = transform.angle;
    if (std::fabs(a[0]) > 1e-6f || std::fabs(a[1]) > 1e-6f || std::fabs(a[2]) > 1e-6f) {
        turn.SetEulerAngles(a[0], a[1], a[2]);
        rotated = true;
    }
    const float* s = transform.shift;
    shift = vec3(s[0], s[1], s[2]);
    if (std::fabs(s[0]) > 1e-6f || std::fabs(s[1]) > 1e-6f || std::fabs(s[2]) > 1e-6f) {
        // The shift is given in voxels, so it is scaled to x pixels, turned, and scaled back. With
        // ry = 1 and rz = 4, a shift of 2 slices is 8 units long; turned wholly onto y it becomes
        // 8 rows.
        if (rotated) {
            vec3 w;
            turn.FromPoseCoords(w, vec3(s[0], ry * s[1], rz * s[2]));
            shift = vec3(w.x, w.y / ry, w.z / rz);
        }
        shifted = true;
    }
}

// Carries the centre through the transform's turn about the middle of the volume. The view's
// rotation takes no part in the mapping itself; it turns the sampling axes in Prepare.
vec3 ResliceGeometry::PlaneCentre(vec3 centre) const {
    const bool turned = std::fabs(double{view.rotation.w} - 1.0) > 1e-7 || rotated;
    if (!turned) return centre;
    const float cx = volume.centreX, cy = volume.centreY, halfDepth = float(volume.slices) * 0.5f;
    vec3 w;
    // Offsets from the middle are turned in x pixel units and then converted back to voxels. With
    // 40 slices and rz = 4, z = 25 becomes 100 - 80 = 20; if the turn leaves it alone, (80 + 20) /
    // 4 gives 25 again.
    turn.FromPoseCoords(
        w, vec3(centre.x - cx, ry * centre.y - ry * cy, rz * centre.z - halfDepth * rz));
    return vec3(cx + w.x, (ry * cy + w.y) / ry, (halfDepth * rz + w.z) / rz);
}

// Only the geometry is worked out here, so Geometry() can be used before Prepare, and also for a
// volume that has no voxels in memory.
ResliceSampler::ResliceSampler(const ResliceVolume& volume, const RegPose& view,
                               const RigidTransParams& transform)
    : geometry_(volume, view, transform) {}

bool ResliceSampler::Prepare(std::string& message) {
    const ResliceVolume& volume = geometry_.volume;
    const int wrappedOk =
        volume.data == nullptr ? 0
        : volume.samples == 2
            ? wrapped_.Wrap16(static_cast<uint16_t*>(volume.data), volume.width, volume.height,
                              volume.slices, 1, 1)
            : wrapped_.Wrap8(static_cast<uint8_t*>(volume.data), volume.width, volume.height,
                             volume.slices, volume.samples == 3 ? 3 : 1, 1);
    if (!wrappedOk) {
        message = "Image volume is not initialized properly: no image found. \n";
        return false;
    }
    wrapped_.scaleX = volume.pixelX;
    wrapped_.scaleY = geometry_.ry;
    wrapped_.scaleZ = geometry_.rz;
    // The same middle that PlaneCentre turns about, with z in slices; change the two together.
    wrapped_.centreX = volume.centreX;
    wrapped_.centreY = volume.centreY;
    wrapped_.centreZ = float(volume.slices) * 0.5f;
    const RegPose& turn = geometry_.turn;
    // Each sampling axis is an axis of the transform's turn, turned again by the view. They depend
    // on nothing that varies between cuts, so one Prepare serves many planes.
    geometry_.view.RotateVector(axes_[0], turn.axis0, 0);
    geometry_.view.RotateVector(axes_[1], turn.axis1, 0);
    geometry_.view.RotateVector(axes_[2], turn.axis2, 0);
    return true;
}

int ResliceSampler::Cut(int plane, vec3 planeCentre, void* out,
                        const ResliceOutputSize* sizes) const {
    // The row range is ignored when the whole plane is cut.
    return Sample(plane, planeCentre, out, sizes, 0, INT_MAX, true);
}

int ResliceSampler::CutRows(int plane, vec3 planeCentre, void* out, const ResliceOutputSize* sizes,
                            int firstRow, int endRow) const {
    return Sample(plane, planeCentre, out, sizes, firstRow, endRow, false);
}

int ResliceSampler::Sample(int plane, vec3 planeCentre, void* out, const ResliceOutputSize* sizes,
                           int firstRow, int endRow, bool wholePlane) const {
    const ResliceVolume& volume = geometry_.volume;
    const int32_t w = sizes ? sizes->width : volume.width,
                  h = sizes ? sizes->height : volume.height,
                  d = sizes ? sizes->depth : volume.slices;
    const float ry = geometry_.ry, rz = geometry_.rz;
    // Each plane takes two of the prepared axes and its step along them. A coronal or sagittal row
    // advances by rz, one slice, and a sagittal sample by ry, one image row. Other output sizes
    // change how many samples are cut, not the step between them.
    const struct {
        int u, v;
        SIZE size;
        float stepU, stepV;
    } planes[] = {{0, 1, {w, h}, 1.0f, 1.0f}, {0, 2, {w, d}, 1.0f, rz}, {1, 2, {h, d}, ry, rz}};
    // The index is not checked: plane must be 0, 1 or 2.
    const auto& p = planes[plane];
    const vec3* shiftBy = geometry_.shifted ? &geometry_.shift : nullptr;
    // Colour and grey share the 8-bit samplers; the output must be a 16-bit buffer when samples is
    // 2.
    if (volume.samples == 2) {
        auto* samples = static_cast<uint16_t*>(out);
        return wholePlane
                   ? SampleObliquePlane16(&wrapped_, planeCentre, axes_[p.u], axes_[p.v], samples,
                                          &p.size, nullptr, nullptr, p.stepU, p.stepV, 1, shiftBy)
                   : SampleObliquePlaneRows16(&wrapped_, planeCentre, axes_[p.u], axes_[p.v],
                                              samples, &p.size, nullptr, nullptr, p.stepU, p.stepV,
                                              1, shiftBy, firstRow, endRow);
    }
    auto* samples = static_cast<uint8_t*>(out);
    return wholePlane ? SampleObliquePlane8(&wrapped_, planeCentre, axes_[p.u], axes_[p.v], samples,
                                            &p.size, nullptr, nullptr, p.stepU, p.stepV, 1, shiftBy)
                      : SampleObliquePlaneRows8(&wrapped_, planeCentre, axes_[p.u], axes_[p.v],
                                                samples, &p.size, nullptr, nullptr, p.stepU,
                                                p.stepV, 1, shiftBy, firstRow, endRow);
}

int ResliceRotated(const ResliceVolume& volume, std::string& message, vec3 centre,
                   const RegPose& view, const RigidTransParams& transform, void* transaxial,
                   void* coronal, void* sagittal, int* progress, const int* cancel,
                   const ResliceOutputSize* sizes) {
    // Cleared first, so that text from an earlier call is not taken for an error of this one.
    message.clear();
    // Counted in the steps of CutPages: 100 slices and all three planes make 1 + 100 + 100 = 201.
    const int total =
        (transaxial ? 1 : 0) + (coronal ? volume.slices : 0) + (sagittal ? volume.slices : 0);
    ResliceSampler sampler(volume, view, transform);
    const ResliceGeometry& geometry = sampler.Geometry();
    centre = geometry.PlaneCentre(centre);
    Report(progress, 0);
    try {
        if (volume.pages != nullptr) {
            float degrees = 0;
            // A turn about z keeps every output row within one page. A tilt or a transform could
            // need voxels of many pages for a single row, so it is refused before anything is
            // written.
            if (GetRotationAngleZ(view, &degrees) != 0 || geometry.rotated || geometry.shifted) {
                message =
                    "Not implemented: 3D rotation/shift required, but data is kept in a "
                    "memory-mapped file. \n";
                return 0;
            }
            auto* xy = static_cast<uint8_t*>(transaxial);
            auto* xz = static_cast<uint8_t*>(coronal);
            auto* zy = static_cast<uint8_t*>(sagittal);
            // The slices are turned by the negated view angle, as CutAboutZ does in the worker.
            return volume.samples == 2 ? CutPages<uint16_t>(volume, centre, -degrees, xy, xz, zy,
                                                            progress, cancel, total)
                                       : CutPages<uint8_t>(volume, centre, -degrees, xy, xz, zy,
                                                           progress, cancel, total);
        }
        if (!sampler.Prepare(message)) return 0;
        void* const outputs[3] = {transaxial, coronal, sagittal};
        int result = 0, k = 0;
        // Cancelling takes effect between planes: one already begun is completed, and finished
        // planes stay in their buffers. The value returned is that of the last plane cut, or 0
        // when none was wanted.
        for (int plane = 0; plane < 3; ++plane) {
            if (outputs[plane] == nullptr) continue;
            if (Raised(cancel)) return 0;
            result = sampler.Cut(plane, centre, outputs[plane], sizes);
            Report(progress, ++k * 100.0 / total);
        }
        return result;
    } catch (const std::exception& error) {
        // The outputs may be partly written by the time an exception arrives here.
        message = error.what();
        return 0;
    }
}
