#pragma once
// The SPR navigation image of a cross-section series: a side view of the whole stack, one row per
// sequence number and one column per image row, each pixel the brightest value of that image row
// (burnt-in labels at the top values left out). Rows of numbers outside the series stay black.
#include <cstdint>
#include <string>

class BlockReadProgress;

// What the source series decides before anything is allocated.
struct SprPlan {
    std::string sourcePath;  // any file of the series
    std::string outputPath;  // "<prefix>_spr.<ext>"
    std::string writer;      // "tif", "bmp" or "jpg" (JPG and PNG share their writer)
    int digits = 4;
    int firstSeq = 0;
    int seqStep = 1;
    int totalSeq = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int bytesPerSample = 1;   // of the source read and of the written image
    int width = 0;            // source height rounded down to a multiple of 4
    int height = 0;           // last sequence number found + 1
    float pixelSizeX = 1.0f;  // micrometres, from the source's density
    float pixelSizeY = 1.0f;
    uint16_t rgbToGrey = 1;
};

// The largest row height an SPR image may have: the writers' row count field is 16 bits wide.
inline constexpr int kMaxSprRows = 65535;

// Recognises the series of `path` with its `digits` and reads the header of that file: false
// when the extension, the header, its bit depth or the series is refused, or the image would
// exceed kMaxSprRows rows.
bool PlanSprImage(const std::string& path, int digits, uint16_t rgbToGrey, SprPlan& plan);

// The maximum below the burnt-in limit of each of the first `count` rows of `pixels` (`pitch`
// samples apart, `columns` samples each), into `out`; returns the largest of them.
int RowMaxima8(const uint8_t* pixels, int columns, int pitch, int count, uint8_t* out);
int RowMaxima16(const uint16_t* pixels, int columns, int pitch, int count, uint16_t* out);

// Brightens an image whose brightest value `peak` uses less than half of its range, in place.
void StretchSprContrast(void* pixels, size_t samples, int bytesPerSample, int peak);

// Reads the series slice by slice (a slice that cannot be read leaves its row black; Stop ends
// the loop and what was done is written) and writes the image. Returns the writer's result, 0
// when a step fails.
int CreateSprImage(const SprPlan& plan, BlockReadProgress* progress);
