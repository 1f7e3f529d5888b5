#pragma once
// Every transaxial, coronal or sagittal image of the volume the document holds (in memory or in
// the page store) written as a numbered series the way the views show it: the display window
// (with the gamma curve) maps the grey values, an in-plane turn about Z turns transaxial images,
// smoothing is applied and non-square pixels are resampled to square ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MemManager.h"
#include "core/RegPose.h"
#include "core/VolumeBuffer.h"
#include "formats/PrivateImageBlock.h"
#include "platform/win_types.h"

class BlockReadProgress;

// How source grey values become output values: through [low, high] onto 0..255 or 0..65535,
// bent by the gamma curve, or copied as they are.
struct GreyMappingPlan {
    bool needed = false;
    bool gamma = false;
    float exponent = 1;
    float low = 0;
    float high = 0;
    int outBytes = 1;
};

GreyMappingPlan PlanOrthogonalMapping(int sourceBytes, int outBytes, float windowMin,
                                      float windowMax, int dispLow, int dispHigh, int colorScheme,
                                      int gammaPercent);
// The output value of every source value (256 or 65536 entries).
std::vector<uint16_t> GreyMappingTable(const GreyMappingPlan& plan, int sourceBytes);

// Images of a series are numbered q apart, q the slicing pixel over the in-plane one; 0 when the
// sizes give no step.
int OrthogonalIndexStep(float pixelX, float pixelY, float slicingPixel);

// The turn (degrees) of transaxial images under a pose turned about Z only, else 0.
float TransaxialTurn(const RegPose& pose);

struct OrthogonalHistory {
    int orientation = 0;
    bool voiViewing = false;
    int voiWidth = 0, voiHeight = 0, voiSlices = 0;
    int resize[3] = {1, 1, 1};
    bool meanIn3D = false;
    int smoothFilter = -1;  // -1: no smoothing
    int smoothSize = 0;
    float turn = 0;  // the images' turn; 0: none
};
std::string OrthogonalHistoryText(const OrthogonalHistory& h);

struct OrthogonalVolume {
    const VolumeBuffer* memory = nullptr;  // the 8-bit volume in memory, else the page store
    MemManager* pages = nullptr;
    int width = 0;
    int height = 0;
    int slices = 0;
    int bytes = 1;  // per voxel
};

struct OrthogonalSeriesJob {
    OrthogonalVolume volume;
    int orientation = 0;  // 0 transaxial, 1 coronal, 2 sagittal
    int format = 0;       // FileTypeIndex: 0 bmp, 1 tif, 2 jpg, 3 png, 11 iif
    float pixelX = 0;     // of the output images before resampling, micrometres
    float pixelY = 0;
    GreyMappingPlan mapping;
    float turn = 0;  // transaxial images, degrees
    int smoothFilter = -1;
    int smoothSize = 0;
    int smoothPasses = 0;
    const RGBQUAD* palette = nullptr;  // 8-bit BMP files
    int paletteEntries = 0;
    const PrivateImageBlock* block = nullptr;
    std::string stem;
    int digits = 4;
    int step = 1;                           // q
    int firstNumber = 0;                    // N0 of transaxial images
    int firstPosition = 0;                  // o0 of coronal and sagittal images
    int fullHeight = 0;                     // E is the larger of this and q x images + o0
    size_t batchBytes = size_t{256} << 20;  // output images filled per pass over the pages
    const char* progressName = "transaxial(X-Y)";
};

struct OrthogonalSeriesResult {
    int written = 0;
    int lastResult = 1;  // of the last file written
    bool stopped = false;
};

// The number of output image k.
int OrthogonalFileNumber(const OrthogonalSeriesJob& job, int k);
// Output images of the job: slices, rows or columns of the volume.
int OrthogonalImageCount(const OrthogonalSeriesJob& job);

// Writes the series. 0 after a page that cannot be read or a file that cannot be written
// (message filled); otherwise the last write's result.
int WriteOrthogonalSeries(const OrthogonalSeriesJob& job, BlockReadProgress* progress,
                          OrthogonalSeriesResult& result, std::string& message);
