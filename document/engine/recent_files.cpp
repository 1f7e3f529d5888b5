/*
 * Keeps the list in the settings as numbered text values and rewrites it when a new dataset is
 * added. AddRecentFile loads the old entries, lets Listed look for the dataset, then writes the
 * new entry first and the others one place down. RecentFileRowOf and SplitRecentEntry take a
 * stored entry apart again, for display and for its path and digit count.
 */
#include "document/engine/recent_files.h"

#include <strings.h>

#include <algorithm>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"

namespace {

constexpr char kSection[] = "RecentFiles";

std::string ValueName(int position) { return FormatC("%s %d", "Last viewed file Nr", position); }

// Case is ignored, so paths that differ only in case count as the same dataset.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The entry with its last `cut` characters dropped; empty when it is not longer.
std::string Cut(const std::string& text, size_t cut) {
    return text.size() > cut ? text.substr(0, text.size() - cut) : "";
}

// Whether the list names the dataset already.
bool Listed(const std::vector<std::string>& entries, const std::string& path, int digits) {
    if (digits >= 10) return false;
    if (digits < 4) {
        for (const std::string& entry : entries)
            if (SameText(Cut(entry, 1), path)) return true;
        return false;
    }
    // The four extra characters are the dot and a three-letter extension; an entry also ends in
    // its digit, hence five below. With 4 digits, /a/scan0001.tif and the entry /a/scan0007.tif4
    // both leave /a/scan.
    const std::string key = Cut(path, static_cast<size_t>(digits) + 4);
    const std::string ext = GetFileExt(path);
    for (const std::string& entry : entries) {
        if (!SameText(Cut(entry, static_cast<size_t>(digits) + 5), key)) continue;
        // The same series: listed when its extension is the same, else a new entry.
        const std::string entryExt = entry.size() >= 4 ? entry.substr(entry.size() - 4, 3) : "";
        return SameText(entryExt, ext);
    }
    return false;
}

}  // namespace

std::vector<std::string> LoadRecentFiles(int count) {
    std::vector<std::string> entries;
    for (int i = 1; i <= count; ++i) {
        char buffer[512] = {};
        ReadRegString(kAppName, kSection, ValueName(i).c_str(), "", buffer, sizeof buffer - 2);
        if (buffer[0] == '\0') break;
        entries.emplace_back(buffer);
    }
    return entries;
}

void AddRecentFile(const std::string& path, int digits) {
    const std::vector<std::string> old = LoadRecentFiles(kRecentFileCount);
    if (Listed(old, path, digits)) return;
    // With three old entries n is 4: old[0] to old[2] move to positions 2 to 4, and positions 5 to
    // 8 are written with null. A full list loses its eighth entry.
    const int n = std::min(static_cast<int>(old.size()) + 1, kRecentFileCount);
    WriteRegString(kAppName, kSection, ValueName(1).c_str(),
                   FormatC("%s%d", path.c_str(), digits < 4 ? 0 : digits).c_str());
    for (int i = 2; i <= n; ++i)
        WriteRegString(kAppName, kSection, ValueName(i).c_str(),
                       old[static_cast<size_t>(i - 2)].c_str());
    for (int i = n + 1; i <= kRecentFileCount; ++i)
        WriteRegString(kAppName, kSection, ValueName(i).c_str(), nullptr);
}

RecentFileRow RecentFileRowOf(const std::string& entry) {
    // The same limit as in SplitRecentEntry, so an entry shown as invalid also splits to an empty
    // path.
    if (entry.size() < 5) return {"Invalid", "---"};
    const std::string path = Cut(entry, 1);
    return {GetFileName(path), GetFolder(path, false)};
}

void SplitRecentEntry(const std::string& entry, std::string& path, int& digits) {
    path.clear();
    digits = 0;
    if (entry.size() <= 4) return;
    path = Cut(entry, 1);
    digits = entry.back() - '0';
    if (digits < 4) digits = 0;
}
