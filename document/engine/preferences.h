#pragma once
// The user's preferences, kept in the settings store under Korvane/Tarvel/Preferences and read
// into the document's fields (the defaults and checks of each value are in preferences.cpp).
#include <functional>
#include <string>

struct DocumentState;

inline constexpr char kAppName[] = "Tarvel";
inline constexpr char kPreferencesSection[] = "Preferences";

// Reads every value up to and including the animation values.
void ReadPreferenceValues(DocumentState& state);

// Writes the values; "Keep 3D data in memory if possible" only with `keepInMemory`.
void WritePreferenceValues(DocumentState& state, int keepInMemory);

// Asks a person for a folder for temporary files; empty when they cancelled.
using TempFolderChooser = std::function<std::string()>;

// The stored "Temporary directory" when it names an existing folder; otherwise the private
// default folder, created and stored, or, when that cannot be created, the folder a person
// picks (stored; after Cancel the default stays and nothing is stored).
std::string SettleTempFolder(const std::string& defaultFolder, const TempFolderChooser& choose);

// The folder with the product sub-folder "/Tarvel" (created 0700) unless its name already ends
// in the product name (any case); the folder itself when the sub-folder cannot be made.
std::string WithProductFolder(const std::string& folder);
