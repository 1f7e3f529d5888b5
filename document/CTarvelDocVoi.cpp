#include "document/CTarvelDoc.h"
#include "document/VoiStore.h"

namespace {
constexpr char kNoVoiStore[] = "VOI files cannot be read or written in this build";
}  // namespace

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
                             std::string& reason) {
    if (voiStore_) return voiStore_->SaveVoiToLog(path, voi, reason);
    reason = kNoVoiStore;
    return 0;
}

int CTarvelDoc::SaveVoiToVlf(const std::string& path, const VoiDefinition& voi,
                             std::string& reason) {
    if (voiStore_) return voiStore_->SaveVoiToVlf(path, voi, reason);
    reason = kNoVoiStore;
    return 0;
}

void CTarvelDoc::UpdateVoiFromView(int voi, int redraw) {
    if (voiStore_) voiStore_->UpdateVoiFromView(voi, redraw);
}
