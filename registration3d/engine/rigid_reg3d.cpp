/*
 * Searches for the rigid pose that best lays a target volume over a box of a reference volume.
 * RigidReg3D_Run6 packs the parameters that are not frozen into a vector for PowellMinimize, which
 * calls RigidReg3D_CachedCost; that rebuilds the six values and asks RigidReg3D_Cost, which has
 * PlaneMean compare the box plane by plane through the shared pool. All of it works on one global
 * state, g, so two searches cannot run side by side. Init comes first, since SetVOI, SetParameters
 * and Cost refuse an engine that is not initialised, and whatever changes the cost must clear the
 * cached pose.
 */
#include "registration3d/engine/rigid_reg3d.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/RegPose.h"
#include "core/band_pool.h"
#include "core/oblique_plane.h"
#include "platform/c_locale.h"
#include "registration2d/engine/cRigidReg.h"
#include "registration3d/engine/plane_difference8.h"

namespace {

// The minimiser's callback can only return a number, so a failed evaluation answers with this
// large finite cost.
constexpr double kFailedCost = 99999999.0;
constexpr int kIterationCap = 200;
constexpr double kTolerance = 1e-6;
// Caps the memory: a 512 x 512 plane of 16-bit samples takes 524,288 bytes, so a slot of two
// buffers takes 1 MiB and eight slots 8 MiB.
constexpr int kMaxPlaneSlots = 8;

// One pair of plane buffers: the target sampled on a plane, the reference's voxels beside it.
struct PlaneSlot {
    // Raw bytes that PlaneMean views as 8- or 16-bit samples, so the sizes of both buffers are in
    // bytes, not voxels.
    std::vector<uint8_t> target;
    std::vector<uint8_t> reference;
};

// After a successful Init with volumes, exactly one target pointer and one reference pointer are
// set; the sample sizes of the two sides may differ.
struct Engine {
    bool initialised = false;
    uint8_t costKind = 1;
    uint8_t planeStep = 1;
    const VolumeBuffer* target8 = nullptr;
    const VolumeBuffer* target16 = nullptr;
    const VolumeBuffer* reference8 = nullptr;
    const VolumeBuffer* reference16 = nullptr;
    // First corner and size of the compared box in reference voxels; d counts the planes that
    // planeStep skips too.
    int x0 = 0, y0 = 0, z0 = 0, w = 0, h = 0, d = 0;
    double start[6] = {};
    uint8_t frozen[6] = {};
    // Parameter k is held between bounds[k] and bounds[k + 6].
    float bounds[12] = {};
    // Planes of one evaluation are cut side by side, one slot a thread.
    std::vector<PlaneSlot> slots;
    // Negative means that nothing is cached. CachedCost asks for a value above 0, so a cost of
    // exactly 0 is computed again each time.
    float lastCost = -1.0f;
    float lastPose[6] = {};
    int evaluations = 0, reused = 0, computed = 0;
};

Engine g;

// Needed after every change of volumes, box or parameters: the cached cost is matched by pose
// alone and would otherwise be handed out for the old setup.
void ClearCache() {
    g.lastCost = -1.0f;
    std::fill(std::begin(g.lastPose), std::end(g.lastPose), 0.0f);
    g.evaluations = g.reused = g.computed = 0;
}

// Swapping with an empty vector gives the memory back; clear() would keep the capacity.
void FreePlanes() { std::vector<PlaneSlot>().swap(g.slots); }

// One slot a core the planes can use; throws std::bad_alloc when the memory cannot be had.
void AllocatePlanes() {
    // The old buffers go first, so that old and new ones are not held together.
    FreePlanes();
    // The sample size follows the target, because the reference's voxels are converted to it.
    const size_t bytes = size_t(g.w) * size_t(g.h) * (g.target16 ? 2 : 1);
    // Rounded up: a depth of 10 with a step of 3 gives (10 + 2) / 3 = 4 planes, at 0, 3, 6 and 9.
    const int planes = g.planeStep > 0 ? (g.d + g.planeStep - 1) / g.planeStep : g.d;
    // hardware_concurrency() may return 0 when the count is unknown.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int count = std::clamp(std::min(planes, cores), 1, kMaxPlaneSlots);
    g.slots.resize(size_t(count));
    for (PlaneSlot& s : g.slots) {
        s.target.assign(bytes, 0);
        s.reference.assign(bytes, 0);
    }
}

const VolumeBuffer* Reference() { return g.reference8 ? g.reference8 : g.reference16; }
const VolumeBuffer* Target() { return g.target8 ? g.target8 : g.target16; }

// Brings p into its bounds; what the penalty factor grows by.
float Penalise(float& p, float lower, float upper, float tolerance, float weight) {
    // Equal limits pin the parameter: with both at 2, a weight of 1 and p at 2.5, p becomes 2 and
    // 0.5 is returned. A difference within the tolerance goes on to the plain limit tests below.
    if (std::fabs(lower - upper) < tolerance && std::fabs(p - lower) > tolerance) {
        const float excess = std::fabs(p - lower);
        p = lower;
        return excess * weight;
    }
    if (p < lower) {
        const float excess = lower - p;
        p = lower;
        return excess * weight;
    }
    // With an upper limit of 10 and a weight of 1, a p of 12 becomes 10 and 2 is returned.
    if (p > upper) {
        const float excess = p - upper;
        p = upper;
        return excess * weight;
    }
    return 0.0f;
}

// The reference's voxels of VOI plane z in the target's sample size.
template <class T>
void CopyReferencePlane(T* out, int z) {
    // The rows are written without gaps, g.w samples each, so that they line up with the sampled
    // target plane. Between sample sizes the values are scaled by 256: an 8-bit 200 becomes 51200,
    // and a 16-bit 51200 becomes 200.
    for (int j = 0; j < g.h; ++j, out += g.w) {
        const int y = g.y0 + j;
        if (g.reference8) {
            const uint8_t* row = g.reference8->Row8(z, y) + g.x0;
            if constexpr (sizeof(T) == 1)
                std::copy(row, row + g.w, out);
            else
                for (int i = 0; i < g.w; ++i) out[i] = static_cast<T>(row[i] << 8);
        } else {
            const uint16_t* row = g.reference16->Row16(z, y) + g.x0;
            if constexpr (sizeof(T) == 2)
                std::copy(row, row + g.w, out);
            else
                for (int i = 0; i < g.w; ++i) out[i] = static_cast<T>(row[i] >> 8);
        }
    }
}

// The mean squared difference of plane i of the VOI; false when it could not be sampled.
template <class T>
bool PlaneMean(PlaneSlot& slot, int i, const RegPose& pose, const vec3& centre,
               const vec3& offset, float& mean) {
    const int z = g.z0 + i * g.planeStep;
    // The plane's distance from the rotation centre is laid along the turned z axis: with centre.z
    // at 20, plane 16 lies 4 voxels back along pose.axis2.
    const vec3 point = centre + pose.axis2 * (float(z) - centre.z);
    const SIZE size{g.w, g.h};
    T* a = reinterpret_cast<T*>(slot.target.data());
    T* b = reinterpret_cast<T*>(slot.reference.data());
    const unsigned n = unsigned(g.w) * unsigned(g.h);
    // Two 8-bit volumes can be compared in one pass without copying the reference. If either call
    // declines, the general path below does the plane from the start, overwriting the buffers.
    if constexpr (sizeof(T) == 1) {
        if (g.reference8) {
            PlaneDifference8 job;
            job.target = g.target8;
            job.point = point;
            job.axisU = pose.axis0;
            job.axisV = pose.axis1;
            job.offset = offset;
            job.width = g.w;
            job.height = g.h;
            job.reference = g.reference8;
            job.x0 = g.x0;
            job.y0 = g.y0;
            job.z = z;
            uint64_t exact = 0;
            if (PlaneSquaredSum8(job, a, exact) && ExactSquaredSum(exact, n, true, mean))
                return true;
        }
    }
    int sampled;
    if constexpr (sizeof(T) == 1)
        sampled = SampleObliquePlane8(g.target8, point, pose.axis0, pose.axis1, a, &size, nullptr,
                                      nullptr, 1.0f, 1.0f, 1, &offset);
    else
        sampled = SampleObliquePlane16(g.target16, point, pose.axis0, pose.axis1, a, &size,
                                       nullptr, nullptr, 1.0f, 1.0f, 1, &offset);
    // One plane that cannot be sampled fails the whole evaluation, as a sum over fewer planes
    // would look like a better match.
    if (!sampled) return false;
    CopyReferencePlane(b, z);
    if constexpr (sizeof(T) == 1)
        SumSquaredDiff8(mean, a, b, n, true);
    else
        SumSquaredDiff16(mean, a, b, n, true);
    return true;
}

}  // namespace

