/*
 * Copies the loading settings out of the document state into a LoadingPreferences value and
 * applies such a value back. The temporary folder is held in the state with the product folder
 * appended, but handed out and stored in the registry without it.
 */
#include "document/engine/loading_preferences.h"

#include <strings.h>

#include <filesystem>

#include "core/settings.h"
#include "document/engine/DocumentState.h"
#include "document/engine/preferences.h"

namespace fs = std::filesystem;

namespace {

// Only an exact, case-sensitive ending is cut, and a path that is nothing but the product folder
// stays whole, so the result is never empty for a non-empty path.
std::string WithoutProductFolder(const std::string& folder) {
    const std::string sub = std::string("/") + kAppName;
    if (folder.size() > sub.size() &&
        folder.compare(folder.size() - sub.size(), sub.size(), sub) == 0)
        return folder.substr(0, folder.size() - sub.size());
    return folder;
}

}  // namespace

LoadingPreferences LoadingPreferencesOf(const DocumentState& s) {
    LoadingPreferences v;
    v.rgbOption = s.wRgbToGray;
    v.resizeLarge = s.bAlwaysDownsample;
    v.keepInRam = s.bKeepInMemory;
    v.tempFolder = WithoutProductFolder(s.strTempDir);
    v.voxelLimitMln = s.iDownsampleLimitZ;
    v.average3D = s.iDownsampleMethod;
    v.animate2D = s.bStartAnimation;
    v.autoLoad3D = s.bAutoLoad3D;
    v.checkConsistency = s.bConsistencyCheck;
    v.systemFolder = s.strSystemFolder;
    return v;
}

void CopyMissingIniFiles(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (from.empty() || !fs::is_directory(from, ec)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first because the pointer arithmetic needs four characters. A
        // directory named like an .ini file is skipped.
        if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".ini") != 0 ||
            !entry.is_regular_file(ec))
            continue;
        fs::copy_file(entry.path(), fs::path(to) / name, fs::copy_options::skip_existing, ec);
    }
}

void ApplyLoadingPreferences(DocumentState& s, const LoadingPreferences& v) {
    WriteRegString(kAppName, kPreferencesSection, "Temporary directory", v.tempFolder.c_str());
    s.strTempDir = v.tempFolder.empty() ? v.tempFolder : WithProductFolder(v.tempFolder);
    if (strcasecmp(v.systemFolder.c_str(), s.strSystemFolder.c_str()) != 0) {
        // Must run before the next line overwrites the old folder, which is the source of the
        // copy.
        CopyMissingIniFiles(s.strSystemFolder, v.systemFolder);
        s.strSystemFolder = v.systemFolder;
    }
    s.wRgbToGray = static_cast<uint16_t>(v.rgbOption);
    s.bStartAnimation = v.animate2D;
    s.bAutoLoad3D = v.autoLoad3D;
    s.bAlwaysDownsample = v.resizeLarge;
    // With resizing off, the earlier limits and method stay in the state.
    if (v.resizeLarge) {
        s.iDownsampleLimitX = 1024;
        s.iDownsampleLimitY = 1024;
        s.iDownsampleLimitZ = v.voxelLimitMln;
        s.iDownsampleMethod = s.iDownsampleMode = v.average3D;
    }
    s.bConsistencyCheck = v.checkConsistency;
    s.bKeepInMemory = v.keepInRam;
}

uint64_t VoxelLimitOf(const DocumentState& s) {
    // The first factor is widened so the product is formed in 64 bits: 1024 * 1024 * 4096 is
    // 4294967296, one more than 32 bits hold.
    return uint64_t(uint32_t(s.iDownsampleLimitX)) * uint32_t(s.iDownsampleLimitY) *
           uint32_t(s.iDownsampleLimitZ);
}
