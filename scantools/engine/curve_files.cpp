#include "scantools/engine/curve_files.h"

#include "formats/curve_file.h"

std::string RawCurveFileName(const std::string& scanPrefix, int32_t roiType) {
    switch (roiType) {
    case 0:
        return scanPrefix + "LungROI_intensity.csv";
    case 1:
        return scanPrefix + "HeartROI_intensity.csv";
    default:
        return scanPrefix + "ROI_intensity.csv";
    }
}

std::string NormalizedCurveFileName(const std::string& scanPrefix) {
    return scanPrefix + "ROI_NormalizedCurve.csv";
}

bool WriteGatingCurveFile(const std::string& path, const float* values, int32_t count) {
    return WriteCurveFileF(path.c_str(), 1, count, nullptr, values, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, "", 1, nullptr) != 0;
}
