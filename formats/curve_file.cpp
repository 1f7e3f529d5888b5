#include "formats/curve_file.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/c_locale.h"
#include "platform/file_replace.h"

namespace {

constexpr std::string_view kFormatLine = "Format,  CSV";
constexpr std::string_view kLegend = "[CURVE XA/XP Y NrOfCurve NrOfRow] XA/XP: X absent/Present ";
constexpr std::string_view kDescription = "Property of the curves,";
constexpr std::string_view kCommentTag = "#Comments,";
constexpr const char* kEnd = "\r\n";

// The numbers as printf writes them in the C locale ("%d", "%lld", "%.*f"), without its cost
// per number: a curve file holds thousands of them.
template <typename Integer>
void AppendNumber(std::string& text, Integer value) {
    char number[24];
    text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
}

void AppendNumber(std::string& text, double value, int places) {
    char number[400];  // the widest double, 309 digits, with its places
    text.append(
        number,
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, places).ptr);
}

template <typename T>
std::vector<const T*> GivenCurves(std::initializer_list<const T*> curves) {
    std::vector<const T*> given;
    for (const T* c : curves)
        if (c) given.push_back(c);
    return given;
}

// Appends one block (or, with `newFile`, replaces the file by it). `xText(r, text)` appends a
// row's X number to `text`, `valueText(c, r, text)` a curve's number in a row.
template <typename XText, typename ValueText>
int WriteBlock(const char* path, int newFile, int rows, uint8_t csv, const char* comment,
               int curves, const XText& xText, const ValueText& valueText) {
    if (rows < 1) return 1;
    if (!path) return 0;
    std::string block;
    block.reserve(static_cast<size_t>(rows) * (static_cast<size_t>(curves) + 1) * 16 + 256);
    if (csv) {
        if (newFile) block += std::string(kFormatLine) + kEnd;
        if (comment) block += std::string(kCommentTag) + comment + kEnd;
        block += FormatC("Property of the curves, %d %d %.6f %.6f ", curves, rows, 1.0, 1.0) + kEnd;
        block += "CURVE";
        for (int c = 1; c <= curves; ++c) block += FormatC(", Y%d", c);
        block += kEnd;
        for (int r = 0; r < rows; ++r) {
            xText(r, block);
            for (int c = 0; c < curves; ++c) {
                block += ", ";
                valueText(c, r, block);
            }
            block += kEnd;
        }
        block += kEnd;
    } else {
        if (comment) block += std::string("###") + comment + kEnd;
        if (newFile) block += std::string(kLegend) + kEnd;
        block += FormatC("CURVE\tXP\tY\t%d\t%d", curves, rows) + kEnd;
        for (int r = 0; r < rows; ++r) {
            xText(r, block);
            block += "\t";
            for (int c = 0; c < curves; ++c) {
                valueText(c, r, block);
                block += "\t";
            }
            block += kEnd;
        }
    }
    const bool written = EditFileLocked(path, [&](std::string& contents) {
        if (newFile) contents.clear();
        contents += block;
        return true;
    });
    return written ? 1 : 0;
}

// --- reading ---------------------------------------------------------------------------------

class Lines {
public:
    bool Load(const char* path) { return path && ReadWholeFile(path, text_); }

    // The next line without its line break; false at the end of the file.
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string::npos) end = text_.size();
        line = std::string_view(text_).substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end + 1;
        return true;
    }

private:
    std::string text_;
    size_t pos_ = 0;
};

bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Reads the first line (which decides the layout) and passes over the lines up to the
// `block`-th one that begins with "CURVE". Returns false when the file ends first.
bool OpenBlock(Lines& lines, int block, bool& csv) {
    std::string_view first;
    if (!lines.Next(first)) return false;
    const size_t format = first.find("Format");
    const size_t tag = first.find("CSV");
    csv = first.find(kFormatLine) != std::string_view::npos ||
          (format != std::string_view::npos && tag != std::string_view::npos && tag > 0);
    std::string_view line;
    for (int seen = 0; seen < block;)
        if (!lines.Next(line))
            return false;
        else if (line.substr(0, 5) == "CURVE")
            ++seen;
    return true;
}

