#pragma once
// What a message box type means for the buttons it shows, so that the real box and the scripted
// user of the tests agree on it.
#include <cstdint>
#include <vector>

// The results of the box's buttons in their order (IDYES, IDNO for MB_YESNO); empty for a button
// set that does not exist, which no box can show.
std::vector<int> MessageBoxButtons(uint32_t type);

// The result of the default button: MB_DEFBUTTONn picks the n-th button, the first when there is
// no n-th.
int MessageBoxDefault(uint32_t type);

// The result that Esc (or closing the box) gives: IDCANCEL when the set has Cancel, IDOK for a
// box with OK alone, else 0: Esc does nothing.
int MessageBoxEscape(uint32_t type);
