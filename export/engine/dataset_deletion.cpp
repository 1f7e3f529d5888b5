/*
 * Works in two separate steps: one call lists a dataset's files, a second removes whatever list it
 * is given. Numbered images are found by a wildcard pattern and then narrowed by literal prefix,
 * parsed number and range, while companions come from fixed suffixes joined to the same prefix.
 */
#include "export/engine/dataset_deletion.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "formats/file_names.h"
#include "platform/file_error_cause.h"
#include "platform/file_finder.h"

namespace {

const char* const kCompanionSuffixes[] = {"_spr.bmp", "_sp2.bmp", "_arc.tif",    "_dicom.txt",
                                          "_cfg.txt", "_par.txt", "_VOIList.vlf"};

void AddCompanions(const std::vector<std::string>& paths, std::vector<std::string>& files) {
    for (const std::string& found : FindCompanionFiles(paths)) {
        // The link itself is examined, not its target, so a symbolic link is not a regular file
        // and stays off the list.
        std::error_code ec;
        if (!found.empty() &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(found, ec)))
            files.push_back(found);
    }
}

}  // namespace

bool ListDatasetDeletion(const DatasetDeletionRequest& r, std::vector<std::string>& files) {
    files.clear();
    if (r.prefix.empty() || r.extension.empty()) return false;
    const std::string pattern = r.prefix + MakeDigitPattern(0, r.digits, true) + "." + r.extension;
    // With 4 digits the pattern needs at least 8 characters. The order of the bounds is tested
    // before the meaning of a negative one: first 5 with last -1 is refused, while first -1 with
    // last 10 lists every number.
    if (pattern.size() < static_cast<size_t>(r.digits) + 4 || r.first > r.last) return false;
    const bool everyNumber = r.first < 0 || r.last < 0;
    for (const std::string& file : ListMatchingFiles(pattern)) {
        // The prefix is a name, not a pattern: a '?' or '*' in it (a VOI label read from a list
        // file) stands only for itself, or the files of other datasets would go.
        if (file.compare(0, r.prefix.size(), r.prefix) != 0) continue;
        const int n =
            ParseSequenceNumber(file, nullptr, nullptr, nullptr, static_cast<int8_t>(r.digits));
        if (n >= 0 && (everyNumber || (n >= r.first && n <= r.last))) files.push_back(file);
    }
    std::vector<std::string> companions;
    if (r.log) companions.push_back(r.prefix + ".log");
    if (r.companions)
        for (const char* suffix : kCompanionSuffixes) companions.push_back(r.prefix + suffix);
    if (!companions.empty()) AddCompanions(companions, files);
    return true;
}

bool RemoveListedFiles(const std::vector<std::string>& files, std::string& failedFile, int& cause) {
    for (const std::string& file : files) {
        if (std::remove(file.c_str()) == 0) continue;
        failedFile = file;
        cause = FileErrorCause(errno);
        return false;
    }
    return true;
}
