#pragma once
// One VOI of the dataset in a file: the VOI entry of a scan log or a VOI list file. The store
// that reads and writes them (document/VoiFileStore.h) is handed to the document
// (CTarvelDoc::SetVoiStore); until then loads and saves fail with a reason.
#include <cstdint>
#include <string>

#include "core/RegPose.h"

// A VOI in display voxels: start, size, the display volume's size, voxel sizes in micrometres
// and the orientation of the views it was defined in.
struct VoiDefinition {
    int32_t start[3] = {0, 0, 0};
    int32_t size[3] = {0, 0, 0};
    int32_t imageSize[3] = {0, 0, 0};
    float voxelSize[3] = {1, 1, 1};
    RegPose orientation;
};

// The VOI entries of a scan log.
inline constexpr int kGeneralVoiEntry = 0;       // "Last-used General VOI"
inline constexpr int kRegistrationVoiEntry = 1;  // "Last-used 3D Registration VOI"

class VoiStore {
public:
    virtual ~VoiStore() = default;
    // 1 with the VOI read, 0 with the reason in `reason`. The log holds micrometres: the entry
    // comes back in voxels of the sizes the caller puts in `voi.voxelSize`.
    virtual int ParseVoiFromLog(const std::string& path, VoiDefinition& voi, std::string& reason,
                                int entryKind) = 0;
    virtual int ParseVoiFromFile(const std::string& path, VoiDefinition& voi,
                                 std::string& reason) = 0;
    // `entryKind` names the entry (kGeneralVoiEntry, kRegistrationVoiEntry).
    virtual int SaveVoiToLog(const std::string& path, const VoiDefinition& voi,
                             std::string& reason, int entryKind) = 0;
    virtual int SaveVoiToVlf(const std::string& path, const VoiDefinition& voi,
                             std::string& reason) = 0;
};
