/*
 * Cuts orthogonal views, or maximum projections, of registered volumes at a given position,
 * rotation and shift. ExtractRegistrationViews handles a single request: it reslices channel after
 * channel or, in mode 1, sweeps one channel with ProjectChannel. RegistrationPlaneCutter is for
 * repeated transaxial cuts: its constructor prepares a sampler per channel where it can, and Cut
 * reuses them. On both roads the first usable volume sets the dimensions and sample type for all
 * channels, so output buffers have to follow that volume, not their own.
 */
#include "registration3d/engine/registration_views.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/band_pool.h"
#include "core/vector_clones.h"
#include "document/engine/reslice_rotated.h"
#include "platform/c_locale.h"

namespace {

ResliceVolume VolumeOf(const Img3DRecord& r) {
    ResliceVolume v;
    v.width = r.width;
    v.height = r.height;
    v.slices = r.depth;
    v.samples = r.outputKind;
    // The centre is half the size in voxels, so 512 columns give 256.
    v.centreX = r.width * 0.5f;
    v.centreY = r.height * 0.5f;
    // Missing pixel sizes fall back in order: x to 1, then y and z to x. The order matters,
    // because the next two lines read v.pixelX.
    v.pixelX = r.pixelSizeX > 0 ? r.pixelSizeX : 1.0f;
    v.pixelY = r.pixelSizeY > 0 ? r.pixelSizeY : v.pixelX;
    v.pixelZ = r.pixelSizeZ > 0 ? r.pixelSizeZ : v.pixelX;
    v.data = r.memoryOutput;
    v.pages = r.diskOutput;
    return v;
}

// Each 32-bit maximum raised by its sample of a row. Cloned for AVX2, which compares eight 32-bit
// values in one instruction; the baseline has no unsigned 32-bit maximum.
TQ_VECTOR_CLONES void RaiseMaxima(uint32_t* __restrict maxima,
                                                           const uint8_t* __restrict row, int n) {
    // Samples are widened before the comparison. __restrict promises that maxima and row do not
    // overlap; the callers keep them in separate vectors.
    for (int x = 0; x < n; ++x) maxima[x] = std::max(maxima[x], uint32_t(row[x]));
}

TQ_VECTOR_CLONES void RaiseMaxima(uint32_t* __restrict maxima,
                                                           const uint16_t* __restrict row, int n) {
    for (int x = 0; x < n; ++x) maxima[x] = std::max(maxima[x], uint32_t(row[x]));
}

template <class T>
T RowMaximum(const T* row, int n) {
    // Zero is the lowest value of the unsigned sample types used here, so it is a valid start, and
    // an empty row gives 0.
    T m = 0;
    for (int x = 0; x < n; ++x) m = std::max(m, row[x]);
    return m;
}

// A channel cut as the first active one decides: its size and type.
ResliceVolume ChannelVolume(const Img3DRecord& r, const ResliceVolume& first) {
    // The centre and the pixel sizes remain the channel's own; only dimensions and sample type are
    // replaced below.
    ResliceVolume v = VolumeOf(r);
    v.width = first.width;
    v.height = first.height;
    v.slices = first.slices;
    v.samples = first.samples;
    return v;
}

RigidTransParams ShiftOnly(const vec3* shift) {
    RigidTransParams transform;
    // Without a shift the transform keeps its default values.
    if (shift != nullptr) {
        transform.shift[0] = shift->x;
        transform.shift[1] = shift->y;
        transform.shift[2] = shift->z;
    }
    return transform;
}

// The sweep of one channel's transformed volume, slice by slice: each transaxial plane raises
// the three projections (32-bit maxima), which are written out once every slice was taken.
// Slices are cut in batches through one sampler set up for the sweep, the same band of rows of
// every plane of a batch together, so that the voxels neighbouring planes share are still in
// the cache. Stop is asked for every slice of a batch, in order, before the batch is cut, so a
// stop leaves the plane before it in the channel's transaxial buffer as a slice-by-slice sweep
// would.
template <class T>
bool ProjectChannel(const ResliceVolume& volume, vec3 position, const RegPose& view,
                    const RigidTransParams& transform, T* plane, T* coronal, T* sagittal,
                    BlockReadProgress* progress) {
    ResliceSampler sampler(volume, view, transform);
    std::string message;
    // Prepare has to succeed before rows are cut; on failure the output buffers have not been
    // touched.
    if (!sampler.Prepare(message)) return false;
    const int X = volume.width, Y = volume.height, Z = volume.slices;
    const size_t planeSize = size_t(X) * size_t(Y);
    constexpr int kBatch = 32, kBandRows = 8;
    // A volume of 100 slices is taken in batches starting at 0, 32, 64 and 96, the last with 4
    // slices. The batch size also sets the memory: 32 planes of 512 x 512 16-bit pixels take 16
    // MiB.
    const int batch = std::min(kBatch, Z);
    std::vector<T> planes(planeSize * size_t(batch));
    std::vector<vec3> centres(static_cast<size_t>(batch));
    // The three projections are X x Y, X x Z and Y x Z. They start at zero, so the first slice
    // sets them.
    std::vector<uint32_t> top(planeSize, 0), front(size_t(X) * Z, 0), side(size_t(Y) * Z, 0);
    // Atomic because several bands may set it at the same time.
    std::atomic<bool> failed{false};
    for (int z0 = 0; z0 < Z; z0 += batch) {
        int end = std::min(Z, z0 + batch);
        bool stopped = false;
        for (int z = z0; z < end && progress != nullptr; ++z) {
            if (progress->Stopped()) {
                // Cutting the batch short here still lets the slices before z be cut. A stop at
                // slice 40 leaves a batch of 8, from 32 to 39, and slice 39 ends up in the
                // transaxial buffer.
                end = z;
                stopped = true;
                break;
            }
            const int percent = z * 100 / Z;
            progress->SetPos(percent);
            progress->SetText(FormatC("Retrieving views .....%d%% done", percent));
        }
        const int count = end - z0;
        for (int s = 0; s < count; ++s)
            centres[size_t(s)] =
                sampler.Geometry().PlaneCentre(vec3(position.x, position.y, float(z0 + s)));
        // Each band owns its rows of the transaxial projection and of every plane's side
        // projection.
        BandPool::Shared().Run(count > 0 ? Y : 0, kBandRows, [&](int y0, int y1) {
            for (int s = 0; s < count; ++s) {
                T* cut = planes.data() + size_t(s) * planeSize;
                if (!sampler.CutRows(0, centres[size_t(s)], cut, nullptr, y0, y1)) {
                    failed = true;
                    return;
                }
                // Row z0 + s of the sagittal projection belongs to this plane, and the band writes
                // only its entries y0 to y1 - 1, so bands never write the same element.
                uint32_t* sideRow = side.data() + size_t(z0 + s) * Y;
                for (int y = y0; y < y1; ++y) {
                    const T* row = cut + size_t(y) * X;
                    // One cut row serves two projections: it raises the transaxial maxima across
                    // slices, and its own maximum along x becomes the sagittal value.
                    RaiseMaxima(top.data() + size_t(y) * X, row, X);
                    sideRow[y] = RowMaximum(row, X);
                }
            }
        });
        if (failed) return false;
        // The coronal projection's row of each plane, one plane a band.
        BandPool::Shared().Run(count, 1, [&](int first, int last) {
            for (int s = first; s < last; ++s) {
                const T* cut = planes.data() + size_t(s) * planeSize;
                uint32_t* frontRow = front.data() + size_t(z0 + s) * X;
                for (int y = 0; y < Y; ++y) RaiseMaxima(frontRow, cut + size_t(y) * X, X);
            }
        });
        // The caller's buffer shows the last plane cut while the sweep goes on, and keeps it after
        // a stop. A completed sweep overwrites it with the projection.
        if (count > 0) std::copy_n(planes.data() + size_t(count - 1) * planeSize, planeSize, plane);
        if (stopped) return false;
    }
    // Narrowing back to T loses nothing, since each maximum is zero or came from a T sample.
    std::copy(top.begin(), top.end(), plane);
    if (coronal != nullptr) std::copy(front.begin(), front.end(), coronal);
    if (sagittal != nullptr) std::copy(side.begin(), side.end(), sagittal);
    return true;
}

}  // namespace

