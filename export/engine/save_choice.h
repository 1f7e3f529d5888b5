#pragma once
// What the save chooser offers and what a chosen name means: the format lists by kind of data,
// the format preselected for the data's own file type, the series prefix of a chosen name, and
// the notes that tell the person how the grey values will change.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SaveFilter {
    std::string description;  // "(8-bit)BMP (*.bmp)"
    std::string pattern;      // "*.bmp"
};

// dataKind 1: 8-bit grey (TIFF only with allowTif), 2: 16-bit grey, anything else colour.
std::vector<SaveFilter> SaveFilterList(int dataKind, bool allowTif);

struct SavePreselection {
    std::string extension;
    int filterIndex = 0;  // 0 is the list's first entry
};
// The preselection for the data's FileTypeIndex; none for a type that cannot be saved.
std::optional<SavePreselection> PreselectSaveFormat(int fileType, int dataKind);

struct SavePrefix {
    std::string prefix;  // folder and prefix, without index and extension
    std::string path;    // the chosen path, its index dropped when it had one
};
// A chosen name that ends in `indexLength` digits reading 1 or more saves under the text before
// them (abc0005.bmp: abc); otherwise (none, or 0) the whole name is the prefix (abc0000.bmp:
// abc0000). The extension is cut by its own length.
SavePrefix ChosenSavePrefix(const std::string& path, int indexLength);

struct SaveNoteInputs {
    bool sixteenBit = false;
    float windowMin = 0;
    float windowMax = 255;
    int dispLow = 0;
    int dispHigh = 255;
    int colorScheme = 0;
    int gammaPercent = 50;
    int outputType = 0;  // FileTypeIndex of the chosen extension
    bool gammaApplied = false;
};
// The range and gamma notes; empty when the values are saved as they are.
std::string SaveNoteText(const SaveNoteInputs& in);
