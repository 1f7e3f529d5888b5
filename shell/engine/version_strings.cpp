/*
 * Compares dotted version texts number by number, so 1.10.0 counts as newer than 1.9.0, and uses
 * the result to tell the first launch of a newer version from later ones.
 */
#include "shell/engine/version_strings.h"

#include <cctype>
#include <cstdio>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "formats/file_names.h"

int ParseVersionString(const std::string& text, int numbers[4]) {
    std::string lowered = text;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lowered = ReplaceAll(lowered, "version:", "");
    for (int i = 0; i < 4; ++i) numbers[i] = 0;
    const int count = std::sscanf(lowered.c_str(), "%d.%d.%d.%d", &numbers[0], &numbers[1],
                                  &numbers[2], &numbers[3]);
    // Blank text ends before any number and gives EOF; text such as abc matches nothing and gives
    // 0.
    return count == EOF ? -1 : count;
}

int CompareVersionStrings(const std::string& first, const std::string& second, int fields) {
    int a[4];
    int b[4];
    if (ParseVersionString(first, a) < fields || ParseVersionString(second, b) < fields) return 2;
    for (int i = 0; i < fields && i < 4; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? 1 : -1;
    }
    return 0;
}

bool TakeNewLaunchVersion(const std::string& current) {
    char stored[128] = {};
    ReadRegString(kAppName, "LastLaunch", "Version last launch", "", stored, 127);
    // Results 1 and 2 go on to the write; an older current version gives -1 and leaves the stored
    // text alone.
    if (stored[0] != '\0' && CompareVersionStrings(stored, current, 3) <= 0) return false;
    WriteRegString(kAppName, "LastLaunch", "Version last launch", current.c_str());
    return true;
}
