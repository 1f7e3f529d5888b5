#pragma once
// The files that deleting a dataset removes, listed before anything is removed: the numbered
// images of one extension and digit count (all numbers, or a range) and, when asked, the scan
// log and the other companion files. Only regular files are listed.
#include <cstdint>
#include <string>
#include <vector>

struct DatasetDeletionRequest {
    std::string prefix;  // folder and prefix of the dataset
    std::string extension;
    bool log = false;         // "<prefix>.log"
    bool companions = false;  // the seven other companion files
    int first = -1;           // either bound negative: every number
    int last = -1;
    int digits = 4;
};

// False (nothing listed) for an empty prefix or extension, a reversed range, or a pattern too
// short to hold the digits and an extension.
bool ListDatasetDeletion(const DatasetDeletionRequest& request, std::vector<std::string>& files);

// Removes the listed files in order and stops at the first that cannot be removed: false with
// its name and the file layer's cause code (1 to 13).
bool RemoveListedFiles(const std::vector<std::string>& files, std::string& failedFile, int& cause);
