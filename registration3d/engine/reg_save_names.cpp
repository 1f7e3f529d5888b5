/*
 * Settles the output folder, builds series and slice names in it, and finds the series already
 * there. Both folder functions hand back a path ending in '/', which RegSeriesName relies on
 * because it joins the parts without a separator. The resulting series string is then the common
 * key for slice paths, the length check and the search on disk.
 */
#include "registration3d/engine/reg_save_names.h"

#include <cerrno>
#include <sys/stat.h>

#include "export/engine/dataset_deletion.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"

namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeFolder(const std::string& path) {
    // An existing folder counts as success, but a plain file of the same name also gives EEXIST
    // and is refused.
    return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(path));
}

}  // namespace

std::string DefaultRegSaveFolder(const std::string& lastFolder, const std::string& firstTarget) {
    std::string last = lastFolder;
    // Drops the last character unchecked, so lastFolder must be empty or end in '/': "/data/out/"
    // is tested as "/data/out".
    if (!last.empty()) last.pop_back();
    if (IsFolder(last)) return last + '/';
    const std::string targetFolder = GetFolder(firstTarget, false);
    const std::string registration = targetFolder + "/Registration";
    if (MakeFolder(registration)) return registration + '/';
    return targetFolder + '/';
}

bool PrepareRegSaveFolder(std::string& folder, std::string& error) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    // The root "/" is kept whole, as stripping it would leave an empty path that IsFolder rejects.
    const std::string path = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    if (IsFolder(path)) return true;
    // Parents first: a typed folder may be several levels deep.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (!IsFolder(path.substr(0, slash))) MakeFolder(path.substr(0, slash));
    // Failures on the parents are ignored above, since a missing parent makes this last mkdir fail
    // too and the error is reported once.
    if (MakeFolder(path)) return true;
    error = FormatC("Failed to create the output folder: %s", folder.c_str());
    return false;
}

std::string RegSeriesName(const std::string& folder, const std::string& datasetFile, int digits,
                          const char* suffix) {
    if (datasetFile.size() < 4) return {};
    return folder + GetDatasetPrefix(datasetFile, static_cast<int8_t>(digits)) + suffix;
}

std::string RegSliceFileName(const std::string& series, int number, int digits,
                             const std::string& extension) {
    // The dot is added here, so the extension must come without one.
    return series + MakeDigitPattern(number, digits, false) + "." + extension;
}

bool RegSeriesPathTooLong(const std::string& series, int digits) {
    // The 4 leaves room for the dot and a three-letter extension. With 4 digits, a series of 251
    // characters passes and one of 252 reaches 260.
    return series.size() + 4 + size_t(digits) >= 260;
}

std::vector<RegSeriesOnDisk> ExistingRegSeries(const std::vector<RegSeriesOnDisk>& planned) {
    std::vector<RegSeriesOnDisk> existing;
    for (const RegSeriesOnDisk& s : planned) {
        // RegSeriesName returns an empty name for a file name that is too short; there is no
        // series to look for then.
        if (s.series.empty()) continue;
        DatasetDeletionRequest request;
        request.prefix = s.series;
        request.extension = s.extension;
        request.log = true;
        request.companions = true;
        request.digits = s.digits;
        std::vector<std::string> files;
        if (ListDatasetDeletion(request, files) && !files.empty()) existing.push_back(s);
    }
    return existing;
}

std::string StaleSeriesQuestion(const std::vector<RegSeriesOnDisk>& existing) {
    // An empty list would still yield a question, so it makes sense only after ExistingRegSeries
    // has found something.
    std::string text = "These series exist already and will be deleted before saving:\n";
    for (const RegSeriesOnDisk& s : existing)
        text += FormatC("%s%s.%s\n", GetFileName(s.series).c_str(),
                        MakeDigitPattern(0, s.digits, true).c_str(), s.extension.c_str());
    text += "Continue?";
    return text;
}
