#include "platform/file_finder.h"

#include <algorithm>
#include <filesystem>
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
template <class Keep>
std::vector<std::string> ListFolder(const SplitPath& where, Keep keep) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path folder =
        where.hasFolder ? fs::path(where.folder.empty() ? "/" : where.folder) : fs::path(".");
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (keep(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    if (where.hasFolder)
        for (auto& name : names) name = where.folder + '/' + name;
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
    const auto wanted = [&](const std::string& name) {
        for (size_t i : missing)
            if (SameNameIgnoringCase(name, Split(paths[i]).name)) return true;
        return false;
    };
    const std::vector<std::string> listed = ListFolder(where, wanted);
    for (size_t i : missing) {
        const std::string name = Split(paths[i]).name;
        // The listing is sorted by name, so the first match is the one a look-up of its own finds.
        for (const std::string& file : listed)
            if (SameNameIgnoringCase(Split(file).name, name)) {
                found[i] = file;
                break;
            }
    }
    return found;
}
