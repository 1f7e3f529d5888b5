#pragma once
// What the Save commands propose and say: the default prefix (the current bin's series for a
// multi-bin dataset), the suffix and chooser title of each command, the number of a single
// image, the kind of data offered, when a pose counts as rotated and the texts of each plane.
// Orientation: 0 transaxial, 1 coronal, 2 sagittal.
#include <string>

#include "core/RegPose.h"

struct SavePrefixInputs {
    std::string filePath;
    int indexLength = 4;
    int bins = 1;
    bool overlay = false;
    int viewMode = 0;
    int binEntry = 0;  // the current bin's entry of the bin numbers (1-based, 0 unknown)
};
// The dataset prefix without folder; for several bins (not in overlay mode) that of the current
// bin's series.
std::string DefaultSavePrefix(const SavePrefixInputs& in);

struct SaveNaming {
    std::string suffix;
    std::string title;
};

// The "as a dataset" commands: VOI viewing, else resampled (resize 2 or more), else plain.
SaveNaming DatasetSaveNaming(int orientation, int viewMode, int resize, const int voi[3]);
// The single-image commands with their image number n.
SaveNaming SingleImageNaming(int orientation, int viewMode, int resizeX, const int voi[3], int n);

struct SingleImagePosition {
    int viewMode = 0;
    int volHeight = 0;
    int curX = 0, curY = 0, curZ = 0;
    int voiZ = 0;
    int resizeZ = 1;
    int seqStep = 1, seqFirst = 0;
};
// The number a single image carries: its row from the top (coronal), its column (sagittal) or
// the slice's file number (transaxial).
int SingleImageNumber(int orientation, const SingleImagePosition& at);

// 1 8-bit, 2 16-bit, anything else colour: by the image's bit count in 2D viewing, else by the
// volume's bytes a voxel, where a volume narrowed to 8 bits in memory counts as 8-bit.
int SaveDataKind(int viewMode, int bitCount, int volumeBytes, bool volumeInMemory,
                 bool volumeIs8Bit);

// Whether the save must turn the volume: a turn about Z alone leaves transaxial planes as they
// are but not coronal or sagittal ones.
bool SaveNeedsRotation(int orientation, const RegPose& pose);

struct PlaneSaveTexts {
    const char* notProvided;        // overlay mode, dataset command
    const char* singleNotProvided;  // overlay mode, single image
    const char* rotationWarning;    // first line of the rotated-save warning
    const char* loadFailure;        // after a failed move into memory
    const char* saveFailure;        // the dataset writer failed
    const char* singleFailure;      // the single-image writer failed
    const char* word;               // in the new log's history
};
const PlaneSaveTexts& PlaneTexts(int orientation);

// The whole rotated-save warning around its first line.
std::string RotationWarning(int orientation);

// The history of a new dataset's log: the plane, the resize factors, the rotation.
std::string SavedDatasetHistory(int orientation, int resizeX, int resizeY, int resizeZ,
                                const RegPose& pose);
