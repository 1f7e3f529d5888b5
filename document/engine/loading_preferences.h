#pragma once
// The loading preferences as the Options command edits them: taken from the document, and put
// back after OK together with the folder work that goes with them.
#include <cstdint>
#include <string>

struct DocumentState;

struct LoadingPreferences {
    int rgbOption = 0;  // colour-to-grey method 0-5
    int resizeLarge = 0;
    int keepInRam = 0;
    std::string tempFolder;  // without the product sub-folder
    int voxelLimitMln = 1;   // 1 to 50000
    int average3D = 0;
    int animate2D = 0;
    int autoLoad3D = 0;
    int checkConsistency = 0;
    std::string systemFolder;
};

LoadingPreferences LoadingPreferencesOf(const DocumentState& state);

// Puts the values into the document: the temporary folder is stored as "Temporary directory"
// and used through its product sub-folder (created when missing) when that exists or could be
// made; a new system folder (any case) receives the "*.ini" files of the old one that it lacks;
// the voxel limit and the down-sample method change only with the resize option on. The caller
// then writes all preferences.
void ApplyLoadingPreferences(DocumentState& state, const LoadingPreferences& values);

// Copies every regular "*.ini" file (any case) of `from` into `to`, never over a file there.
void CopyMissingIniFiles(const std::string& from, const std::string& to);

// The down-sampling limit in voxels, the product of the three limits (up to 50000 x 1024 x 1024,
// beyond 32 bits).
uint64_t VoxelLimitOf(const DocumentState& state);
