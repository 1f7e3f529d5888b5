#pragma once
// The profile panel's rules that need no window: the file name it proposes for saving, what a
// chosen name saves, and where its four controls go when the panel is sized.
#include <string>

#include "platform/win_types.h"

// "<dataset path less its sequence digits and extension>_profile.csv".
std::string ProposedProfileName(const std::string& datasetPath, int indexLength);

enum class ProfileSaveKind { None, Bitmap, Curves };
// A path of fewer than 5 characters saves nothing; one ending in "bmp" (any case) a bitmap.
ProfileSaveKind ProfileSaveKindOf(const std::string& path);

// The controls' rectangles in screen coordinates (right and bottom outside), moved in place for
// a panel of client size cx x cy. False, nothing moved, when either size has bit 15 set.
struct ProfileControls {
    RECT check;   // "Global scale"
    RECT save;    // "Save"
    RECT curves;  // the curve window
    RECT info;    // "Profile information"
};
bool LayoutProfileControls(const RECT& panel, int cx, int cy, ProfileControls& controls);
