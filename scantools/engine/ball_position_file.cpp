/*
 * Writes and reads the ball position file of a calibration run and derives its name and keys from
 * the dataset. WriteBallRunHeader has to come first, since the starting view it returns is an
 * input of CorrectBallNumberOfViews. Entries are looked up by view number, so direction and
 * projection count must stay the same for one file. An entry counts as present only if it parses
 * as six numbers, which is how a continued run finds earlier results.
 */
#include "scantools/engine/ball_position_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/settings.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"

namespace {

constexpr char kNumberOfViews[] = "Number of views";
constexpr char kStartingView[] = "Starting view";
constexpr char kTableFeed[] = "Table feed in micron";

void WriteFloat(const char* file, const char* key, float value) {
    WriteIniFloat(file, kCalibrationSection, key, value, 6);
}

bool IsGantryModel(int code) { return code == 4830 || code == 4840 || code == 5130 || code == 5140; }

std::string InitialParameters(const AcqInfo& acq, bool spiral) {
    const bool camera = acq.cameraPixelSize > 0.001f && acq.cameraToSource > 0.001f;
    const float focal = acq.objectToSource * 1000;
    const float dist = (camera ? acq.cameraToSource : acq.objectToSource) * 1000;
    // The order is that of the names written under "The parameters": index 6 is Focal, index 8 is
    // Dist. Without camera geometry Dist falls back to the object distance.
    const float values[14] = {0, 0, 0, 0, 0, 0, focal, 0, dist, 0, 0, 0, 0, 0};
    std::string text;
    for (float value : values) {
        if (!text.empty()) text += ' ';
        text += FormatC("%.6f", double(value));
    }
    if (spiral) text += " 0.0 0.0";
    return text;
}

std::string FrozenParameters(bool spiral) {
    // Thirteen zeros, then a 1 as the fourteenth flag or three more zeros for a spiral scan, so
    // the flags match the 14 or 16 initial parameters in number.
    std::string text = "0";
    for (int i = 1; i < 13; ++i) text += " 0";
    return text + (spiral ? " 0  0  0" : " 1 ");
}

}  // namespace

std::string BallDatasetPrefix(const std::string& filePath, int indexLength) {
    // With 4 digits, "scan0001.tif" loses 8 characters and leaves "scan". A path no longer than
    // the cut gives an empty prefix.
    const size_t cut = static_cast<size_t>(std::max(indexLength, 0)) + 4;
    return filePath.size() > cut ? filePath.substr(0, filePath.size() - cut) : std::string();
}

std::string BallPositionFilePath(const std::string& filePath, int indexLength) {
    return BallDatasetPrefix(filePath, indexLength) + "_BallPos.txt";
}

int BallViewNumber(int projection, int direction, int projectionCount) {
    // Of 360 projections in the other direction, projection 0 is view 359.
    return direction == 1 ? projection : projectionCount - projection - 1;
}

std::string BallViewKey(int view) { return FormatC("View %d  ", view); }

int ReadBallNumbers(const char* text, float* values, int count, bool commas) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && commas) {
            while (std::isspace(static_cast<unsigned char>(*p))) ++p;
            if (*p != ',') return i;
            ++p;
        }
        char* end = nullptr;
        const double value = StrToDoubleC(p, &end);
        // No number was read if end did not move. Values from index i on are then untouched, so a
        // caller has to compare the result with the count it asked for.
        if (end == p) return i;
        values[i] = static_cast<float>(value);
        p = end;
    }
    return count;
}

std::string BallEntryText(const float* centres, int balls) {
    std::string text;
    for (int i = 0; i < balls; ++i)
        text += FormatC("  %.3f %.3f    ", double(centres[2 * i]), double(centres[2 * i + 1]));
    return text;
}

bool ParseBallEntry(const std::string& text, BallCentres& centres) {
    // Room for a seventh number, so that an entry with too many is told from a complete one. Two
    // balls give 4 and are refused too; centres changes only on success.
    float values[7];
    if (ReadBallNumbers(text.c_str(), values, 7, false) != 6) return false;
    std::copy(values, values + 6, centres.v);
    return true;
}

float BallDetectorPixelSize(const AcqInfo& acq) {
    const float scaled =
        acq.scaledImagePixelSize > 0.0001f ? acq.scaledImagePixelSize : acq.imagePixelSize;
    if (!(acq.cameraPixelSize > 0.001f && acq.cameraToSource > 0.001f)) return scaled;
    int binning = acq.cameraBinning;
    if (binning == 0) {
        // The image pixel size is projected onto the detector and divided by the camera's pixel
        // size; adding 0.5 before the cast rounds it. With scaled 10, distances 300 and 100 and a
        // camera pixel of 15, the estimate is 2.5 and the binning 2, so the function returns 30.
        const float estimate =
            scaled * (acq.cameraToSource / acq.objectToSource) / acq.cameraPixelSize + 0.5f;
        // A missing object distance makes the estimate infinite: no binning then.
        binning = estimate >= 1 && estimate < 1e6f ? static_cast<int>(estimate) : 1;
    }
    return acq.cameraPixelSize * static_cast<float>(binning);
}