// The CSV description line of the block; false when the file ends first. With `comment`, the
// first comment line before it is stored there.
bool FindDescription(Lines& lines, std::string_view& description, std::string* comment) {
    bool commented = false;
    std::string_view line;
    while (lines.Next(line)) {
        if (comment && !commented && StartsWithNoCase(line, kCommentTag)) {
            *comment = std::string(line.substr(kCommentTag.size()));
            commented = true;
        } else if (StartsWithNoCase(line, kDescription)) {
            description = line.substr(kDescription.size());
            return true;
        }
    }
    return false;
}

// scanf-like reading of "%d %d %f %f": as many of the numbers as the text holds, in the C
// locale; the outputs of the numbers it does not hold keep their values.
void ScanDescription(std::string_view text, int& curves, int& rows, float& f1, float& f2) {
    const std::string s(text);
    const char* p = s.c_str();
    char* end;
    long v = std::strtol(p, &end, 10);
    if (end == p) return;
    curves = static_cast<int>(v);
    p = end;
    v = std::strtol(p, &end, 10);
    if (end == p) return;
    rows = static_cast<int>(v);
    p = end;
    double d = StrToDoubleC(p, &end);
    if (end == p) return;
    f1 = static_cast<float>(d);
    p = end;
    d = StrToDoubleC(p, &end);
    if (end != p) f2 = static_cast<float>(d);
}

// Up to nine numbers of a row, each followed directly by `separator` when another number is to
// come (a blank separator stands for any white space). Returns how many were read.
int ScanRow(std::string_view line, char separator, std::array<float, 9>& values) {
    const std::string s(line);
    const char* p = s.c_str();
    int count = 0;
    while (count < 9) {
        char* end;
        const double d = StrToDoubleC(p, &end);
        if (end == p) break;
        values[static_cast<size_t>(count++)] = static_cast<float>(d);
        p = end;
        if (separator != ' ') {
            if (*p != separator) break;
            ++p;
        }
    }
    return count;
}

// The tab layout's two-letter token at the front of `s` (after blanks); false when longer.
bool ScanToken(std::string_view& s, std::string& token) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    size_t n = 0;
    while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n]))) ++n;
    if (n == 0 || n > 2) return false;
    token = std::string(s.substr(0, n));
    s.remove_prefix(n);
    return true;
}

// What a block's description says; numbers it does not hold stay -1, the factors 1.0.
struct BlockDescription {
    int curves = -1;
    int rows = -1;
    float factor1 = 1.0f;
    float factor2 = 1.0f;
    bool xPresent = true;  // the rows of the tab layout begin with their X
};

// The tab layout's block header "CURVE\tXP\tY\t<curves>\t<rows>": at most 16 characters after
// "CURVE" and its tab, two tokens of at most two characters, then the numbers.
void ScanTabHeader(std::string_view line, BlockDescription& d) {
    std::string_view text = line.size() > 6 ? line.substr(6, 16) : std::string_view();
    std::string xToken, yToken;
    if (!ScanToken(text, xToken) || !ScanToken(text, yToken)) return;
    float unused1 = 0, unused2 = 0;
    ScanDescription(text, d.curves, d.rows, unused1, unused2);
    d.xPresent = xToken == "XP";
}

// Reads the description of the block that OpenBlock reached, the one way both readers take it,
// so that the rows one reader reads are the rows the other reports. With `comment` (CSV only)
// the comment before the description. False when the file ends first.
bool ReadDescription(Lines& lines, bool csv, BlockDescription& d, std::string* comment) {
    std::string_view line;
    if (csv) {
        if (comment) comment->clear();
        if (!FindDescription(lines, line, comment)) return false;
        ScanDescription(line, d.curves, d.rows, d.factor1, d.factor2);
        return true;
    }
    do {
        if (!lines.Next(line)) return false;
    } while (line.substr(0, 5) != "CURVE");
    ScanTabHeader(line, d);
    return true;
}

}  // namespace

