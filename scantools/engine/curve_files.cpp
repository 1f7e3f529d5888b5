/*
 * Names, writes and reads the CSV files that accompany a gating run, and chooses the folder for
 * sorted output. Curves and ROI tracks go out through the shared curve-file writers. A ROI
 * description also carries its geometry, gate count and divisions in the comment line, which is
 * parsed back when the file is read. Reading takes two calls: the header gives the row count,
 * which the column reader then needs.
 */
#include "scantools/engine/curve_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "document/engine/gating_roi_track.h"
#include "formats/curve_file.h"
#include "scantools/engine/gating_layout.h"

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

bool WriteGatingCurveExport(const std::string& path, int32_t entry, const std::vector<float>& raw,
                            const std::vector<float>& flat, const std::vector<float>& normalized,
                            int32_t count) {
    // The upper limit matches the five rows of kGatingCurveExports, which is indexed by entry
    // below.
    if (entry < 0 || entry > 4 || count < 1) return false;
    const auto n = static_cast<size_t>(count);
    const bool needsRaw = entry <= 1 || entry == 3, needsFlat = entry >= 1 && entry <= 3;
    if ((needsRaw && raw.size() < n) || (needsFlat && flat.size() < n) ||
        (entry == 4 && normalized.size() < n))
        return false;
    // Declared at this level because `second` may point into it until the write is done.
    std::vector<float> baseline;
    const float* first = entry == 2 ? flat.data() : entry == 4 ? normalized.data() : raw.data();
    const float* second = nullptr;
    if (entry == 1) {
        baseline.resize(n);
        // Flattening took the baseline off, so the difference restores it: raw 120 and flat 20
        // give 100.
        for (size_t i = 0; i < n; ++i) baseline[i] = raw[i] - flat[i];
        second = baseline.data();
    } else if (entry == 3) {
        second = flat.data();
    }
    return WriteCurveFileF(path.c_str(), 1, count, nullptr, first, second, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr,
                           kGatingCurveExports[entry].description, 1, nullptr) != 0;
}

std::string RoiDescFileName(const std::string& scanPrefix, int32_t roiType) {
    switch (roiType) {
    case 0:
        return scanPrefix + "LungROI_desc.csv";
    case 1:
        return scanPrefix + "HeartROI_desc.csv";
    default:
        return scanPrefix + "ROI_desc.csv";
    }
}

std::string RoiDescComment(const GatingRoiTrack& track, int32_t gates, const float* divisions) {
    char text[96];
    // Clamped because the level indexes kGatingSpacingDeg.
    const int32_t level = std::clamp(track.iIntervalLevel, 0, 4);
    std::snprintf(text, sizeof text, "GatingROI %dx%d IN %dx%d EVERY %d DEG SHAPE %d",
                  track.nRoiWidth, track.nRoiHeight, track.nProjWidth, track.nProjHeight,
                  kGatingSpacingDeg[level], track.iRoiShape);
    std::string comment = text;
    // The gate count and each division are formatted separately into the small buffer and
    // appended, so the comment can grow with the number of gates. With null divisions only the
    // count is written.
    std::snprintf(text, sizeof text, " NrGate %d ", gates);
    comment += text;
    for (int32_t g = 0; divisions != nullptr && g < gates; ++g) {
        std::snprintf(text, sizeof text, " %.6f ", static_cast<double>(divisions[g]));
        comment += text;
    }
    return comment;
}

bool WriteRoiDescFile(const std::string& path, const GatingRoiTrack& track, int32_t gates,
                      const float* divisions) {
    const std::string comment = RoiDescComment(track, gates, divisions);
    // The column order x, y, step is the one ReadRoiDescColumns relies on, and ReadRoiDescHeader
    // insists on exactly these three curves.
    return WriteCurveFile(path.c_str(), 1, track.nBenchmarks, nullptr, track.pRoiX, track.pRoiY,
                          track.pBenchmarkStep, nullptr, nullptr, nullptr, nullptr, nullptr,
                          comment.c_str(), 1) != 0;
}