int ExtractRegistrationViews(vec3 position, const Img3DRecord* const volumes[],
                             const RegPose* rotation, void* const transaxial[],
                             void* const coronal[], void* const sagittal[], const vec3* shift,
                             BlockReadProgress* progress, int mode,
                             const ResliceOutputSize* planeSize) {
    int active = 0, only = -1;
    // A channel takes part only with both a volume and a transaxial buffer; coronal and sagittal
    // buffers are optional.
    for (int k = 0; k < kRegistrationChannels; ++k)
        if (volumes[k] != nullptr && transaxial[k] != nullptr) {
            ++active;
            if (only < 0) only = k;
        }
    // A projection is made for exactly one channel, so with two active ones mode 1 returns 0
    // before touching the progress or a buffer.
    if (active == 0 || (mode == 1 && active > 1)) return 0;
    if (progress != nullptr) {
        progress->SetText(mode == 1 ? FormatC("Retrieving %s views ..... 0%% done", "MIP")
                                    : "Retrieving orthogonal views ..... 0% done");
        progress->SetPos(0);
    }
    const RegPose view = rotation != nullptr ? *rotation : RegPose();
    const RigidTransParams transform = ShiftOnly(shift);
    // The first active volume decides the size and type of every channel.
    const ResliceVolume first = VolumeOf(*volumes[only]);
    int count = 0;
    try {
        if (mode == 1) {
            // Either the whole array or the channel's entry may be null; ProjectChannel then skips
            // copying that projection.
            void* c = coronal != nullptr ? coronal[only] : nullptr;
            void* s = sagittal != nullptr ? sagittal[only] : nullptr;
            const bool done =
                first.samples == 2
                    ? ProjectChannel(first, position, view, transform,
                                     static_cast<uint16_t*>(transaxial[only]),
                                     static_cast<uint16_t*>(c), static_cast<uint16_t*>(s), progress)
                    : ProjectChannel(first, position, view, transform,
                                     static_cast<uint8_t*>(transaxial[only]),
                                     static_cast<uint8_t*>(c), static_cast<uint8_t*>(s), progress);
            return done ? 1 : 0;
        }
        std::string message;
        for (int k = 0; k < kRegistrationChannels; ++k) {
            if (volumes[k] == nullptr || transaxial[k] == nullptr) continue;
            if (progress != nullptr && !progress->Stopped()) {
                progress->SetPos(0);
                progress->SetText(FormatC("Retrieving views .....%d%% done", 0));
            }
            const ResliceVolume volume = ChannelVolume(*volumes[k], first);
            // A channel that cannot be resliced is left out of the count, and the loop goes on
            // with the next.
            if (ResliceRotated(volume, message, position, view, transform, transaxial[k],
                               coronal != nullptr ? coronal[k] : nullptr,
                               sagittal != nullptr ? sagittal[k] : nullptr, nullptr, nullptr,
                               planeSize))
                ++count;
        }
    } catch (const std::bad_alloc&) {}
    // Running out of memory also ends here: channels finished before it stay counted, and a
    // projection returns 0.
    return count;
}

