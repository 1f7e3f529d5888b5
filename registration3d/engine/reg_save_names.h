#pragma once
// Where the registered series go and what they are called: the output folder, the series and
// slice names, the too-long check, and the older series that a run replaces.
#include <string>
#include <vector>

// Series suffixes.
inline constexpr const char* kRegTargetSuffix = "_Tar";
inline constexpr const char* kRegReferenceSuffix = "_Ref";
inline constexpr const char* kRegDifferenceSuffix = "_Diff";

// The default output folder, with its final '/': the last folder used when it still exists,
// else "<folder of the first target file>/Registration" (created when missing; the target's own
// folder when that fails).
std::string DefaultRegSaveFolder(const std::string& lastFolder, const std::string& firstTarget);

// A folder typed or chosen by the person, made ready for writing: the final '/' added (so its
// last name never becomes part of the series names) and the folder created when missing. False
// with "Failed to create the output folder: %s" in `error` when it cannot be made.
bool PrepareRegSaveFolder(std::string& folder, std::string& error);

// "<folder><dataset prefix><suffix>"; empty for a channel file name shorter than 4 characters.
std::string RegSeriesName(const std::string& folder, const std::string& datasetFile, int digits,
                          const char* suffix);
// "<series><number with digits>.<ext>".
std::string RegSliceFileName(const std::string& series, int number, int digits,
                             const std::string& extension);
// A slice path of this series would reach 260 characters.
bool RegSeriesPathTooLong(const std::string& series, int digits);

// One series a run is about to replace: its name, digit count and extension.
struct RegSeriesOnDisk {
    std::string series;
    int digits = 4;
    std::string extension;
};
// The series of `planned` that have files of their extension (or a log) on disk, in order.
std::vector<RegSeriesOnDisk> ExistingRegSeries(const std::vector<RegSeriesOnDisk>& planned);
// The question listing them before anything is deleted.
std::string StaleSeriesQuestion(const std::vector<RegSeriesOnDisk>& existing);
