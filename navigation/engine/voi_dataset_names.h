#pragma once
// The datasets that saving every VOI makes: their folders and prefixes named after the VOIs'
// labels, the labels that cannot name a dataset, clashes between labels, and the output format.
#include <string>
#include <utility>
#include <vector>

// The label as it names a dataset: without trailing "_" (one letter at least remains).
std::string VoiNameOfLabel(const std::string& label);
// True when the label can name a folder and files inside the dataset's folder: not empty, no
// "/", "\" or control character, and not "." or ".." once its trailing "_" are dropped. Labels
// come from list files, so they are outside input.
bool VoiLabelNamesDataset(const std::string& label);

struct VoiDestination {
    std::string folder;  // without a trailing separator
    std::string prefix;  // the new series' files are prefix + number + "." + extension
};
// `folder` is the source's folder, `datasetPrefix` its file name without number and extension.
VoiDestination VoiDatasetDestination(const std::string& folder, const std::string& datasetPrefix,
                                     const std::string& label, bool subFolder, bool keepPrefix);
// True when `destination` lies inside `folder` (or is it) once both have their links resolved.
bool InsideFolder(const std::string& folder, const std::string& destination);

// Pairs (i, j), i < j, of labels that name the same dataset: trimmed of white space, trailing
// "_" dropped, compared without regard to case.
std::vector<std::pair<int, int>> VoiLabelClashes(const std::vector<std::string>& labels);
// The clash lines "VOI %d and %d have identical label.\n" of the pairs.
std::string VoiClashReport(const std::vector<std::pair<int, int>>& clashes);
// Unattended, a clashing label j gets "R" appended (cut to 15 letters) until it names a dataset
// of its own. False for a label that no such change frees.
bool ResolveVoiLabelClashes(std::vector<std::string>& labels, std::vector<bool>& unresolved);

// The series format of a VOI: TIFF for 16-bit data; for 8-bit data BMP or JPG when the source is,
// else PNG. `typeIndex` as the series writer counts them (0 bmp, 1 tif, 2 jpg, 3 png).
struct VoiOutputFormat {
    int typeIndex;
    const char* extension;
};
VoiOutputFormat VoiSeriesFormat(bool sixteenBit, const std::string& sourceExtension);
