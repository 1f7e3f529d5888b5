/*
 * Passes a VoiDefinition field by field to the engine's log and list-file functions and hands
 * their result code and reason text back unchanged.
 */
#include "document/VoiFileStore.h"

#include "document/engine/voi_list_file.h"
#include "document/engine/voi_log_entry.h"

// The reader gets the members of voi themselves, with no temporary between, so whatever it wrote
// before failing stays in the caller's definition.
int VoiFileStore::ParseVoiFromLog(const std::string& path, VoiDefinition& voi,
                                  std::string& reason, int entryKind) {
    return ReadVoiFromLog(reason, path, voi.voxelSize, voi.start, voi.size, voi.imageSize,
                          &voi.orientation, entryKind);
}

int VoiFileStore::ParseVoiFromFile(const std::string& path, VoiDefinition& voi,
                                   std::string& reason) {
    return ReadVoiFromListFile(reason, path, voi.voxelSize, voi.start, voi.size, voi.imageSize,
                               &voi.orientation, 0);
}

// Here voi is const, so the orientation goes out as a pointer to const, where the readers get a
// writable one.
int VoiFileStore::SaveVoiToLog(const std::string& path, const VoiDefinition& voi,
                               std::string& reason, int entryKind) {
    return WriteVoiToLog(reason, path, voi.voxelSize, voi.start, voi.size, voi.imageSize,
                         &voi.orientation, entryKind);
}

int VoiFileStore::SaveVoiToVlf(const std::string& path, const VoiDefinition& voi,
                               std::string& reason) {
    return WriteVoiToListFile(reason, path, voi.voxelSize, voi.start, voi.size, voi.imageSize,
                              &voi.orientation);
}
