#pragma once
// The multi-VOI panel's nine options in the "Preferences" section of the settings store, and the
// default VOI list file that every dataset can start from.
#include <string>

struct MultiVoiOptions {
    std::string strDefaultLabel = "VOI";  // "Multi-VOI Default VOI Name"
    std::string strLastUsedLabel;         // "Multi-VOI Lastused VOI Name"
    int bUseDefaultVlf = 0;               // "Multi-VOI Use Default VLF"
    int bSaveInSubfolder = 1;             // "Multi-VOI Save In Sub-folder"
    int bKeepPrefix = 1;                  // "Multi-VOI Keep Prefix In File Name"
    int bShiftAllPref = 0;                // "Multi-VOI Shift All VOIs" (stored only)
    int bForceSameSize = 0;               // "Multi-VOI Force Same VOI size" (stored only)
    int bCreateSpr = 0;                   // "Multi-VOI Create SPR File"
    int bRemoveOriginals = 0;             // "Multi-VOI Remove Original Files"
};

// Reads the last used label (empty: the default label) and the seven integer options, each
// defaulting to its current value. The default label itself is read by ReadDefaultVoiLabel, after
// the caller has taken the old one as its label prefix.
void ReadMultiVoiOptions(MultiVoiOptions& options);
// "Multi-VOI Default VOI Name" into the options; an empty stored label becomes "VOI".
void ReadDefaultVoiLabel(MultiVoiOptions& options);
// Writes the last used label (the current label prefix), the seven integer options as 0 or 1 and
// the default label.
void WriteMultiVoiOptions(const MultiVoiOptions& options, const std::string& labelPrefix);

// "<system folder>/TQ_defaultMultiVOI.vlf".
std::string DefaultVoiListFile(const std::string& systemFolder);
// Replaces `target` with a copy of `source` through a temporary file and a rename, so a failed
// copy keeps the old target. False when the source cannot be read or the target not written.
bool CopyFileOver(const std::string& source, const std::string& target);
