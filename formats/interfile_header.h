#pragma once
// Interfile header files (".hdr"): an ini file with one section [Data header] that describes a
// raw data file beside it (".img"), or a numbered series of them, one image per file.
//
// Error codes (optional out-argument, set to 0 first): -1 bad arguments, -2 memory, -3 any other
// exception, -4 not a Korvane Interfile header, 1 to 13 the cause of a failed file operation.
#include <cstdint>
#include <string>

#include "platform/win_types.h"

struct RawStackHeader;

// Codes of "!number format", "!type of data" and "process status".
enum InterfileNumberFormat : uint8_t {
    kUnsignedInteger = 0,
    kSignedInteger = 1,
    kLongFloat = 2,
    kShortFloat = 3
};
enum InterfileDataType : uint8_t {
    kStaticData = 0,
    kDynamicData = 1,
    kGatedData = 2,
    kTomographicData = 3,
    kCurveData = 4,
    kRoiData = 5,
    kOtherData = 100
};
enum InterfileProcessStatus : uint8_t {
    kReconstructed = 0,
    kAcquired = 1,
    kSinogram = 2,
    kOtherStatus = 100
};

// The header in memory: a plain record, zeroed before it is filled. Texts end with a zero.
struct InterfileHeader {
    char originatingSystem[16];
    char versionOfKeys[8];
    char conversionProgram[24];
    char dataFileName[80];      // file name only: the data file lies in the header file's folder
    uint8_t multipleDataFiles;  // 1: one data file per image, numbered from firstIndex by indexStep
    uint8_t typeOfData;
    uint8_t processStatus;
    uint8_t numberFormat;
    uint8_t bytesPerPixel;
    float pixelSizeX;  // millimetres
    float pixelSizeY;
    float dataScalingFactor;
    float dataOffsetFactor;
    int32_t dataOffset;  // bytes
    int32_t numberOfImages;
    int32_t width;
    int32_t height;
    int32_t sliceThickness;  // pixels
    int32_t firstIndex;
    int32_t indexStep;

    bool operator==(const InterfileHeader&) const = default;
};

// Reads the header. `raw` receives the raw-stack header words made from it (word 1 = 1331.0),
// `info` the bitmap description (width, height, bit count, pixel densities). A folder in
// "!name of data file" is dropped: the data file is always looked for beside the header.
int ReadInterfileHeader(const std::string& path, InterfileHeader* header, RawStackHeader* raw,
                        BITMAPINFOHEADER* info, int* error);

// Writes image `imageIndex` (when `image` is given) into the data file beside the header, at
// data offset + index x image size, and, unless `headerWritten`, the keys of [Data header];
// other keys and sections of an existing header file stay.
int WriteInterfileHeader(const std::string& path, const void* image, const InterfileHeader& header,
                         bool headerWritten, int* error, int imageIndex);

// The data file of a header: its name in the header's folder, found exactly or, failing that,
// without regard to letter case; the exact name when neither exists.
std::string InterfileDataPath(const std::string& headerPath, const InterfileHeader& header);
