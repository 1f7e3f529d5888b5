#pragma once
// Number text in files is always in the C locale, whatever locale the user runs under: a log
// written on a decimal-comma desktop must read back the same on any other machine.
#include <ctime>
#include <string>

// printf-style formatting in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// strtod in the C locale: leading blanks skipped, as much of a number as the text holds, 0 when
// it holds none. `end` (optional) receives the first character after the number.
double StrToDoubleC(const char* text, char** end = nullptr);

// strftime in the C locale (English day and month names).
std::string FormatTimeC(const char* format, const std::tm& time);
