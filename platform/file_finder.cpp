#include "platform/file_finder.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Iterative matcher with one back-track point for the last '*': linear in practice and free of
// recursion, so a hostile pattern cannot exhaust the stack.
bool Match(const char* s, const char* p) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '*') {
            star = p++;
            resume = s;
        } else if (*p == '?' || (*p && Lower(*p) == Lower(*s))) {
            ++p;
            ++s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

struct SplitPath {
    std::string folder;  // as written, without the trailing '/'; empty for the current folder
    std::string name;
    bool hasFolder = false;
};

SplitPath Split(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path, false};
    return {path.substr(0, slash), path.substr(slash + 1), true};
}

// Regular files of a folder whose name satisfies `keep`, joined with the folder, sorted by name.
// Read with readdir: a series folder holds thousands of slices, and a path object built for each
// entry cost more than the listing itself.
template <class Keep>
std::vector<std::string> ListFolder(const SplitPath& where, Keep keep) {
    std::vector<std::string> names;
    const std::string folder = where.hasFolder ? (where.folder.empty() ? "/" : where.folder) : ".";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    std::string name;
    while (const dirent* entry = readdir(dir)) {
        name = entry->d_name;
        if (name == "." || name == ".." || !keep(name)) continue;
        // Links count as what they lead to; a file system that tells no type is asked.
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            regular = fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (regular) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    if (where.hasFolder)
        for (auto& n : names) n = where.folder + '/' + n;
    return names;
}

}  // namespace

bool MatchesWildcard(const std::string& name, const std::string& pattern) {
    return Match(name.c_str(), pattern.c_str());
}

std::vector<std::string> ListMatchingFiles(const std::string& pattern) {
    const SplitPath where = Split(pattern);
    return ListFolder(where,
                      [&](const std::string& name) { return MatchesWildcard(name, where.name); });
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string FindCompanionFile(const std::string& path) {
    return FindCompanionFiles({path}).front();
}

std::vector<std::string> FindCompanionFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> found(paths.size());
    std::vector<size_t> missing;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (FileExists(paths[i]))
            found[i] = paths[i];
        else if (!Split(paths[i]).name.empty())
            missing.push_back(i);
    }
    if (missing.empty()) return found;
    // One listing for them all: a dataset has several companions, mostly absent, in a folder of
    // thousands of slices.
    const SplitPath where = Split(paths[missing.front()]);
    std::vector<std::string> names;
    for (size_t i : missing) names.push_back(Split(paths[i]).name);
    const auto wanted = [&](const std::string& name) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return SameNameIgnoringCase(name, n); });
    };
    const std::vector<std::string> listed = ListFolder(where, wanted);
    for (size_t k = 0; k < missing.size(); ++k) {
        // The listing is sorted by name, so the first match is the one a look-up of its own finds.
        for (const std::string& file : listed)
            if (SameNameIgnoringCase(Split(file).name, names[k])) {
                found[missing[k]] = file;
                break;
            }
    }
    return found;
}
