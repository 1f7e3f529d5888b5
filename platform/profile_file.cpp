/*
 * Reads and edits INI text in the manner of the Windows profile functions, working on the whole
 * file as one string. SplitLines cuts it into offsets and ParseLine classifies each line;
 * FindValue, RemoveLines and SetValue build on these two. Reads go through ReadWholeFile, while
 * writes run as a callback of EditFileLocked, whose result tells whether the text needs writing.
 * Offsets and views refer to the text as it was parsed, so they must not be used after it changes.
 */
#include "platform/profile_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_replace.h"

namespace {

// One line of the file: its text [start, textEnd) and its end after the line break.
struct Line {
    size_t start;
    size_t textEnd;
    size_t end;
};

enum class Kind { Other, Section, Key };

// The views point into the parsed text and hold only while that text lives unchanged.
struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// `a` is a name read from the file (trimmed); `b` the caller's, whose surrounding blanks do not
// count, as with the Windows profile functions ("View 3  " finds "View 3").
bool SameName(std::string_view a, std::string_view b) {
    b = Trim(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](unsigned char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
               };
               return lower(x) == lower(y);
           });
}

// "a=1\r\nb" gives {0, 3, 5} and {5, 6, 6}. textEnd equals end only for a last line without a line
// break, which SetValue uses to detect one.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = text.find('\n', start);
        const size_t end = lf == std::string::npos ? text.size() : lf + 1;
        size_t textEnd = lf == std::string::npos ? text.size() : lf;
        if (textEnd > start && text[textEnd - 1] == '\r') --textEnd;
        lines.push_back({start, textEnd, end});
        start = end;
    }
    return lines;
}

// A line that starts with '[' is never a key: without a ']' it stays Other, even as "[x=1". The
// last ']' closes the name and what follows it is ignored. Comments have no kind of their own:
// ";a=1" is a key named ";a", which does not match "a".
Parsed ParseLine(const std::string& text, const Line& line) {
    const std::string_view s =
        Trim(std::string_view(text).substr(line.start, line.textEnd - line.start));
    Parsed p;
    if (!s.empty() && s.front() == '[') {
        const size_t close = s.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            p.kind = Kind::Section;
            p.name = Trim(s.substr(1, close - 1));
        }
        return p;
    }
    // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
    const size_t eq = s.find('=');
    if (eq != std::string_view::npos) {
        p.kind = Kind::Key;
        p.name = Trim(s.substr(0, eq));
        p.value = Trim(s.substr(eq + 1));
    }
    return p;
}

// The value of the first `key` in the first `section`; false when there is none.
bool FindValue(const std::string& text, const char* section, const char* key,
               std::string_view& value) {
    bool inSection = false, sectionSeen = false;
    for (const Line& line : SplitLines(text)) {
        const Parsed p = ParseLine(text, line);
        if (p.kind == Kind::Section) {
            // The next header of any name ends the search, so a repeated section is not read.
            // SetValue also changes the first one only, so a value written is the value found.
            if (sectionSeen) return false;
            inSection = SameName(p.name, section);
            sectionSeen = inSection;
        } else if (inSection && p.kind == Kind::Key && SameName(p.name, key)) {
            value = p.value;
            // Strips one matching pair of quotes, which lets a value keep blanks at its ends. The
            // size check leaves a lone quote as it is.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return true;
        }
    }
    return false;
}

constexpr std::string_view kLineBreak = "\r\n";

// Removes the lines of every section called `section` (header and body), or only its key lines
// called `key` when a key is given. Returns whether anything was removed.
bool RemoveLines(std::string& text, const char* section, const char* key) {
    std::string kept;
    bool inSection = false, removed = false;
    for (const Line& line : SplitLines(text)) {
        const Parsed p = ParseLine(text, line);
        // Updated at each header, so repeated sections are covered too. It comes before the test
        // below, so that without a key the header goes along with its body, comments and blank
        // lines included.
        if (p.kind == Kind::Section) inSection = SameName(p.name, section);
        const bool drop = inSection && (!key || (p.kind == Kind::Key && SameName(p.name, key)));
        if (drop)
            removed = true;
        else
            kept.append(text, line.start, line.end - line.start);
    }
    if (removed) text.swap(kept);
    return removed;
}