// The voxel count is multiplied in 64 bits, since 2048 x 2048 x 1024 is 4,294,967,296 and does not
// fit an int.
bool RigidReg3D_CheckVolume(const VolumeBuffer* v) {
    return v != nullptr && v->width != 0 && v->height != 0 && v->slices > 0 &&
           v->samplesPerVoxel >= 1 && v->samplesPerVoxel <= 3 && v->data != nullptr &&
           v->rows != nullptr &&
           v->totalBytes >= int64_t(v->width) * int64_t(v->height) * int64_t(v->slices);
}

int RigidReg3D_Init(RigidReg3DRun* run, const VolumeBuffer* target8, const VolumeBuffer* target16,
                    const VolumeBuffer* reference8, const VolumeBuffer* reference16, int px,
                    int py, int pz) {
    if (run != nullptr) {
        std::fill(std::begin(run->result), std::end(run->result), 0.0f);
        run->cost = 0;
        run->stopFlag = nullptr;
        run->iteration = run->progress = run->costTimes1000 = run->running = 0;
    }
    // The state is emptied before the arguments are checked, so a refused call leaves no volume of
    // an earlier run behind.
    g.target8 = g.target16 = g.reference8 = g.reference16 = nullptr;
    g.x0 = g.y0 = g.z0 = g.w = g.h = g.d = 0;
    std::fill(std::begin(g.frozen), std::end(g.frozen), uint8_t(0));
    ClearCache();
    g.costKind = 1;
    g.initialised = false;
    FreePlanes();

    if (!target8 && !target16) return !reference8 && !reference16 ? 1 : 0;
    if ((!reference8 && !reference16) || (target8 && target16) || (reference8 && reference16))
        return 0;
    const VolumeBuffer* target = target8 ? target8 : target16;
    const VolumeBuffer* reference = reference8 ? reference8 : reference16;
    if (!RigidReg3D_CheckVolume(target) || !RigidReg3D_CheckVolume(reference)) return 0;

    g.target8 = target8;
    g.target16 = target16;
    g.reference8 = reference8;
    g.reference16 = reference16;
    const int X = reference->width, Y = reference->height, Z = reference->slices;
    // Margin on each side in whole voxels, rounded down so that the box is not smaller than asked:
    // 80 percent of 256 gives 20 * 256 / 200 = 25, hence a width of 206.
    const int mx = (100 - px) * X / 200, my = (100 - py) * Y / 200, mz = (100 - pz) * Z / 200;
    g.x0 = mx;
    g.w = X - 2 * mx;
    g.y0 = my;
    g.h = Y - 2 * my;
    g.z0 = mz;
    g.d = Z - 2 * mz;
    g.planeStep = 1;
    AllocatePlanes();
    // Set last: if AllocatePlanes throws, the engine stays uninitialised.
    g.initialised = true;
    return 1;
}