bool GatingOutputFolder(const std::string& datasetFolder, std::string& chosen, int32_t roiType,
                        bool createSorted, bool createSub, std::string& folder,
                        std::string& parent, std::string& reason, bool* isDefault) {
    namespace fs = std::filesystem;
    folder.clear();
    reason.clear();
    if (isDefault != nullptr) *isDefault = true;
    parent = datasetFolder;
    std::error_code error;
    // A single character such as "." or "/" is not taken as a choice. With the error code a
    // missing path simply yields false instead of throwing.
    if (chosen.size() > 1 && fs::is_directory(chosen, error)) {
        folder = chosen;
        if (isDefault != nullptr) *isDefault = false;
        return true;
    }
    chosen.clear();
    // Without the create flag this succeeds even if the folder is absent. The existence test comes
    // first because create_directories also returns false when there was nothing to create.
    const auto make = [&](const std::string& path, bool create) {
        if (create && !fs::is_directory(path, error) && !fs::create_directories(path, error)) {
            reason = "Failed to create output sub-folder: \n    " + path + "  ";
            return false;
        }
        return true;
    };
    // From here on `folder` holds the path being tried, and keeps it when creation fails.
    folder = datasetFolder + "/sorted";
    if (!make(folder, createSorted)) return false;
    // `parent` moves down to "sorted" only if that folder really exists now; otherwise it stays
    // the dataset folder.
    if (fs::is_directory(folder, error)) parent = folder;
    folder += roiType == 0 ? "/Image-based-lung" : roiType == 1 ? "/Image-based-heart"
                                                                : "/Image-based";
    return make(folder, createSub);
}

bool ParseRoiDescComment(const std::string& comment, RoiDescHeader& header) {
    header = RoiDescHeader{};
    int32_t spacing = 0;
    const char* forms[2] = {"GatingROI %dx%d IN %dx%d EVERY 1 OVER %d PI SHAPE %d NrGate %d ",
                            "GatingROI %dx%d IN %dx%d EVERY %d DEG SHAPE %d NrGate %d "};
    // The forms exclude each other: "EVERY 5 DEG" stops the first after four numbers, and "EVERY 1
    // OVER 36 PI" stops the second after five, both short of six. Each pass fills a fresh record,
    // so a failed form leaves no trace in `header`.
    for (int form = 0; form < 2; ++form) {
        RoiDescHeader h;
        const int found = std::sscanf(comment.c_str(), forms[form], &h.roiWidth, &h.roiHeight,
                                      &h.imageWidth, &h.imageHeight, &spacing, &h.shape, &h.gates);
        if (found < 6 || spacing < 1) continue;
        if (found < 7) h.gates = 0;
        h.overPi = form == 0;
        // The older form counts steps per half turn: 36 gives 180 / 36 = 5 degrees.
        h.spacingDeg = h.overPi ? 180.0f / static_cast<float>(spacing)
                                : static_cast<float>(spacing);
        // Sixteen is the size of the array below. A gate count outside 2 to 16 is still reported,
        // but without divisions.
        if (h.gates >= 2 && h.gates <= 16) {
            float d[16] = {};
            const std::string pattern =
                std::string(forms[form]) + "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f";
            // The second scan starts from the beginning again, so the seven leading integers need
            // somewhere to go.
            int32_t skip[7];
            const int all = std::sscanf(comment.c_str(), pattern.c_str(), &skip[0], &skip[1],
                                        &skip[2], &skip[3], &skip[4], &skip[5], &skip[6], &d[0],
                                        &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8],
                                        &d[9], &d[10], &d[11], &d[12], &d[13], &d[14], &d[15]);
            // The count must fit exactly: 4 gates need 11 conversions. Too few or too many numbers
            // leave the divisions empty rather than partly filled.
            if (all == h.gates + 7) h.divisions.assign(d, d + h.gates);
        }
        header = h;
        return true;
    }
    return false;
}

bool ReadRoiDescHeader(const std::string& path, RoiDescHeader& header) {
    header = RoiDescHeader{};
    int rows = 0, curves = 0;
    std::string comment;
    // No column buffers are passed, as only the counts and the comment are wanted here.
    if (ReadCurveFileF(path.c_str(), &rows, &curves, 0, nullptr, nullptr, &comment) == 0 ||
        rows < 1 || curves != 3 || comment.size() <= 10 || !ParseRoiDescComment(comment, header))
        return false;
    // Set after parsing, because ParseRoiDescComment resets the whole header.
    header.rows = rows;
    return true;
}

bool ReadRoiDescColumns(const std::string& path, int32_t rows, std::vector<int32_t>& x,
                        std::vector<int32_t>& y, std::vector<int32_t>& step) {
    if (rows < 1) return false;
    const size_t n = static_cast<size_t>(rows);
    // One buffer holds the columns back to back, so row i of column c lies at c * n + i. The
    // outputs are touched only after a successful read.
    std::vector<float> columns(3 * n);
    if (ReadCurveFile(path.c_str(), 0, rows, nullptr, columns.data(), columns.data() + n,
                      columns.data() + 2 * n, nullptr, nullptr, nullptr, nullptr, nullptr) == 0)
        return false;
    std::vector<int32_t>* outputs[3] = {&x, &y, &step};
    for (size_t c = 0; c < 3; ++c) {
        outputs[c]->resize(n);
        for (size_t i = 0; i < n; ++i)
            (*outputs[c])[i] = static_cast<int32_t>(columns[c * n + i] + 0.5f);
    }
    return true;
}
