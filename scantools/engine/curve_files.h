#pragma once
// The gating curve's files beside the scan, named from the scan prefix P.
#include <cstdint>
#include <string>

// P + "LungROI_intensity.csv", "HeartROI_intensity.csv" or "ROI_intensity.csv" for the ROI types
// 0 lung, 1 heart and any other.
std::string RawCurveFileName(const std::string& scanPrefix, int32_t roiType);

// P + "ROI_NormalizedCurve.csv", whatever the ROI type.
std::string NormalizedCurveFileName(const std::string& scanPrefix);

// One curve of `count` floats in the CSV curve layout, x the curve index; false on failure.
bool WriteGatingCurveFile(const std::string& path, const float* values, int32_t count);
