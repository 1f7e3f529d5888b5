#pragma once
// Folder listing with the wildcards of the scanner's file names, and the look-up of a dataset's
// companion files. Datasets are often copied from case-insensitive media, so names compare
// without regard to ASCII letter case; folders are taken as they are written.
#include <string>
#include <vector>

// True when `name` matches `pattern`: '?' stands for exactly one character and '*' for any run
// of characters (none included); letters compare without regard to case.
bool MatchesWildcard(const std::string& name, const std::string& pattern);

// Every regular file of the pattern's folder (the text up to its last '/', the current folder
// when there is none) whose name matches the wildcard text after that '/'. The results are the
// folder as written joined with the file name, sorted by name so that callers never depend on
// the order in which the file system lists a folder.
std::vector<std::string> ListMatchingFiles(const std::string& pattern);

// True when `path` names an existing regular file (links followed), exactly as written.
bool FileExists(const std::string& path);

// The existing file that `path` names: the path itself when it exists, else the first file of
// its folder (by name) whose name equals the path's name without regard to case; empty when
// there is none.
std::string FindCompanionFile(const std::string& path);

// FindCompanionFile for several paths of one folder, listing that folder at most once; the
// results in the order of `paths`.
std::vector<std::string> FindCompanionFiles(const std::vector<std::string>& paths);
