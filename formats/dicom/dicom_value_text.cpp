/*
 * Numbers are read in place with std::from_chars, which ignores the locale; small helpers first
 * step over the blanks and the plus sign that it would refuse.
 */
#include "formats/dicom/dicom_value_text.h"

#include <charconv>
#include <system_error>

namespace {

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    return p;
}

// A leading '+' is valid in the strings but not in from_chars.
const char* SkipPlus(const char* p, const char* end) { return p < end && *p == '+' ? p + 1 : p; }

}  // namespace

size_t ParseDicomDecimals(std::string_view text, double* out, size_t count) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            p = SkipBlanks(p, end);
            // Anything but a backslash after a number also ends the list, so "1.5mm\2" gives 1.5
            // and a count of 1.
            if (p == end || *p != '\\') return i;
            ++p;
        }
        p = SkipPlus(SkipBlanks(p, end), end);
        double value;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc()) return i;
        out[i] = value;
        p = next;
    }
    return count;
}

bool ParseDicomInteger(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    const char* p = SkipPlus(SkipBlanks(text.data(), end), end);
    // Parsed into a local, so a failed or overflowing number leaves the caller's variable
    // untouched.
    int value;
    if (std::from_chars(p, end, value).ec != std::errc()) return false;
    out = value;
    return true;
}
