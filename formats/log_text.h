#pragma once
// Small text helpers shared by the readers and writers of the scan log, the old scan logs and
// the reconstruction report. Numbers are read in the C locale.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

// The C library's text-to-double conversion narrowed to a float; 0 for a text without a number.
float AtoF(const char* text);
// The C library's text-to-integer conversion; 0 for a text without a number.
int AtoI(const char* text);

// A number read from a file cut to the range of the field it is stored in. Logs are edited by
// hand and headers state anything: a value beyond the field must neither wrap nor overflow it, and
// one that is not a number gives 0.
template <class T>
T CutToField(double value) {
    if (value != value) return 0;
    return static_cast<T>(
        std::clamp<double>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Copies at most size - 1 characters of `source` into `destination` and terminates it.
void SafeStrCopy(char* destination, size_t size, const char* source);

// At most 255 characters of a record's text field, for writing; never reads past the field.
template <size_t N>
std::string CopyKey255(const char (&field)[N]) {
    return std::string(field, strnlen(field, N < 255 ? N : 255));
}

bool EqualsNoCase(std::string_view a, std::string_view b);
// Whether the lower-case form of `text` contains `lowerWord`.
bool ContainsLower(std::string_view text, std::string_view lowerWord);

// The file-name part of a path: the text after its last '/', the whole path without one.
const char* FileNamePart(const char* path);

// The lines of a text file in order, without their CR or LF; a line the file does not have
// reads as empty.
class TextLines {
public:
    explicit TextLines(std::string text) : text_(std::move(text)) {}

    // The next line, and whether the file had it.
    bool Next(std::string& line);
    std::string Next() {
        std::string line;
        Next(line);
        return line;
    }
    void Skip(int count) {
        for (int i = 0; i < count; ++i) Next();
    }

private:
    std::string text_;
    size_t pos_ = 0;
};

// Opens the file (for writing: created when missing, its contents kept) and closes it again.
// Returns 0, or the file-error cause of the failure.
int TryOpenFile(const char* path, bool forWriting);
