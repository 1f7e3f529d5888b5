/*
 * Moves the multi-VOI options between a MultiVoiOptions and the settings store, and copies whole
 * files. One table pairs the integer keys with their members and serves both reading and writing,
 * while the two labels are handled separately. Calling ReadMultiVoiOptions before
 * ReadDefaultVoiLabel makes the label already in the options the fallback for an empty last used
 * one.
 */
#include "navigation/engine/multi_voi_options.h"

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "platform/file_replace.h"

namespace {

struct IntOption {
    const char* key;
    int MultiVoiOptions::*member;
};

// An entry added here is both read and written; its default is the member's value at the time of
// reading.
constexpr IntOption kIntOptions[] = {
    {"Multi-VOI Force Same VOI size", &MultiVoiOptions::bForceSameSize},
    {"Multi-VOI Create SPR File", &MultiVoiOptions::bCreateSpr},
    {"Multi-VOI Shift All VOIs", &MultiVoiOptions::bShiftAllPref},
    {"Multi-VOI Remove Original Files", &MultiVoiOptions::bRemoveOriginals},
    {"Multi-VOI Keep Prefix In File Name", &MultiVoiOptions::bKeepPrefix},
    {"Multi-VOI Save In Sub-folder", &MultiVoiOptions::bSaveInSubfolder},
    {"Multi-VOI Use Default VLF", &MultiVoiOptions::bUseDefaultVlf},
};
constexpr char kLastUsedKey[] = "Multi-VOI Lastused VOI Name";
constexpr char kDefaultLabelKey[] = "Multi-VOI Default VOI Name";

std::string ReadText(const char* key) {
    // Zero-filled and passed as one byte shorter, so the last byte remains a terminator.
    char buffer[256] = {};
    ReadRegString(kAppName, kPreferencesSection, key, "", buffer, sizeof buffer - 1);
    return buffer;
}

}  // namespace

void ReadMultiVoiOptions(MultiVoiOptions& options) {
    options.strLastUsedLabel = ReadText(kLastUsedKey);
    if (options.strLastUsedLabel.empty()) options.strLastUsedLabel = options.strDefaultLabel;
    for (const IntOption& option : kIntOptions)
        options.*option.member =
            ReadRegInt(kAppName, kPreferencesSection, option.key, options.*option.member);
}

void ReadDefaultVoiLabel(MultiVoiOptions& options) {
    options.strDefaultLabel = ReadText(kDefaultLabelKey);
    if (options.strDefaultLabel.empty()) options.strDefaultLabel = "VOI";
}

void WriteMultiVoiOptions(const MultiVoiOptions& options, const std::string& labelPrefix) {
    // The prefix passed in is what gets stored; options.strLastUsedLabel is not consulted.
    WriteRegString(kAppName, kPreferencesSection, kLastUsedKey, labelPrefix.c_str());
    for (const IntOption& option : kIntOptions)
        WriteRegInt(kAppName, kPreferencesSection, option.key, options.*option.member ? 1 : 0);
    WriteRegString(kAppName, kPreferencesSection, kDefaultLabelKey, options.strDefaultLabel.c_str());
}

std::string DefaultVoiListFile(const std::string& systemFolder) {
    return systemFolder + "/TQ_defaultMultiVOI.vlf";
}

bool CopyFileOver(const std::string& source, const std::string& target) {
    std::string contents;
    // The source is held in memory in full before the target is touched, so an unreadable source
    // ends the call with the target unchanged.
    return ReadWholeFile(source, contents) && WriteWholeFile(target, contents);
}
