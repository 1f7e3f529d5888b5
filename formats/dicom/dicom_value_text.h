#pragma once
// Numbers of the DICOM decimal (DS) and integer (IS) strings, read in the C locale whatever the
// program's locale: values separated by a backslash, blanks around each value allowed.
#include <cstddef>
#include <string_view>

// Converts up to `count` leading values into `out`; returns how many were converted. A value
// that does not convert ends the list, and the slots after it are left as they were.
size_t ParseDicomDecimals(std::string_view text, double* out, size_t count);

// The first value of an integer string; false (and `out` unchanged) when it does not convert.
bool ParseDicomInteger(std::string_view text, int& out);
