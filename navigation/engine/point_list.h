#pragma once
// The 3D-distance points: their distances, the texts of the panel's list, the conversion into
// the loaded volume, and the point list file (the curve CSV layout: four curves X, Y, Z and the
// distance in millimetres to the highlighted point).
#include <cstdint>
#include <string>
#include <vector>

#include "document/engine/dist_point.h"

// What the distances and conversions take from the document.
struct PointGeometry {
    float pixelX = 1.0f;  // micrometres
    float pixelY = 1.0f;
    float pixelZ = 1.0f;  // between neighbouring images of the series
    int seqFirst = 0;
    int seqStep = 1;
    int seqImages = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    int resize[3] = {1, 1, 1};
    bool voiView = false;
    int voiOrigin[3] = {0, 0, 0};
};

// The z size used for distances: the slice distance divided by a step above 1.
float PointZSize(float pixelSizeZ, int seqStep);

// Micrometres between two points, in single precision.
float PointDistanceUm(const DistPoint& a, const DistPoint& b, const PointGeometry& g);
// "%.3f mm" above 1000 um, else "%.3f um".
std::string DistanceText(float micrometres);
// The list's first column: "  %2d: (%d, %d, %d)", or with '*' for the highlighted row.
std::string PointRowText(int index, const DistPoint& p, bool highlighted);

// The voxel of the loaded volume a point stands for; false when it lies before the volume.
bool PointToVolume(const DistPoint& p, const PointGeometry& g, int& x, int& y, int& z);

// The dataset's default point list: the path less its index and four-character extension,
// followed by "_PointList.csv".
std::string DefaultPointListPath(const std::string& datasetPath, int indexLength);

// Writes the points; the number written, 0 with the reason in `error`.
int SavePointListFile(std::string& error, const std::string& path,
                      const std::vector<DistPoint>& points, int highlight, const PointGeometry& g);
// Reads the X, Y and Z columns of a point list file; false with the reason appended to the
// emptied `error`. With no arrays only `count` is reported.
bool ReadPointListFile(std::string& error, const std::string& path, int& count, float* xs,
                       float* ys, float* zs);
// The file's rows that lie in the dataset, as points (values rounded by adding 0.5).
std::vector<DistPoint> PointsInDataset(const float* xs, const float* ys, const float* zs, int count,
                                       const PointGeometry& g);
