/*
 * Measures, formats, converts, saves and reloads points whose z is an image number of the series
 * rather than a loaded slice index. PointGeometry supplies the scale and offsets for each
 * conversion. Saving adds a distance column computed by PointDistanceUm; reading checks the file's
 * shape and returns raw floats, which PointsInDataset then rounds and filters. The file functions
 * clear `error` first and fill it only on failure.
 */
#include "navigation/engine/point_list.h"

#include <cmath>

#include "formats/curve_file.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"

float PointZSize(float pixelSizeZ, int seqStep) {
    // Loaded slices 6 um apart at step 3 give 2 um per image number, the unit in which point z
    // values differ.
    return seqStep > 1 ? pixelSizeZ / static_cast<float>(seqStep) : pixelSizeZ;
}

float PointDistanceUm(const DistPoint& a, const DistPoint& b, const PointGeometry& g) {
    // Differences squared as integers first; 64-bit, since coordinates are no longer cut to 16.
    auto squared = [](int32_t u, int32_t v) {
        // Widening one operand before subtracting keeps the difference from overflowing 32 bits; a
        // difference of 50000 already squares to 2.5 billion, beyond int32_t.
        const int64_t d = static_cast<int64_t>(u) - v;
        return static_cast<float>(d * d);
    };
    return std::sqrt(squared(a.z, b.z) * g.pixelZ * g.pixelZ +
                     squared(a.x, b.x) * g.pixelX * g.pixelX +
                     squared(a.y, b.y) * g.pixelY * g.pixelY);
}

std::string DistanceText(float micrometres) {
    // Exactly 1000 still prints in micrometres, as "1000.000 um".
    return micrometres > 1000.0f ? FormatC("%.3f mm", micrometres / 1000.0f)
                                 : FormatC("%.3f um", micrometres);
}

std::string PointRowText(int index, const DistPoint& p, bool highlighted) {
    return FormatC(highlighted ? "*%2d: (%d, %d, %d)" : "  %2d: (%d, %d, %d)", index + 1, p.x, p.y,
                   p.z);
}

bool PointToVolume(const DistPoint& p, const PointGeometry& g, int& x, int& y, int& z) {
    // A step or resize factor below 1 counts as 1, which keeps the divisions below defined.
    const int step = g.seqStep > 0 ? g.seqStep : 1;
    const int relative = p.z - g.seqFirst;
    if (g.voiView) {
        x = p.x - g.voiOrigin[0];
        y = p.y - g.voiOrigin[1];
        // The VOI origin is in loaded slices, so the step is divided out first: z 18 with first
        // image 10, step 2 and origin 3 gives 8 / 2 - 3 = 1.
        z = relative / step - g.voiOrigin[2];
    } else {
        x = p.x / (g.resize[0] > 0 ? g.resize[0] : 1);
        y = p.y / (g.resize[1] > 0 ? g.resize[1] : 1);
        // Resizing merges slices that were already stepped, so both factors divide: z 18 from
        // first image 10 with step 2 and resize 2 gives 8 / 4 = 2.
        z = relative / ((g.resize[2] > 0 ? g.resize[2] : 1) * step);
    }
    // The outputs are written even when the result is false, and only the lower side is tested;
    // the volume's upper bounds are left to the caller.
    return x >= 0 && y >= 0 && z >= 0;
}

std::string DefaultPointListPath(const std::string& datasetPath, int indexLength) {
    // For "scan_0001.tif" with index length 4 the cut is 8 characters, leaving "scan_" and giving
    // "scan__PointList.csv". A path no longer than the cut gives an empty prefix.
    const size_t cut = static_cast<size_t>(indexLength < 0 ? 0 : indexLength) + 4;
    const std::string prefix =
        datasetPath.size() > cut ? datasetPath.substr(0, datasetPath.size() - cut) : "";
    return FormatC("%s_PointList.%s", prefix.c_str(), "csv");
}