// Sets the first `key` of the first `section`, adding what is missing. Returns whether the
// text changed.
bool SetValue(std::string& text, const char* section, const char* key, const char* value) {
    // Split once for the whole function, which works because each branch that changes the text
    // returns at once.
    const std::vector<Line> lines = SplitLines(text);
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        const Parsed p = ParseLine(text, lines[i]);
        if (p.kind == Kind::Section && SameName(p.name, section)) break;
    }
    if (i == lines.size()) {
        if (!text.empty() && text.back() != '\n') text += kLineBreak;
        text += std::string("[") + section + "]" + std::string(kLineBreak);
        text += std::string(key) + "=" + value + std::string(kLineBreak);
        return true;
    }
    // A new key goes after this line, so the blank lines that separate the next section stay below
    // it. In an empty section this is the header itself.
    size_t lastFilled = i;  // the section's last line that is not blank
    for (size_t j = i + 1; j < lines.size(); ++j) {
        const Parsed p = ParseLine(text, lines[j]);
        if (p.kind == Kind::Section) break;
        if (p.kind == Kind::Key && SameName(p.name, key)) {
            // Keeps the file's spelling of the key but not the blanks around '=': setting "Key =
            // 1" to 2 gives "Key=2". The comparison covers the whole line, so setting it to 1 is a
            // change as well. The line break lies outside the replaced range and survives.
            const std::string replacement = std::string(p.name) + "=" + value;
            const Line& line = lines[j];
            if (text.compare(line.start, line.textEnd - line.start, replacement) == 0) return false;
            text.replace(line.start, line.textEnd - line.start, replacement);
            return true;
        }
        if (!Trim(std::string_view(text).substr(lines[j].start, lines[j].textEnd - lines[j].start))
                 .empty())
            lastFilled = j;
    }
    std::string insertion = std::string(key) + "=" + value + std::string(kLineBreak);
    size_t at = lines[lastFilled].end;
    // The file ends here without a line break, so one goes first: "[a]" becomes "[a]\r\nk=v\r\n"
    // and not "[a]k=v".
    if (lines[lastFilled].end == lines[lastFilled].textEnd) insertion.insert(0, kLineBreak);
    text.insert(at, insertion);
    return true;
}

}  // namespace

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                                  char* buffer, uint32_t size, const char* fileName) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (!section || !key || !fileName) return 0;
    std::string text;
    std::string_view value;
    // The default stands in for an unreadable file or a missing key; a key that is present with an
    // empty value gives an empty result. The value is a view into `text`, which must outlive the
    // copy below.
    if (!ReadWholeFile(fileName, text) || !FindValue(text, section, key, value)) {
        value = defaultText ? defaultText : "";
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    }
    // Leaves room for the null: with size 4, "hello" is stored as "hel" and 3 is returned.
    const size_t count = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<uint32_t>(count);
}

int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                          const char* fileName) {
    char text[32];
    // A missing key and an empty value both have length 0 and give the default. Text without
    // leading digits does not: "12abc" gives 12 and "abc" gives 0.
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, fileName) == 0)
        return defaultValue;
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

int WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                               const char* fileName) {
    if (!section || !fileName) return 0;
    // A null key removes the section, a null text only the key's lines. Having nothing to remove
    // still counts as success, since EditFileLocked returns true when the edit declines to write.
    const bool done = EditFileLocked(fileName, [&](std::string& contents) {
        if (!key || !text) return RemoveLines(contents, section, key);
        return SetValue(contents, section, key, text);
    });
    return done ? 1 : 0;
}

int WritePrivateProfileSectionA(const char* section, const char* pairs, const char* fileName) {
    if (!section || !pairs || !fileName) return 0;
    std::string body = std::string("[") + section + "]" + std::string(kLineBreak);
    // `pairs` is a run of null-terminated strings closed by an empty one: "a=1\0b=2\0\0" gives two
    // lines, and an empty list leaves the header alone.
    for (const char* pair = pairs; *pair; pair += std::strlen(pair) + 1)
        body += std::string(pair) + std::string(kLineBreak);
    // For a missing file the edit runs on an empty text and again once the file has been created,
    // so it must not use up `body`. Every section of this name goes and the new one is added at
    // the end of the file, wherever the old one stood.
    const bool done = EditFileLocked(fileName, [&](std::string& contents) {
        RemoveLines(contents, section, nullptr);
        if (!contents.empty() && contents.back() != '\n') contents += kLineBreak;
        contents += body;
        return true;
    });
    return done ? 1 : 0;
}
