#pragma once
// Copying or renaming a numbered dataset to a new prefix: new digit count, shifted or inverted
// numbers, the scan log and the navigation companions carried along. The names are planned
// before any file is touched, so a run whose destination would overwrite one of its own
// sources is refused whole.
#include <string>
#include <vector>

class BlockReadProgress;

// Digit code of a dataset numbered 0000..9999 and then 10000 and up.
inline constexpr int kFourPlusDigits = 45;

struct RenameCopyRequest {
    std::string sourceFile;         // a file (or a '?' pattern) of the dataset
    std::string destinationPrefix;  // folder and prefix of the new names
    int count = 0;
    int first = 0;
    int step = 1;
    int sourceDigits = 4;  // digit code; kFourPlusDigits for a 4+ dataset
    int outputDigits = 8;
    bool rename = false;  // move instead of copy
    int shift = 0;
    bool invert = false;  // number from the last source to the first
    bool zeroPadded = true;
};

struct RenameCopyFile {
    int number = 0;  // source sequence number
    std::string source;
    std::string destination;  // empty when the new number would be negative
};

// The source prefix: the source file less its extension, the dot and the index (for an unpadded
// dataset, less every trailing digit).
std::string RenameSourcePrefix(const RenameCopyRequest& request);
// Every sequence position of the run in ascending order with both names.
std::vector<RenameCopyFile> PlanRenameCopy(const RenameCopyRequest& request);
// The companions (log, arc image, spr image) as source and destination pairs.
std::vector<std::pair<std::string, std::string>> RenameCompanions(const RenameCopyRequest& request);

// The first of `written` that resolves to the same file as one of `existing`; empty when none.
std::string FindPathOverlap(const std::vector<std::string>& written,
                            const std::vector<std::string>& existing);
// The files of the run that exist (images and companions), and every name the run would write.
void RenameCopyPaths(const RenameCopyRequest& request, std::vector<std::string>& sources,
                     std::vector<std::string>& destinations);

struct RenameCopyOutcome {
    int lastDone = 0;  // last source number done (first when none)
    int done = 0;      // files moved or copied
    int failures = 0;
    std::string failureList;
    std::string lastDestination;
    bool refused = false;  // a destination is one of the sources: nothing was touched
    std::string overlap;
};

// Runs the plan: images in ascending order until Stop or the 11th failure, then the companions,
// only when every image went (so a stopped or failed rename leaves the log with the sources).
RenameCopyOutcome RunRenameCopy(const RenameCopyRequest& request, BlockReadProgress* progress);

// The result box's text and the count of sequence positions reported back to the caller.
std::string RenameCopyResultText(const RenameCopyRequest& request,
                                 const RenameCopyOutcome& outcome);
int RenameCopyDoneCount(const RenameCopyRequest& request, const RenameCopyOutcome& outcome);
