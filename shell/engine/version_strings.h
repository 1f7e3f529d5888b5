#pragma once
// Version texts as the version reader writes them ("Version: 1.5.6"), compared number by number.
#include <string>

// Reads up to four numbers "%d.%d.%d.%d" after removing every "version:" (any letter case).
// Returns how many were read, or -1 for a text of nothing but blanks; unread numbers are 0.
int ParseVersionString(const std::string& text, int numbers[4]);

// 1 when `second` is newer over the first `fields` numbers (at most four), -1 when older, 0 when
// equal; 2 when either text holds fewer than `fields` numbers.
int CompareVersionStrings(const std::string& first, const std::string& second, int fields);

// The once-per-version welcome check: true when `current` differs in its first three numbers
// from what "LastLaunch"/"Version last launch" holds (or that value is missing or unreadable);
// the value is then rewritten to `current`. The caller shows the welcome page on true.
bool TakeNewLaunchVersion(const std::string& current);