int RigidReg3D_SetVOI(RigidReg3DRun* /*run*/, int width, int height, int depth, int x0, int y0,
                      int z0, int step) {
    if (!g.initialised) return 0;
    ClearCache();
    const VolumeBuffer* r = Reference();
    const bool hasRows = r != nullptr && r->rows != nullptr;
    // After ClearStatic the reference is gone while the engine may still count as initialised;
    // sizes of 0 then make the test below refuse every box.
    const int X = hasRows ? r->width : 0, Y = hasRows ? r->height : 0, Z = hasRows ? r->slices : 0;
    // An empty box would divide by a depth of 0.
    if (x0 < 0 || y0 < 0 || z0 < 0 || width < 1 || height < 1 || depth < 1 || x0 + width > X ||
        y0 + height > Y || z0 + depth > Z)
        return 0;
    g.x0 = x0;
    g.y0 = y0;
    g.z0 = z0;
    g.w = width;
    g.h = height;
    g.d = depth;
    // planeStep is one byte: without the clamp a step of 300 would wrap to 44 instead of stopping
    // at 255.
    if (step != 0) g.planeStep = static_cast<uint8_t>(std::clamp(step, 1, 255));
    AllocatePlanes();
    return 1;
}

int RigidReg3D_SetParameters(RigidReg3DRun* /*run*/, int costKind, const double* start,
                             const uint8_t* frozen, const float* bounds) {
    if (!g.initialised) return 0;
    g.costKind = static_cast<uint8_t>(costKind);
    if (start)
        std::copy(start, start + 6, g.start);
    else
        std::fill(std::begin(g.start), std::end(g.start), 0.0);
    // Null keeps the earlier bounds, whereas a null start or frozen array is replaced by zeros.
    if (bounds) std::copy(bounds, bounds + 12, g.bounds);
    if (frozen)
        std::copy(frozen, frozen + 6, g.frozen);
    else
        std::fill(std::begin(g.frozen), std::end(g.frozen), uint8_t(0));
    // CachedCost does not compare frozen parameters, so a new start value for one of them would go
    // unnoticed without this.
    ClearCache();
    return 1;
}