RegistrationPlaneCutter::RegistrationPlaneCutter(const Img3DRecord* const volumes[],
                                                 const RegPose* rotation, const vec3* shift,
                                                 const ResliceOutputSize& size)
    : view_(rotation != nullptr ? *rotation : RegPose()),
      transform_(ShiftOnly(shift)),
      size_(size) {
    // Here the first volume that is not null decides, whereas ExtractRegistrationViews also asks
    // for a transaxial buffer, which is not known yet at this point.
    const Img3DRecord* first = nullptr;
    for (int k = 0; k < kRegistrationChannels && first == nullptr; ++k) first = volumes[k];
    // Without volumes no channel is marked present, so Cut returns 0.
    if (first == nullptr) return;
    const ResliceVolume firstVolume = VolumeOf(*first);
    std::string message;
    for (int k = 0; k < kRegistrationChannels; ++k) {
        if (volumes[k] == nullptr) continue;
        Channel& c = channels_[k];
        c.volume = ChannelVolume(*volumes[k], firstVolume);
        c.present = true;
        auto sampler = std::make_unique<ResliceSampler>(c.volume, view_, transform_);
        // The sampler is kept only for voxels held in memory and after a successful Prepare.
        // Otherwise the channel stays present without one, Cut uses ResliceRotated for it, and
        // concurrent_ goes false for the cutter as a whole, even if other channels have samplers.
        if (c.volume.data != nullptr && sampler->Prepare(message))
            c.sampler = std::move(sampler);
        else
            concurrent_ = false;
    }
}

RegistrationPlaneCutter::~RegistrationPlaneCutter() = default;

int RegistrationPlaneCutter::Cut(vec3 position, void* const transaxial[]) const {
    int count = 0;
    std::string message;
    for (int k = 0; k < kRegistrationChannels; ++k) {
        const Channel& c = channels_[k];
        // Passing null for a channel's buffer skips it for this cut only.
        if (!c.present || transaxial[k] == nullptr) continue;
        // Both roads use the same view, shift and plane size. The sampler needs the position
        // turned into a plane centre first and cuts all rows in one call; ResliceRotated takes the
        // position itself, with null for the views not wanted.
        const int done =
            c.sampler != nullptr
                ? c.sampler->CutRows(0, c.sampler->Geometry().PlaneCentre(position), transaxial[k],
                                     &size_, 0, size_.height)
                : ResliceRotated(c.volume, message, position, view_, transform_, transaxial[k],
                                 nullptr, nullptr, nullptr, nullptr, &size_);
        if (done) ++count;
    }
    return count;
}
