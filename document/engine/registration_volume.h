#pragma once
// A volume of the 3D registration filled from a dataset on disk: the needed block of slices is
// read into an intermediate volume in memory (as many slices at a time as free memory allows,
// through the block reader), and each wanted slice is sampled from it at the registration's
// pixel size.
#include <cstdint>
#include <memory>
#include <string>

#include "core/MemManager.h"
#include "core/VolumeBuffer.h"
#include "document/engine/slice_block_reader.h"
#include "formats/dataset_recognition.h"

// The dataset as a whole.
struct ImgDscpGlobal {
    int32_t width = 0;
    int32_t height = 0;
    int32_t NrSlice = 0;
    int32_t rowBytes = 0;       // width x bytes per pixel
    int32_t bytesPerPixel = 1;  // 2 for 16-bit data
    float centreX = 0;
    float centreY = 0;
    float zOrigin = 0;  // millimetres: the first index times pixel size x
    float pixelSizeX = 0;  // millimetres
    float pixelSizeY = 0;
    float pixelSizeZ = 0;
    float rangeMax = 0;
    float rangeMin = 0;
    float huSlope = 0;
    float huIntercept = 0;
};

// The volume the registration wants (named img3D in the messages).
struct Img3DRecord {
    ImgDscpGlobal* pImgDscpGlobal = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t outputKind = 1;  // bytes per voxel: 1 grey 8-bit, 2 grey 16-bit, 3 colour 8-bit
    int32_t stride = 0;      // bytes per row of the memory output
    float startX = 0;        // output pixel at which the intermediate volume's centre shows
    float startY = 0;
    float zPosition = 0;  // of the first output slice, in the unit of the pixel sizes
    float pixelSizeX = 0;
    float pixelSizeY = 0;
    float pixelSizeZ = 0;
    float rangeMax = 0;
    float rangeMin = 0;
    float huSlope = 0;
    float huIntercept = 0;
    float offsetX = 0;  // position of the volume in global pixels
    float offsetY = 0;
    float offsetZ = 0;
    uint8_t* memoryOutput = nullptr;   // slice k at k x stride x height bytes
    MemManager* diskOutput = nullptr;  // one page per output slice
    float* histogram = nullptr;        // 256 entries
    int32_t windowLow = 0;             // for 16-bit data into an 8-bit output
    int32_t windowHigh = 0;

    std::unique_ptr<float[]> ownHistogram;  // holds a histogram made by the load

    // What the registration panel shows of the volume. offsetX and offsetY above are its
    // centring offsets in the dataset's own pixels.
    int32_t displayLow = 0;  // display window
    int32_t displayHigh = 255;
    int32_t dataLow = 0;  // the values present (data-range limits)
    int32_t dataHigh = 255;
    int32_t scaleLower = 0;  // colour-scale markers
    int32_t scaleUpper = 255;
    int32_t gamma = 50;
    int32_t scheme = 0;
    int32_t weight = 100;
    char label[32] = {};  // at most 31 characters
    uint32_t colour = 0;  // bytes blue, green, red, 0
    float zOriginSlices = 0;  // zPosition in common slices
};

// The in-plane and slice factors, the region of the dataset read, and the intermediate volume.
struct RegistrationPlan {
    float rxy = 1, rz = 1;   // local over global pixel sizes
    int32_t fx = 1, fz = 1;  // whole source pixels and slices per intermediate voxel
    bool nonIntegerZ = false, nonIntegerPlane = false;
    int32_t group = 1;  // slices that make one output slice at least
    bool averageSlices = false;
    int32_t x0 = 0, y0 = 0;  // region origin in source pixels
    int32_t regionWidth = 0, regionHeight = 0;
    int32_t width = 0, height = 0;   // of the intermediate volume
    float centreX = 0, centreY = 0;  // global centre in intermediate voxels
    int64_t sliceBytes = 0;          // of the intermediate volume
    int64_t slicesWanted = 0;
};

// Appends the reason and returns false when the two records or dsInfoOrig do not fit together.
bool CheckRegistrationRecords(const Img3DRecord& img3D, const DatasetInfo& dsInfoOrig,
                              std::string& message);

RegistrationPlan PlanRegistrationLoad(const Img3DRecord& img3D, int zAveraging);

// The memory the intermediate volume may take of `available` bytes.
double LoadMemoryLimit(double available);
// Intermediate slices first tried for `available` bytes.
int64_t SlicesThatFit(const RegistrationPlan& plan, double available);
// Output slices sampled from one fill of `slices` intermediate slices (at least 1).
int32_t OutputSlicesPerFill(const RegistrationPlan& plan, int64_t slices);

// What a fill reads besides the plan: `read` gives the file, reader option, resolution, grey
// method, index digits and the load window; the sequence numbers of global slice q are
// seqFirst + q x seqStep.
struct RegistrationFill {
    SliceBlockRequest read;
    int32_t seqFirst = 0;
    int32_t seqStep = 1;
    int keepStart = 0;
    int histogram = 0;
};

// Steps after the checks: the intermediate volume is allocated within `available` bytes, filled
// and sampled into the output. 1 on success; 0 with the reasons in `message`. Output slices
// written before a failure stay.
int FillRegistrationVolume(Img3DRecord& img3D, const RegistrationPlan& plan,
                           const RegistrationFill& fill, const ImageReadContext& context,
                           double available, BlockReadProgress* progress, std::string& message);
