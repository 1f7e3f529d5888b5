#pragma once
// The VOI store of the program: the VOI log entry and the VOI list file of
// document/engine/voi_log_entry.h and voi_list_file.h.
#include "document/VoiStore.h"

class VoiFileStore : public VoiStore {
public:
    int ParseVoiFromLog(const std::string& path, VoiDefinition& voi, std::string& reason,
                        int entryKind) override;
    int ParseVoiFromFile(const std::string& path, VoiDefinition& voi,
                         std::string& reason) override;
    int SaveVoiToLog(const std::string& path, const VoiDefinition& voi, std::string& reason,
                     int entryKind) override;
    int SaveVoiToVlf(const std::string& path, const VoiDefinition& voi,
                     std::string& reason) override;
};
