#pragma once
// Fills an 8-bit or 16-bit volume with a block of a numbered series on disk, a batch of slices
// at a time on the band pool: each voxel is the mean of the f x f source pixels it covers (and of
// fz slices when averaging over slices), 16-bit or windowed data mapped to 8 bits. The
// registration loader and the VOI saver read their intermediate volumes this way.
#include <cstdint>
#include <string>

#include "core/VolumeBuffer.h"
#include "document/engine/image_files.h"
#include "platform/win_types.h"

class BandPool;

// What the caller's progress window does for the reader: Stopped() also lets the window handle
// its pending events (the Stop button among them).
class BlockReadProgress {
public:
    virtual ~BlockReadProgress() = default;
    virtual bool Stopped() = 0;
    virtual void SetPos(int percent) = 0;
    // The window's status line.
    virtual void SetText(const std::string& /*text*/) {}
    // After each batch: the volume slices from the first one read up to `end` hold their final
    // voxels (a missing file's slice its zeros).
    virtual void Filled(int32_t /*end*/) {}
};

struct SliceBlockRequest {
    std::string fileName;             // any image of the series
    int32_t maxSlices = 0;            // volume slices to fill at most
    int32_t startSequence = 0;        // sequence number of the first slice read
    int32_t firstSlice = 0;           // first volume slice filled
    VolumeBuffer* volume8 = nullptr;  // the target: the 8-bit volume when given, else volume16
    VolumeBuffer* volume16 = nullptr;
    uint16_t windowLow = 0;
    uint16_t windowHigh = 0;
    int32_t averageSlices = 0;                     // average over slices as well
    int32_t passOn = 0;                            // handed to the image reader unchanged
    const int32_t* extraOffset = nullptr;          // x, y in source pixels, z in sequence steps
    const BITMAPINFOHEADER* resolution = nullptr;  // its pixels per metre replace the file's
    int32_t rgbToGrey = 0;                         // as the image readers take it
    uint8_t digits = 4;                            // index length of the series' names
    // The threads that read a batch; null: the process's pool. A reader beside a sampler that
    // keeps the process's pool busy brings its own.
    BandPool* pool = nullptr;
};

// The factors that turn source pixels and slices into voxels, and the rectangle of each file
// that the volume covers.
struct SliceBlockGeometry {
    int32_t f = 1;           // source pixels per voxel along x and y
    int32_t fz = 1;          // sequence steps per voxel along z
    int32_t x0 = 0, y0 = 0;  // region origin in the file
    int32_t w = 0, h = 0;    // region size
    int32_t outWidth = 0, outHeight = 0;
    bool averaging = false;
    bool window = false;
};

// The factors and region for a volume over a file of `header` (after the grey method) in a
// series of sequence spacing `step`.
SliceBlockGeometry PlanSliceBlock(const SliceBlockRequest& request, const VolumeBuffer& volume,
                                  const BITMAPINFOHEADER& header, int32_t step);

// 1 on success; 0 on failure or Stop, with the reasons appended to the emptied `message`.
// Slices filled before a failure stay; missing files leave zero slices. `progress` may be null.
int ReadSliceBlock(const SliceBlockRequest& request, const ImageReadContext& context,
                   BlockReadProgress* progress, std::string& message);