int WriteCurveFile(const char* path, int newFile, int rows, const int32_t* x, const int32_t* y1,
                   const int32_t* y2, const int32_t* y3, const int32_t* y4, const int32_t* y5,
                   const int32_t* y6, const int32_t* y7, const int32_t* y8, const char* comment,
                   uint8_t csv) {
    const std::vector<const int32_t*> curves = GivenCurves({y1, y2, y3, y4, y5, y6, y7, y8});
    return WriteBlock(
        path, newFile, rows, csv, comment, static_cast<int>(curves.size()),
        [&](int r, std::string& text) { AppendNumber(text, x ? x[r] : r); },
        [&](int c, int r, std::string& text) {
            AppendNumber(text, curves[static_cast<size_t>(c)][r]);
        });
}

int WriteCurveFileF(const char* path, int newFile, int rows, const float* x, const float* y1,
                    const float* y2, const float* y3, const float* y4, const float* y5,
                    const float* y6, const float* y7, const float* y8, const char* comment,
                    uint8_t csv, const int* decimals) {
    const std::vector<const float*> curves = GivenCurves({y1, y2, y3, y4, y5, y6, y7, y8});
    const auto xText = [&](int r, std::string& text) {
        if (x)
            AppendNumber(text, static_cast<double>(x[r]), 6);
        else if (csv)
            AppendNumber(text, r);
        else
            AppendNumber(text, static_cast<double>(r), 6);
    };
    const auto valueText = [&](int c, int r, std::string& text) {
        const double v = curves[static_cast<size_t>(c)][r];
        const int places = csv && decimals ? decimals[c] : 6;
        if (places == 0)
            AppendNumber(text, std::llround(v));
        else
            AppendNumber(text, v, places >= 1 && places <= 5 ? places : 6);
    };
    return WriteBlock(path, newFile, rows, csv, comment, static_cast<int>(curves.size()), xText,
                      valueText);
}

int ReadCurveFileF(const char* path, int* rows, int* curves, int block, float* factor1,
                   float* factor2, std::string* comment) {
    Lines lines;
    bool csv = false;
    BlockDescription d;
    if (!lines.Load(path) || !OpenBlock(lines, block, csv) ||
        !ReadDescription(lines, csv, d, csv ? comment : nullptr))
        return 0;
    if (rows) *rows = d.rows < 0 ? 0 : d.rows;
    if (curves) *curves = d.curves < 0 ? 0 : d.curves;
    if (factor1) *factor1 = d.factor1;
    if (factor2) *factor2 = d.factor2;
    return 1;
}

int ReadCurveFile(const char* path, int block, int capacity, float* x, float* y1, float* y2,
                  float* y3, float* y4, float* y5, float* y6, float* y7, float* y8) {
    float* const out[8] = {y1, y2, y3, y4, y5, y6, y7, y8};
    Lines lines;
    bool csv = false;
    BlockDescription d;
    if (!lines.Load(path) || !OpenBlock(lines, block, csv) ||
        !ReadDescription(lines, csv, d, nullptr))
        return 0;
    const int n = d.curves, rows = d.rows;
    if (n < 1 || rows < 1) return 0;
    // Columns sized by an older reading of the block, or by none, are never written past.
    if (rows > capacity) return 0;
    std::string_view line;
    if (csv) {
        do {
            if (!lines.Next(line)) return 0;
        } while (line.find("CURVE") == std::string_view::npos);
    }
    std::array<float, 9> values{};
    for (int r = 0; r < rows; ++r) {
        if (!lines.Next(line)) return 0;
        const int count = ScanRow(line, csv ? ',' : ' ', values);
        // In the CSV layout each row decides for itself whether it carries its X.
        const bool withX = csv ? count == n + 1 : d.xPresent;
        if (count != (withX ? n + 1 : n)) return 0;
        if (x) x[r] = withX ? values[0] : static_cast<float>(r);
        for (int c = 0; c < n && c < 8; ++c)
            if (out[c]) out[c][r] = values[static_cast<size_t>(c + (withX ? 1 : 0))];
    }
    return 1;
}
