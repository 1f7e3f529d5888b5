/*
 * Formats and parses numbers and times through one shared "C" locale object, created on first use
 * and kept for the life of the process.
 */
#include "platform/c_locale.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

std::string FormatC(const char* format, ...) {
    // uselocale switches only this thread, so other threads keep the user's locale.
    const locale_t previous = uselocale(CLocale());
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up `args`, so a second pass needs its own copy.
    va_list copy;
    va_copy(copy, args);
    char small[128];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    // 127 characters still fit beside the terminator; from 128 on the text is formatted again at
    // its exact size. A negative length leaves it empty.
    if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
        text.assign(small, static_cast<size_t>(length));
    } else if (length >= 0) {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, copy);
    }
    va_end(copy);
    va_end(args);
    uselocale(previous);
    return text;
}

double StrToDoubleC(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

std::string FormatTimeC(const char* format, const std::tm& time) {
    char text[256];
    // Returns 0 when the result and its terminator exceed the buffer, which gives an empty string.
    const size_t n = strftime_l(text, sizeof text, format, &time, CLocale());
    return std::string(text, n);
}
