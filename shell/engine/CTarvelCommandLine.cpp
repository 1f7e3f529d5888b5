/*
 * Turns the argument list into the fields of one CTarvelCommandLine. ParseCommandLine asks
 * IsCommandLineFlag about each argument, strips the leading character of a flag and passes the
 * rest to ParseParam, which hands it to the long-flag, short-flag or file-name taker. Arguments
 * are taken in order, so a later one overwrites the field an earlier one set.
 */
#include "shell/engine/CTarvelCommandLine.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/file_finder.h"

namespace {

bool IsFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool OpensForReading(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names stay intact.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string text) {
    for (char& c : text) c = Lower(c);
    return text;
}

// A file name or a pattern: the first match in sorted order stands for a pattern, as a full
// path, so that the recent-file list finds it from any other folder.
bool TakeFileName(std::string& working) {
    // A name that opens is kept as written, even if it contains pattern characters; the search
    // runs only when it does not open.
    if (OpensForReading(working)) return true;
    const std::vector<std::string> matches = ListMatchingFiles(working);
    if (matches.empty()) return false;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(matches.front(), ec);
    working = ec ? matches.front() : full.string();
    return true;
}

// Needs at least two characters, which ParseParam ensures before flag[1] is read.
bool TakeLongFlag(CTarvelCommandLine& line, const std::string& param) {
    const std::string flag = Lowered(param);
    if (flag == "idle") {
        line.bIdle = 1;
        return true;
    }
    if (flag == "icon") {
        line.bIcon = 1;
        return true;
    }
    // "m1/data/list.txt" sets mode 2 and the list "/data/list.txt"; "m1" alone sets the mode and
    // leaves the list as it was.
    if (flag[0] == 'm') {
        if (flag[1] == '0') line.iMultiVoiMode = 1;
        if (flag[1] == '1') line.iMultiVoiMode = 2;
        // The list keeps its letter case: file names are case-sensitive here.
        if (param.size() > 2) line.strVoiListFile = param.substr(2);
        return true;
    }
    if (flag[0] == 'n') {
        // "n4" gives 4; without digits the result is 0, which means taking the length from the
        // file name.
        line.nIndexLength = static_cast<int>(std::strtol(param.c_str() + 1, nullptr, 10));
        return true;
    }
    return false;
}

bool TakeShortFlag(CTarvelCommandLine& line, char flag) {
    if (flag == '?') {
        line.bHelp = 1;
        return true;
    }
    if (Lower(flag) == 'c') {
        line.bExitAfterTask = 1;
        return true;
    }
    return false;
}

}  // namespace

void CTarvelCommandLine::ParseParam(const std::string& param, bool isFlag, bool /*isLast*/) {
    std::string working = param;
    bool accepted = false;
    if (!isFlag) {
        accepted = TakeFileName(working);
        // Stored even when nothing matched, so start-up still has the name to report.
        strFileName = working;
    } else if (param.size() >= 2) {
        accepted = TakeLongFlag(*this, param);
    } else if (param.size() == 1) {
        accepted = TakeShortFlag(*this, param[0]);
    }
    if (!accepted) std::printf("Invalid parameter %s\n", param.c_str());
}

bool IsCommandLineFlag(const std::string& argument) {
    if (argument.empty()) return false;
    if (argument[0] == '-') return true;
    if (argument[0] != '/') return false;
    // Only the multi-VOI flags carry a path of their own.
    const std::string head = Lowered(argument.substr(0, 3));
    // Tested before the search for a further "/", because "/m1/data/list.txt" holds one and is
    // still a flag.
    if (head == "/m0" || head == "/m1") return true;
    if (argument.find('/', 1) != std::string::npos) return false;
    // "/idle" is a flag unless a folder of that name exists in the root; "/" alone names the root
    // folder and so is a file name.
    return !IsFolder(argument);
}

void ParseCommandLine(const std::vector<std::string>& arguments, CTarvelCommandLine& line) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const bool flag = IsCommandLineFlag(arguments[i]);
        // Exactly one character is removed, so "--idle" arrives as "-idle" and is reported as
        // invalid.
        line.ParseParam(flag ? arguments[i].substr(1) : arguments[i], flag,
                        i + 1 == arguments.size());
    }
}