int SavePointListFile(std::string& error, const std::string& path,
                      const std::vector<DistPoint>& points, int highlight, const PointGeometry& g) {
    error.clear();
    const int n = static_cast<int>(points.size());
    if (n < 1) {
        error += FormatC("No points to be saved. Number of points: %d.", n);
        return 0;
    }
    // A highlight outside the list falls back to the first point, so the distance column always
    // has a reference row.
    const int h = highlight >= 0 && highlight < n ? highlight : 0;
    std::vector<float> xs(n), ys(n), zs(n), ds(n);
    for (int i = 0; i < n; ++i) {
        xs[i] = static_cast<float>(points[i].x);
        ys[i] = static_cast<float>(points[i].y);
        zs[i] = static_cast<float>(points[i].z);
        // The reference row gets an exact 0; the others are converted from micrometres to
        // millimetres.
        ds[i] = i == h ? 0.0f : PointDistanceUm(points[i], points[h], g) / 1000.0f;
    }
    const std::string comment =
        FormatC("Points in volume. Dim(X/Y/Z): %d %d %d; Pixel(um): %.3f %.3f %.3f", g.imageWidth,
                g.imageHeight, g.seqImages, g.pixelX, g.pixelY, g.pixelZ);
    const int decimals[4] = {0, 0, 0, 6};
    if (!WriteCurveFileF(path.c_str(), 1, n, nullptr, xs.data(), ys.data(), zs.data(), ds.data(),
                         nullptr, nullptr, nullptr, nullptr, comment.c_str(), 1, decimals)) {
        error += FormatC("Failed saving point information in file: \n%s.", path.c_str());
        return 0;
    }
    return n;
}

bool ReadPointListFile(std::string& error, const std::string& path, int& count, float* xs,
                       float* ys, float* zs) {
    error.clear();
    if (!FileExists(path)) {
        error += FormatC("File not found: %s.", path.c_str());
        return false;
    }
    int rows = 0, curves = 0;
    if (!ReadCurveFileF(path.c_str(), &rows, &curves, 0, nullptr, nullptr, nullptr)) {
        error += FormatC("Failed to read curve info from file: %s", path.c_str());
        return false;
    }
    if (rows < 1) {
        error += FormatC("Invalid point file, number of points: %d", rows);
        return false;
    }
    if (curves != 4) {
        error += FormatC("Invalid point file, number of clolumns: %d instead of 4.", curves);
        return false;
    }
    // `count` works both ways: with any array missing it receives the number of rows, otherwise it
    // states how many points the caller wants. A caller can thus ask for the size, allocate and
    // call again.
    if (xs == nullptr || ys == nullptr || zs == nullptr) {
        count = rows;
        return true;
    }
    if (count < 1 || count > rows) {
        error += FormatC("Invalid required points: %d. Points in file: %d. ", count, rows);
        return false;
    }
    // The buffers hold every row because the whole file is read, while the caller's arrays need
    // room for only `count` values. The fourth column is read and dropped.
    std::vector<float> fourth(static_cast<size_t>(rows));
    std::vector<float> x(static_cast<size_t>(rows)), y(static_cast<size_t>(rows)),
        z(static_cast<size_t>(rows));
    if (!ReadCurveFile(path.c_str(), 0, rows, nullptr, x.data(), y.data(), z.data(), fourth.data(),
                       nullptr, nullptr, nullptr, nullptr)) {
        error += FormatC("failed to read point information from file: %s.", path.c_str());
        return false;
    }
    for (int i = 0; i < count; ++i) {
        xs[i] = x[i];
        ys[i] = y[i];
        zs[i] = z[i];
    }
    return true;
}

std::vector<DistPoint> PointsInDataset(const float* xs, const float* ys, const float* zs, int count,
                                       const PointGeometry& g) {
    std::vector<DistPoint> points;
    // The end is exclusive and computed in 64 bits: first image 10, 5 images and step 2 give 20.
    // Image numbers between the loaded steps are accepted too.
    const int64_t end = g.seqFirst + static_cast<int64_t>(g.seqImages) * g.seqStep;
    auto whole = [](float v) {
        // Adding in double avoids float rounding at the half: a float just below 0.5 still becomes
        // 0, and 12.5 becomes 13.
        const double r = static_cast<double>(v) + 0.5;
        // The range is tested before the cast, since converting an out-of-range double to an
        // integer is undefined. NaN fails the comparisons as well and becomes -1.
        return r >= -2147483648.0 && r < 2147483647.0 ? static_cast<int32_t>(r) : -1;
    };
    for (int i = 0; i < count; ++i) {
        const DistPoint p{whole(xs[i]), whole(ys[i]), whole(zs[i]), 0};
        if (p.z >= g.seqFirst && p.z < end && p.x >= 0 && p.x < g.imageWidth && p.y >= 0 &&
            p.y < g.imageHeight)
            points.push_back(p);
    }
    return points;
}
