#pragma once
// What the reslicing worker cuts, captured by the document before the worker starts: the source
// (a volume in memory or a page store), the position, the view pose, the planes wanted with
// their buffers, and the words it shares with the user-interface thread. The worker reads
// nothing else of the document, so the document may pump messages while it runs.
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/MemManager.h"
#include "core/RegPose.h"
#include "core/VolumeBuffer.h"

// Bits of the plane mask.
enum ReslicePlane : int32_t { kPlaneTransaxial = 1, kPlaneCoronal = 2, kPlaneSagittal = 4 };

struct ResliceRequest {
    const VolumeBuffer* volume = nullptr;  // 8-bit samples in memory; null: the page store
    MemManager* pages = nullptr;           // used when volume is null and it has pages
    uint8_t samplesPerVoxel = 1;           // 3 for a colour volume
    int32_t slicesLoaded = 0;              // slices the worker covers
    int32_t x = 0, y = 0, z = 0;
    RegPose pose;
    int32_t planes = 0;         // ReslicePlane bits
    int32_t slabThickness = 1;  // below 2: one slice
    int32_t slabMethod = 0;     // 1 maximum, 2 minimum, other the rounded mean
    int32_t sliceWidth = 0;     // the slice size the cursor is turned in
    int32_t sliceHeight = 0;
    // Transaxial: height rows of a row's bytes; coronal: slices rows of a row's bytes; sagittal:
    // slices rows of the height's samples (a slice's column, shown transposed).
    uint8_t* planeXY = nullptr;
    uint8_t* planeXZ = nullptr;
    uint8_t* planeZY = nullptr;
    const std::atomic<int32_t>* stop = nullptr;  // raised by the user-interface thread
    std::atomic<int32_t>* status = nullptr;      // the worker's WorkerStatus word
    int32_t workers = 1;
    // Told of rows [first, last) of an unturned transaxial or coronal plane of a volume in
    // memory as soon as they are cut, on the thread that cut them, while they are in its cache.
    std::function<void(int32_t plane, int32_t first, int32_t last)> rowsCut;
};

// Cuts the worker's share of the requested planes. 1 when finished (also when there was nothing
// to cut); 0 when stopped or failed. The status word tells which.
int ResliceRotatedPart(const ResliceRequest& request, int worker);

// The planes of the request (ReslicePlane bits) its cut writes whole, so they need no blanking
// first: unturned single-slice planes through a position inside the volume, the coronal and
// sagittal ones only once every slice is loaded.
int32_t PlanesCutWhole(const ResliceRequest& request);

// Whether the request is cut within a few milliseconds, so fast that handing it to a worker and
// waiting costs more than it saves and no one could stop it in time: unturned single-slice
// planes of a volume in memory.
bool CutAtOnce(const ResliceRequest& request);

// The slices [first, last) a slab of `thickness` around `slice` combines in a volume of `count`
// slices: centred where it fits, mirrored into the volume at either end.
void SlabRange(int32_t slice, int32_t thickness, int32_t count, int32_t& first, int32_t& last);
