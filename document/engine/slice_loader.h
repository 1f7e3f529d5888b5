#pragma once
// The body of the loader's worker: reads a range of a series' slices, reduces them by block
// averages or skipping, converts the samples and writes each into its slice of a volume in memory
// or a page of a page store. Slices are read by a pool of reader threads inside the one worker,
// but the worker reports as one reader would: the count is the slices finished in order from the
// first, a failure is that of the lowest failing slice, slices past the reported count hold zeros
// and a raised stop flag ends the load before the next slice.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/MemManager.h"
#include "core/VolumeBuffer.h"
#include "document/engine/image_files.h"
#include "formats/file_names.h"
#include "platform/win_types.h"

// Where the source slices come from.
struct SliceSource {
    std::string path;               // a member of the series, or the one data file
    bool oneDataFile = false;       // multi-frame DICOM or Interfile: images of `path` by number
    bool numberBySequence = false;  // one data file numbered by sequence, not by slice
    int32_t seqFirst = 0;           // sequence number of slice 0
    int32_t seqStep = 1;
    int32_t seqImages = 0;  // slices in the series
    int8_t indexLength = 4;
    StampKind stampKind = kStampNotAsked;  // the stamp every file name carries
    uint16_t stampNumber = 0;
    uint16_t stampCount = 1;
    bool skipAll = false;  // the bin has no files: every slice is counted, none read
    ImageReadContext reader;
    int32_t width = 0;  // pixels of a source picture (of the crop, when cropped)
    int32_t height = 0;
    int32_t samples = 1;  // 3 for colour (blue, green, red), else 1
    int32_t bytes = 1;    // bytes a grey sample is read with: 1, or 2 for 16-bit data
    bool crop = false;
    POINT cropOrigin{};
    SIZE cropSize{};
};

// Where they go; exactly one of `volume` and `store` is set.
struct SliceDestination {
    VolumeBuffer* volume = nullptr;  // 8-bit samples
    MemManager* store = nullptr;     // 1 or 2 bytes a sample, as the store says
    int32_t zOrigin = -1;            // >= 0: slice n goes to n - zOrigin, else to n / rz
    uint32_t* histogram = nullptr;   // 256 counts of the high bytes of a 16-bit store
};

struct SliceLoadJob {
    SliceSource source;
    SliceDestination destination;
    int32_t first = 0;  // source slices first, first + rz, ... up to last
    int32_t last = 0;
    int32_t rx = 1, ry = 1, rz = 1;
    int32_t averagedSlices = 1;  // > 1: that many slices are averaged into each (3D blocks)
    bool averaging = false;
    float windowMin = 0;  // maps 16-bit samples into an 8-bit volume without averaging
    float windowMax = 0;
    int32_t readers = 0;  // reader threads; 0: one per core
    // Called by a reader just before it reads source slice n (tests hold a slice there).
    std::function<void(int32_t n)> beforeSlice;
};

// What the worker shares with the thread that started it.
struct SliceLoadReport {
    const std::atomic<int32_t>* stop = nullptr;
    std::atomic<int32_t>* status = nullptr;  // WorkerStatus word
    std::string* message = nullptr;          // the failure text
};

// The file of source slice n ("" for one data file: `path` itself) and the image number in it.
std::string SliceFileName(const SliceSource& source, int32_t n);

// Runs the load and writes its end into the status word. Nonzero when it finished or stopped
// without failure.
int LoadSliceRange(const SliceLoadJob& job, const SliceLoadReport& report);
