#pragma once
// The gating curve's files beside the scan, named from the scan prefix P.
#include <cstdint>
#include <string>
#include <vector>

// P + "LungROI_intensity.csv", "HeartROI_intensity.csv" or "ROI_intensity.csv" for the ROI types
// 0 lung, 1 heart and any other.
std::string RawCurveFileName(const std::string& scanPrefix, int32_t roiType);

// P + "ROI_NormalizedCurve.csv", whatever the ROI type.
std::string NormalizedCurveFileName(const std::string& scanPrefix);

// One curve of `count` floats in the CSV curve layout, x the curve index; false on failure.
bool WriteGatingCurveFile(const std::string& path, const float* values, int32_t count);

struct GatingRoiTrack;

// The panel's curve exports by entry of its curve list: the name in the default file name
// P + "_" + name + ".csv" and the description written as the file's comment.
struct GatingCurveExport {
    const char* name;
    const char* description;
};
inline constexpr GatingCurveExport kGatingCurveExports[5] = {
    {"RawIntensity", "raw intensity curve"},
    {"RawBaseIntensity", "raw intensity curve with baseline "},
    {"FlattendIntensity", "flattened intensity curve"},
    {"RawAndFlattendIntensity", "raw and flattened intensity curves"},
    {"NormalizedIntensity", "normalized intensity curve"},
};

// Entry `entry`'s curves of `count` frames as a new float curve file: raw; raw and the baseline
// (raw - flattened); flattened; raw and flattened; normalised. False when a curve it needs is
// missing or the file could not be written.
bool WriteGatingCurveExport(const std::string& path, int32_t entry, const std::vector<float>& raw,
                            const std::vector<float>& flat, const std::vector<float>& normalized,
                            int32_t count);

// P + "LungROI_desc.csv", "HeartROI_desc.csv" or "ROI_desc.csv" for the ROI types 0, 1 and other.
std::string RoiDescFileName(const std::string& scanPrefix, int32_t roiType);

// "GatingROI %dx%d IN %dx%d EVERY %d DEG SHAPE %d" + " NrGate %d " + " %.6f " per division.
std::string RoiDescComment(const GatingRoiTrack& track, int32_t gates, const float* divisions);

// The track's benchmarks (x, y, step, one row each) as a new integer curve file with the comment
// above; false when it could not be written.
bool WriteRoiDescFile(const std::string& path, const GatingRoiTrack& track, int32_t gates,
                      const float* divisions);

// The sorting's output folder: `chosen` when it names an existing folder (then `chosen` stays and
// `isDefault` is false), else the dataset folder's "sorted" + "/Image-based-lung",
// "/Image-based-heart" or "/Image-based" by ROI type (`chosen` emptied), each folder created
// when its flag asks. `parent` is the folder above it that exists. False with the reason when a
// folder could not be created.
bool GatingOutputFolder(const std::string& datasetFolder, std::string& chosen, int32_t roiType,
                        bool createSorted, bool createSub, std::string& folder,
                        std::string& parent, std::string& reason, bool* isDefault);

// The comment of a ROI description file, in its "EVERY %d DEG" form or the older
// "EVERY 1 OVER %d PI" form (spacing 180/N degrees); the gate count and divisions are optional.
struct RoiDescHeader {
    int32_t roiWidth = 0, roiHeight = 0, imageWidth = 0, imageHeight = 0;
    float spacingDeg = 0;
    bool overPi = false;  // the older form
    int32_t shape = 0;
    int32_t gates = 0;             // 0 when the comment has none
    std::vector<float> divisions;  // all `gates` of them, or none
    int32_t rows = 0;              // the file's benchmarks (ReadRoiDescHeader)
};

// False when neither form gives its first six numbers with a spacing of at least 1.
bool ParseRoiDescComment(const std::string& comment, RoiDescHeader& header);

// A ROI description file as its readers accept it: at least one row, exactly three curves and a
// comment of more than ten characters that ParseRoiDescComment takes. False otherwise, also when
// the file is missing. The shape is reported as written; each reader decides what a shape other
// than 0 or 1 means.
bool ReadRoiDescHeader(const std::string& path, RoiDescHeader& header);

// The file's three columns (left column, top row, rotation step), `rows` values each, rounded to
// integers as written (+0.5, truncated). False when a column cannot be read.
bool ReadRoiDescColumns(const std::string& path, int32_t rows, std::vector<int32_t>& x,
                        std::vector<int32_t>& y, std::vector<int32_t>& step);
