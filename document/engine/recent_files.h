#pragma once
// The program's own list of the last eight datasets opened, in Korvane/Tarvel/RecentFiles as
// "Last viewed file Nr 1" (most recent) to "Last viewed file Nr 8". Each entry is the file's
// full path followed by one digit: the digits of its sequence number when 4 or more, else 0.
#include <string>
#include <vector>

inline constexpr int kRecentFileCount = 8;

// Reads positions 1 to `count`, stopping at the first missing or empty one.
std::vector<std::string> LoadRecentFiles(int count);

// Puts a dataset at the head of the list unless it is listed already (the same file, or for a
// numbered series the same prefix and extension).
void AddRecentFile(const std::string& path, int digits);

// One row of the recent-files list: the file name and its folder.
struct RecentFileRow {
    std::string name;
    std::string location;
};
RecentFileRow RecentFileRowOf(const std::string& entry);

// The path and digit count an entry stands for; an empty path for an entry of 4 characters or
// fewer. Digit counts below 4 give 0.
void SplitRecentEntry(const std::string& entry, std::string& path, int& digits);