bool RigidReg3D_Cost(float& cost, float* p) {
    if (!g.initialised || p == nullptr || g.slots.empty()) return false;
    cost = 0.0f;
    float factor = 1.0f;
    bool open = false;
    // If no lower limit is below its upper one, as with all zeros, the bounds count as not given.
    // Once one pair is open, all six apply: a pair of 0 and 0 then pins its parameter to 0.
    for (int k = 0; k < 6; ++k) open = open || g.bounds[k] < g.bounds[k + 6];
    if (open)
        for (int k = 0; k < 6; ++k)
            factor += k < 3 ? Penalise(p[k], g.bounds[k], g.bounds[k + 6], 0.001f, 1.0f)
                            : Penalise(p[k], g.bounds[k], g.bounds[k + 6], 0.0001f, 10.0f);
    RegPose pose;
    pose.SetEulerAngles(p[3], p[4], p[5]);
    if (g.costKind != 1) return false;

    const VolumeBuffer* c = g.reference16 ? g.reference16 : Target();
    const vec3 centre{c->centreX, c->centreY, c->centreZ};
    // The x and y shifts are taken relative to the distance from the rotation centre to the middle
    // of the box: with x0 = 0, w = 100, a centre at 128 and a shift of 5, x becomes 5 - (50 - 128)
    // = 83. The z shift needs no such term, as PlaneMean places each plane along the axis itself.
    const vec3 r0{p[0] - (g.x0 + g.w * 0.5f - centre.x), p[1] - (g.y0 + g.h * 0.5f - centre.y),
                  p[2]};
    vec3 offset;
    pose.FromPoseCoords(offset, r0);

    // Each plane's mean on its own, added in plane order afterwards: the sum is the one a
    // single thread would make. Every slot takes the next plane as it is free, so a thread the
    // system sets aside holds up one plane only.
    const int planes = (g.d + g.planeStep - 1) / g.planeStep;
    std::vector<float> means(size_t(planes), 0.0f);
    std::atomic<bool> failed{false};
    std::atomic<int> next{0};
    const int slots = std::min(int(g.slots.size()), planes);
    BandPool::Shared().Run(slots, 1, [&](int first, int last) {
        for (int s = first; s < last; ++s)
            for (int i = next++; i < planes && !failed; i = next++) {
                // The atomic counter hands out each plane index once, and a slot's buffers belong
                // to one s, so neither means nor buffers are written by two threads.
                const bool ok = g.target8 ? PlaneMean<uint8_t>(g.slots[size_t(s)], i, pose,
                                                               centre, offset, means[size_t(i)])
                                          : PlaneMean<uint16_t>(g.slots[size_t(s)], i, pose,
                                                                centre, offset, means[size_t(i)]);
                // The other loops see the flag before their next plane and stop early.
                if (!ok) failed = true;
            }
    });
    if (failed) return false;
    for (const float m : means) cost += m * factor;
    // The divisor is the box's depth even when planes are skipped: 25 planes of mean 8 in a depth
    // of 100 give 2. It is constant during a search and does not move the minimum.
    cost /= float(g.d);
    return true;
}