int WriteBallRunHeader(const std::string& path, const AcqInfo& acq, const BallRunHeader& run) {
    const char* file = path.c_str();
    const char* section = kCalibrationSection;
    int start = run.first;
    if (run.newFile) {
        DeleteIniSection(file, section);
        std::remove(file);
    }
    WriteIniString(file, section, "The parameters",
                   "Alpha, Beta, Gamma, Tx, Ty, Tz\tFocal, DeltaTheta, Dist, Eu, Ev, Phi, Psi, "
                   "MechOffv(not in use)");
    if (run.newFile) {
        WriteIniInt(file, section, kNumberOfViews, run.count);
        WriteIniInt(file, section, kStartingView, run.first);
    } else {
        const int stored = ReadIniInt(file, section, kStartingView, 0);
        // Looks for the first usable entry between the stored view and this run. Stored 0, first
        // entry at 5, run from 100 with 50 projections: start is 5 and the number of views 145.
        // With no entry in that range start stays at run.first.
        if (stored < run.first)
            for (int p = stored; p < run.first; ++p)
                if (HasBallEntry(path, p, acq.rotationDirection, run.projectionCount)) {
                    start = p;
                    break;
                }
        WriteIniInt(file, section, kNumberOfViews, run.first - start + run.count);
        if (start != stored) WriteIniInt(file, section, kStartingView, start);
    }
    const bool spiral = acq.tableFeed > 0.001f;
    if (spiral) {
        WriteFloat(file, kTableFeed, acq.tableFeed);
        // A continued run leaves the spiral views as the file has them.
        if (run.newFile) {
            WriteIniInt(file, section, "Spiral Scan Start View", run.first);
            WriteIniInt(file, section, "Spiral Scan Last View", run.first + run.count - 1);
        }
    }
    WriteFloat(file, "Rotation step in degree", acq.rotationStep);
    WriteFloat(file, "Pixel size in micron", BallDetectorPixelSize(acq));
    WriteIniInt(file, section, "Is gantry-rotating system", IsGantryModel(acq.modelNumber) ? 1 : 0);
    WriteFloat(file, "Original image pixel size in micron", acq.imagePixelSize);
    WriteIniInt(file, section, "Projection U", acq.columns);
    WriteIniInt(file, section, "Projection V", acq.rows);
    WriteIniInt(file, section, "Optical Axis", acq.opticalAxis);
    if (acq.imageRotation < 360)
        WriteFloat(file, "Applied in-plane rotation in degree", acq.imageRotation);
    const float defaults[3] = {18651.198f, 19514.083f, 24186.208f};
    const float* d = run.distances != nullptr ? run.distances : defaults;
    WriteIniString(file, section, "Distances in micron",
                   FormatC("%.6f %.6f %.6f", double(d[0]), double(d[1]), double(d[2])).c_str());
    WriteFloat(file, "Ball diameter in microns", run.ballDiameter);
    WriteIniString(file, section, "Initial parameters", InitialParameters(acq, spiral).c_str());
    WriteIniString(file, section, "Frozen parameters", FrozenParameters(spiral).c_str());
    return start;
}

std::string ReadBallEntry(const std::string& path, int projection, int direction,
                          int projectionCount) {
    const std::string key = BallViewKey(BallViewNumber(projection, direction, projectionCount));
    return ReadIniText(path.c_str(), kBallPositionsSection, key.c_str(), 1023);
}

bool HasBallEntry(const std::string& path, int projection, int direction, int projectionCount) {
    BallCentres centres;
    return ParseBallEntry(ReadBallEntry(path, projection, direction, projectionCount), centres);
}

void CorrectBallNumberOfViews(const std::string& path, int first, int count, int done, int start,
                              int direction, int projectionCount) {
    int last = -1;
    // Projections after the done ones may have entries from an earlier run. With first 100, count
    // 50, done 20 and start 5, entries at 120 to 129 give 129 - 5 + 1 = 125 views; with none at
    // 120 the number is 100 - 5 + 20 = 115. The first gap ends the search.
    for (int p = first + done; p <= first + count - 1; ++p) {
        if (!HasBallEntry(path, p, direction, projectionCount)) break;
        last = p;
    }
    WriteIniInt(path.c_str(), kCalibrationSection, kNumberOfViews,
                last >= 0 ? last - start + 1 : first - start + done);
}

bool ReadBallPositionFile(const std::string& path, float distances[3], float& ballDiameter,
                          int& spiralFirst, int& spiralLast) {
    if (!FileExists(path)) return false;
    const char* file = path.c_str();
    const char* section = kCalibrationSection;
    ballDiameter = ReadIniFloat(file, section, "Ball diameter in microns", 1000.0f);
    spiralFirst = spiralLast = 0;
    if (std::fabs(ReadIniFloat(file, section, kTableFeed, 0)) > 0.001f) {
        spiralFirst = ReadIniInt(file, section, "Spiral Scan Start View", 0);
        spiralLast = ReadIniInt(file, section, "Spiral Scan Last View", 0);
    }
    const std::string text = ReadIniText(file, section, "Distances in micron", 1023);
    // Missing distances are not an error: the caller's values stay, while the diameter and spiral
    // views are already set.
    if (text.empty()) return true;
    // A local array, so a malformed line cannot leave the caller with a mix of old and new
    // distances.
    float read[3];
    if (ReadBallNumbers(text.c_str(), read, 3, false) != 3) return false;
    std::copy(read, read + 3, distances);
    return true;
}
