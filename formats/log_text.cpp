/*
 * Turns raw text into bounded numbers, terminated strings, comparisons and single lines, for
 * parsers whose input may be short or out of range. TextLines holds the whole text and a position
 * that moves forward, so lines must be asked for in file order.
 */
#include "formats/log_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/c_locale.h"
#include "platform/file_error_cause.h"

float AtoF(const char* text) { return static_cast<float>(StrToDoubleC(text)); }

// A number beyond int is cut to its limits, so "9999999999" gives 2147483647.
int AtoI(const char* text) { return CutToField<int>(std::strtol(text, nullptr, 10)); }

void SafeStrCopy(char* destination, size_t size, const char* source) {
    if (size == 0) return;
    // Looking at size - 1 characters at most leaves room for the terminator; a null source gives
    // an empty string.
    const size_t n = source ? strnlen(source, size - 1) : 0;
    if (n) std::memcpy(destination, source, n);
    destination[n] = '\0';
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool ContainsLower(std::string_view text, std::string_view lowerWord) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(lowerWord) != std::string::npos;
}

const char* FileNamePart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int TryOpenFile(const char* path, bool forWriting) {
    const int fd = forWriting ? open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666)
                              : open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileErrorCause(errno);
    close(fd);
    return 0;
}

bool TextLines::Next(std::string& line) {
    line.clear();
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    line.assign(text_, pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Steps past the line feed. "a\nb\n" therefore gives two lines, with no empty third one.
    pos_ = end + 1;
    return true;
}