// The vector holds the searched parameters alone, in order: with the three angles frozen it has
// three values, and p[3] to p[5] come from the start pose. Cost clamps the local p, so the
// minimiser's vector is not changed.
double RigidReg3D_CachedCost(OptVector* v) {
    float p[6];
    int next = 0;
    for (int k = 0; k < 6; ++k) p[k] = g.frozen[k] ? float(g.start[k]) : float(v->data[next++]);
    ++g.evaluations;
    if (g.lastCost > 0.0f) {
        bool same = true;
        for (int k = 0; k < 6 && same; ++k)
            if (!g.frozen[k] && !(std::fabs(p[k] - g.lastPose[k]) < (k < 3 ? 0.001f : 0.0001f)))
                same = false;
        if (same) {
            ++g.reused;
            return g.lastCost;
        }
    }
    float cost = 0.0f;
    // A failure leaves the cached pose and cost as they were.
    if (!RigidReg3D_Cost(cost, p)) return kFailedCost;
    ++g.computed;
    std::copy(p, p + 6, g.lastPose);
    g.lastCost = cost;
    return cost;
}

int RigidReg3D_Run6(RigidReg3DRun* /*run*/, std::string& log, float* result, float* cost,
                    const std::atomic<int32_t>* stopFlag, std::atomic<int32_t>* iteration,
                    std::atomic<int32_t>* progress, std::atomic<int32_t>* costTimes1000,
                    int logFlag) {
    int n = 0;
    for (int k = 0; k < 6; ++k) n += g.frozen[k] ? 0 : 1;
    // Leaves log, result and cost untouched.
    if (n == 0) return 0;
    if (stopFlag != nullptr && stopFlag->load() > 0) {
        log = "user cancel.";
        if (cost) *cost = 0.0f;
        return 0;
    }
    OptVector vector = AllocOptVector(n);
    for (int k = 0, next = 0; k < 6; ++k)
        if (!g.frozen[k]) vector.data[next++] = g.start[k];
    OptMatrix directions = AllocOptMatrix(n);
    if (logFlag) {
        // This evaluation counts in the totals logged at the end and leaves the start pose cached
        // for the search.
        const double startCost = RigidReg3D_CachedCost(&vector);
        log += FormatC("\n Start Loop: %d. Cost: %.6f @ %.3f %.3f %.3f %.3f %.3f %.3f. ", 0,
                       startCost, g.start[0], g.start[1], g.start[2], g.start[3], g.start[4],
                       g.start[5]);
    }
    // The cap goes in here, and the same variable is logged as the iteration count afterwards.
    int iterations = kIterationCap;
    double best = 0.0;
    PowellMinimize(&vector, &directions, kTolerance, &iterations, &best, RigidReg3D_CachedCost,
                   stopFlag, iteration, progress, costTimes1000);
    float found[6];
    for (int k = 0, next = 0; k < 6; ++k)
        found[k] = g.frozen[k] ? float(g.start[k]) : float(vector.data[next++]);
    if (result) std::copy(found, found + 6, result);
    if (logFlag) {
        log += FormatC("\n End Loop: %d. iter: %d. Cost: %.6f @ %.3f %.3f %.3f %.3f %.3f %.3f. ", 0,
                       iterations, best, found[0], found[1], found[2], found[3], found[4],
                       found[5]);
        log += FormatC("\n Total required evaluations: %d, succeeded: %d, reused: %d \n",
                       g.evaluations, g.computed, g.reused);
    }
    if (cost) *cost = float(best);
    FreeOptMatrix(&directions);
    FreeOptVector(&vector);
    return 1;
}

int RigidReg3D_Reset(RigidReg3DRun* run) {
    // Without volumes Init returns before it reads the percentages, so the 80s have no effect.
    return RigidReg3D_Init(run, nullptr, nullptr, nullptr, nullptr, 80, 80, 80);
}

void* RigidReg3D_ClearStatic(void* any) {
    // The initialised flag is not touched; with no slots left, Cost returns false until a new
    // setup.
    g.target8 = g.target16 = g.reference8 = g.reference16 = nullptr;
    FreePlanes();
    return any;
}

RigidReg3DStatus RigidReg3D_Status() {
    RigidReg3DStatus s;
    s.initialised = g.initialised;
    s.x0 = g.x0;
    s.y0 = g.y0;
    s.z0 = g.z0;
    s.width = g.w;
    s.height = g.h;
    s.depth = g.d;
    s.planeStep = g.planeStep;
    s.planeBuffers = !g.slots.empty();
    // Failed evaluations are what remains of this count after reused and computed. Direct calls of
    // RigidReg3D_Cost are not counted.
    s.evaluations = g.evaluations;
    s.reused = g.reused;
    s.computed = g.computed;
    return s;
}
