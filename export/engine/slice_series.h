#pragma once
// The image half of a derived dataset cut from a volume in memory: the slices of one orientation
// of a box (VOI), their planes turned by a pose, sampled on oblique planes, stretched where asked
// and written as a numbered series. The plan (sizes, numbers, plane step) is apart from the
// writing so that it can be checked on its own.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/RegPose.h"
#include "core/VolumeBuffer.h"
#include "core/vec3.h"
#include "formats/PrivateImageBlock.h"
#include "platform/win_types.h"

class BlockReadProgress;
class SliceFileQueue;

struct SliceSeriesPlan {
    int orientation = 0;  // 0 transaxial (X-Y), 1 coronal (X-Z), 2 sagittal (Z-Y)
    int width = 0;        // raised to a multiple of 4
    int height = 0;
    int first = 0;  // plane numbers N .. M
    int last = 0;
    float advance = 1;    // voxels the plane moves per file
    int coronalEnd = 0;   // E: coronal plane i is numbered E - 1 - i
    float pixelSize = 0;  // micrometres, both directions
    int uAxis = 0;        // the pose axes that span the plane
    int vAxis = 1;

    int FileNumber(int plane) const { return orientation == 1 ? coronalEnd - 1 - plane : plane; }
    // The series' first number (coronal: the lowest).
    int FirstIndex() const { return orientation == 1 ? coronalEnd - last - 1 : first; }
};

// False with the failure text ("Pixel size is unknown! ", "Unknown orientation required: %d",
// "Inconsistent slice numbers").
bool PlanSliceSeries(const VolumeBuffer& volume, vec3 size, vec3 origin, int orientation,
                     int indexBase, SliceSeriesPlan& plan, std::string& message);

// The 8-bit contrast stretch: v <= low gives 0, v >= high 255, between the single-precision
// line rounded. Identity when low is not below high.
std::array<uint8_t, 256> ContrastStretchTable(uint8_t low, uint8_t high);

struct SliceSeriesJob {
    const VolumeBuffer* volume8 = nullptr;  // exactly one of the two
    const VolumeBuffer* volume16 = nullptr;
    RegPose pose;
    vec3 size;
    vec3 origin;
    std::string prefix;  // folder and prefix of the series
    int format = 0;      // FileTypeIndex: 0 bmp, 1 tif, 2 jpg, 3 png
    int orientation = 0;
    int indexBase = 0;
    int digits = 4;
    int runIndex = -1;  // the run of a save in several calls, and their number
    int runCount = 0;
    const vec3* rotationCentre = nullptr;  // transaxial only
    PrivateImageBlock* block = nullptr;
    uint8_t lowClip = 0;
    uint8_t highClip = 0;
    const RGBQUAD* palette = nullptr;  // 256 entries for 8-bit BMP files, else the grey ramp
    int flip = 0;  // every slice mirrored before it is written: bit 0 in x, bit 1 in y
    // For a volume still being read: waits until its slices below the given one (counted from
    // its first) hold their voxels, false when they never will. Empty: the volume is whole.
    std::function<bool(int)> awaitSlices;
    // With a queue, each file is handed to it as one of series `queueSeries` instead of being
    // written here: the call returns once its last slice is queued and the series' old files
    // are removed, and the queue tells whether the files were written
    // (SliceFileQueue::FinishSeries).
    SliceFileQueue* queue = nullptr;
    int queueSeries = -1;
};

struct SliceSeriesResult {
    int firstIndex = 0;
    int lastIndex = -1;  // the last file written
    bool stopped = false;
};

// Mirrors a slice of `width` x `height` pixels of `pixelBytes` bytes, rows packed, in place:
// bit 0 of `flip` in x, bit 1 in y.
void FlipSlice(uint8_t* pixels, int width, int height, int pixelBytes, int flip);

// Writes the series, a batch of slices at a time sampled on the band pool, its files written
// there while the next batch is sampled. 1 on success and after Stop, 0 with the failure text in `message`; files
// written before a failure stay.
int WriteSliceSeries(const SliceSeriesJob& job, BlockReadProgress* progress,
                     SliceSeriesResult& result, std::string& message);
