/*
 * Works out the profile panel's file names, save kinds and control positions from plain values,
 * with no window needed. The layout keeps the sizes of the check and save controls and stretches
 * the other two across the panel.
 */
#include "shell/profile_panel_rules.h"

#include <algorithm>
#include <cctype>

std::string ProposedProfileName(const std::string& datasetPath, int indexLength) {
    // The 4 covers a dot and three letters. With indexLength 4, "scan0012.bmp" loses 8 characters
    // and gives "scan_profile.csv"; a path shorter than the cut is kept whole.
    const size_t cut = static_cast<size_t>(indexLength) + 4;
    const std::string base =
        datasetPath.size() < cut ? datasetPath : datasetPath.substr(0, datasetPath.size() - cut);
    return base + "_profile.csv";
}

ProfileSaveKind ProfileSaveKindOf(const std::string& path) {
    if (path.size() < 5) return ProfileSaveKind::None;
    std::string end = path.substr(path.size() - 3);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == "bmp" ? ProfileSaveKind::Bitmap : ProfileSaveKind::Curves;
}

bool LayoutProfileControls(const RECT& panel, int cx, int cy, ProfileControls& c) {
    if ((cx & 0x8000) != 0 || (cy & 0x8000) != 0) return false;
    const int checkWidth = c.check.right - c.check.left, checkHeight = c.check.bottom - c.check.top;
    // Placed first, because the save control's top and the curve window's bottom are taken from
    // its new top.
    c.check = RECT{panel.left + 5, panel.bottom - 5 - checkHeight, panel.left + 5 + checkWidth,
                   panel.bottom - 5};
    const int saveWidth = c.save.right - c.save.left, saveHeight = c.save.bottom - c.save.top;
    c.save =
        RECT{panel.right - 5 - saveWidth, c.check.top, panel.right - 5, c.check.top + saveHeight};
    c.info.left = panel.left + 5;
    c.info.right = panel.right - 5;
    c.curves.left = panel.left + 5;
    c.curves.right = panel.right - 5;
    c.curves.top = c.info.bottom + 8;
    // Keeps the height from going negative in a low panel: with info.bottom 50 and check.top 55,
    // top and bottom are both 58.
    c.curves.bottom = std::max(c.check.top - 5, c.curves.top);
    return true;
}
