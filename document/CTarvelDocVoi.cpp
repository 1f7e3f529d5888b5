/*
 * Computes the voxel sizes of the loaded volume and passes VOI reading and saving on to the
 * attached store. Without a store, the four methods return 0 with the same reason text and leave
 * the VOI and the files alone.
 */
#include "document/CTarvelDoc.h"

#include <algorithm>

#include "document/VoiStore.h"

namespace {
constexpr char kNoVoiStore[] = "VOI files cannot be read or written in this build";
}  // namespace

// Resizing enlarges a voxel: a factor of 2 on pixels of 0.5 gives 1.0 along x.
void CTarvelDoc::LoadedVoxelSizes(float size[3]) const {
    size[0] = float(iResizeX) * fPixelSizeX;
    size[1] = float(iResizeY) * fPixelSizeY;
    // A sequence step below 1 counts as 1, so it cannot turn the depth into zero or a negative
    // size.
    size[2] = float(iResizeZ) * float(std::max(1, dsInfo.iSeqStep)) * fPixelSizeX;
}

int CTarvelDoc::ParseVoiFromLog(const std::string& path, VoiDefinition& voi, std::string& reason,
                                int entryKind) {
    if (voiStore_) return voiStore_->ParseVoiFromLog(path, voi, reason, entryKind);
    reason = kNoVoiStore;
    return 0;
}

int CTarvelDoc::ParseVoiFromFile(const std::string& path, VoiDefinition& voi, std::string& reason) {
    if (voiStore_) return voiStore_->ParseVoiFromFile(path, voi, reason);
    reason = kNoVoiStore;
    return 0;
}

int CTarvelDoc::SaveVoiToLog(const std::string& path, const VoiDefinition& voi,
                             std::string& reason, int entryKind) {
    if (voiStore_) return voiStore_->SaveVoiToLog(path, voi, reason, entryKind);
    reason = kNoVoiStore;
    return 0;
}

int CTarvelDoc::SaveVoiToVlf(const std::string& path, const VoiDefinition& voi,
                             std::string& reason) {
    if (voiStore_) return voiStore_->SaveVoiToVlf(path, voi, reason);
    reason = kNoVoiStore;
    return 0;
}
