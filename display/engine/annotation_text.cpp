/*
 * Turns the annotation settings and acquisition records into the strings of the information band
 * and the annotation pane. ChooseBand decides whether, where and at what detail level a window has
 * a band; BandText then builds that one line, and PaneTextLines builds the pane as rows of two
 * columns. ShownAcqInfo picks the record both describe, and since it may be null, the helpers
 * return empty text or leave the record's parts out.
 */
#include "display/engine/annotation_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "formats/scan_log.h"
#include "platform/c_locale.h"

namespace {

// The length stops at the first zero byte or at `size`, so a field filled to its last byte without
// a terminator is not read past its end.
std::string Text(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}
// The array's own length is deduced, so a caller cannot pass a wrong one; a plain pointer does not
// match this overload.
template <size_t N>
std::string Text(const char (&field)[N]) {
    return Text(field, N);
}

std::string TrimLeft(std::string s) {
    // For an empty or all-blank string the search gives npos; the minimum turns that into the
    // whole length, and the result is empty.
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    return s;
}

bool IsKorvane(const AcqInfo& a) {
    std::string lower = Text(a.scannerLabel);
    // The detour through unsigned char matters: tolower is undefined for negative values, which a
    // plain char above 127 may be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("korvane") != std::string::npos;
}

bool ManyParts(const AcqInfo& a) { return a.connectedScans > 1; }

bool WantsAcquisition(const AnnotationSettings& s) {
    return s.bAcqDuration || s.bAcqInfo || s.bAcqStartTime;
}

// The pane's name line of one dataset.
std::string NameLine(const std::string& name, const AcqInfo* a) {
    std::string line;
    if (!name.empty()) line += name + " ";
    if (a && a->barcode[0]) line += "  ID:  " + Text(a->barcode) + " ";
    if (a && a->characteristicLines[0]) line += "Dscp: " + Text(a->characteristicLines);
    return line;
}

// For a scan of several parts the start time is marked approximate and the duration is labelled as
// that of one part. The part count follows whichever flags are set: with 3 parts and only the
// duration wanted, the line reads "Duration (one part): ...  3-part scan.  ".
std::string AcquisitionLine(const AnnotationSettings& s, const AcqInfo* a) {
    if (!a) return {};
    std::string line;
    if (s.bAcqStartTime)
        line += FormatC(ManyParts(*a) ? "At ~%s.  " : "At %s.  ", a->acquisitionTime);
    if (s.bAcqDuration)
        line += FormatC(ManyParts(*a) ? "Duration (one part): %s.  " : "Duration: %s.  ",
                        a->scanDuration);
    if (ManyParts(*a)) line += FormatC("%d-part scan.  ", a->connectedScans);
    return line;
}

// Voltage and current are rounded to whole numbers. The pixel text brings its own leading comma,
// so an absent filter or size leaves no stray one: 79.6 kV, 124.5 uA, filter " Al" and 10 um give
// "Scanned at: 80 kV, 125 uA, Al, 10.0um."
std::string ConditionsLine(const AcqInfo* a) {
    if (!a) return {};
    std::string line =
        FormatC("Scanned at: %d kV, %d uA", static_cast<int>(std::lround(a->sourceVoltage)),
                static_cast<int>(std::lround(a->sourceCurrent)));
    if (const std::string filter = TrimLeft(Text(a->filter)); !filter.empty())
        line += ", " + filter;
    return line + PixelSizeText(a, false) + ".";
}

std::string ScannerLine(const AnnotationSettings& s, const AcqInfo* a) {
    if (!a) return {};
    std::string line;
    if (s.bManufacturer && IsKorvane(*a)) line += std::string(kMakerFullName) + "  ";
    if (s.bScanner) line += Text(a->scannerLabel) + "  ";
    return TrimLeft(line);
}

}  // namespace

// The two cases exclude each other through b3DView. In 3D the place number carries two facts: its
// remainder by 3 names the view that has the band, and values above 2 put it at the top. Place 4
// is thus the top of view type 1.
BandChoice ChooseBand(const AnnotationSettings& s, int viewType, int b3DView) {
    BandChoice band;
    if (s.b2DAnnotation && viewType == 0 && !b3DView) {
        band = {true, s.i2DPlace > 0, s.i2DLevel};
    } else if (b3DView && s.bViewAnnotation && s.iViewPlace % 3 == viewType) {
        band = {true, s.iViewPlace > 2, s.iViewLevel};
    }
    return band;
}

bool ShowsTwoDatasets(const AnnotationSettings& s) {
    return s.pRegDisplay && (s.pRegDisplay->shown == 2 || s.pRegDisplay->shown == 3);
}

// With both datasets shown this is still the first record; PaneTextLines fetches the second
// itself.
const AcqInfo* ShownAcqInfo(const AnnotationSettings& s) {
    return s.pRegDisplay && s.pRegDisplay->shown == 1 ? s.pAcqInfo2 : s.pAcqInfo;
}

std::string PixelSizeText(const AcqInfo* a, bool band) {
    if (!a) return {};
    // The scaled size wins over the raw one; a value of 1e-6 or less counts as not given.
    const float p = a->scaledImagePixelSize > 1e-6f ? a->scaledImagePixelSize
                    : a->imagePixelSize > 1e-6f     ? a->imagePixelSize
                                                    : 0.0f;
    if (p <= 0.0f) return {};
    struct Unit {
        float from;
        const char* format;
        double factor;
    };
    // Sizes are in micrometres and the limits descend, so the first row whose limit is reached
    // fits: 2500 stops at 1e3 and prints "2.5mm", 0.5 reaches the last row and prints "500.0nm".
    // That row's limit of 0 ends the search, because p is positive here.
    static constexpr Unit kUnits[] = {{1e6f, "%.3fm", 1e-6},  {1e5f, "%.1fdm", 1e-5},
                                      {1e4f, "%.1fcm", 1e-4}, {1e3f, "%.1fmm", 1e-3},
                                      {10.0f, "%.1fum", 1.0}, {1.0f, "%.2fum", 1.0},
                                      {0.0f, "%.1fnm", 1e3}};
    const Unit* unit = kUnits;
    while (p < unit->from) ++unit;
    const std::string value = FormatC(unit->format, p * unit->factor);
    return band ? std::string("   Pixel: ") + value + "   " : std::string(", ") + value;
}

// Level 1 gives the scanner part alone; level 2 and above put the dataset and acquisition before
// it and the institute after it.
std::string BandText(const AnnotationSettings& s, int level) {
    const AcqInfo* a = ShownAcqInfo(s);
    std::string line;
    if (level >= 2) {
        if (s.bObjectName) {
            if (s.szDataName[0]) line += "   " + Text(s.szDataName) + "   ";
            if (a && a->barcode[0]) line += "   ID:" + Text(a->barcode) + "   ";
            if (a && a->characteristicLines[0])
                line += "   Dscp:" + Text(a->characteristicLines) + "   ";
        }
        if (WantsAcquisition(s) && a) {
            if (ManyParts(*a)) line += FormatC("   %d-part scan.", a->connectedScans);
            if (s.bAcqStartTime)
                line += FormatC(ManyParts(*a) ? " ~%s. " : " %s. ", a->acquisitionTime);
            if (s.bAcqDuration)
                line += FormatC(ManyParts(*a) ? "   Duration: ~%s." : "   Duration: %s.",
                                a->scanDuration);
            if (s.bAcqInfo)
                line += FormatC("   %d kV, %d uA, %s   ",
                                static_cast<int>(std::lround(a->sourceVoltage)),
                                static_cast<int>(std::lround(a->sourceCurrent)), a->filter) +
                        PixelSizeText(a, true);
        }
    }
    if (level >= 1 && a && a->scannerLabel[0]) {
        if (s.bManufacturer && IsKorvane(*a)) line += "   Merrow   ";
        if (s.bScanner) line += "    " + Text(a->scannerLabel) + "   ";
    }
    if (level >= 2 && (s.bInstitute || s.bOperator) && s.szInstitute[0]) {
        line += "   " + Text(s.szInstitute) + "   ";
        if (s.szOperator[0]) line += "   " + Text(s.szOperator) + "   ";
    }
    return line;
}

std::vector<PaneLine> PaneTextLines(const AnnotationSettings& s) {
    const bool two = ShowsTwoDatasets(s);
    const AcqInfo* a = ShownAcqInfo(s);
    const AcqInfo* b = two ? s.pAcqInfo2 : nullptr;
    // With the view annotation on, its level thins out the pane: level 1 drops the scanner line,
    // level 2 the name and institute lines. With it off, neither is dropped.
    const bool s1 = s.bViewAnnotation && s.iViewLevel == 1;
    const bool s2 = s.bViewAnnotation && s.iViewLevel == 2;
    std::vector<PaneLine> lines;
    if (two) lines.push_back({"Target dataset", "Reference dataset"});
    if (!s2 && s.bObjectName) {
        const bool reference = s.pRegDisplay && (two || s.pRegDisplay->shown == 1);
        const std::string name =
            reference ? Text(s.pRegDisplay->szReferenceName) : Text(s.szDataName);
        lines.push_back({NameLine(name, a), two ? NameLine(name, b) : ""});
    }
    if (WantsAcquisition(s) && a) {
        lines.push_back({AcquisitionLine(s, a), two ? AcquisitionLine(s, b) : ""});
        if (s.bAcqInfo) lines.push_back({ConditionsLine(a), two ? ConditionsLine(b) : ""});
    }
    if (!s1 && (s.bManufacturer || s.bScanner) && (a || b))
        lines.push_back({ScannerLine(s, a), two ? ScannerLine(s, b) : ""});
    if (!s2 && (s.bInstitute || s.bOperator) && s.szInstitute[0]) {
        std::string line = Text(s.szInstitute) + "  ";
        if (s.szOperator[0]) line += Text(s.szOperator) + "  ";
        lines.push_back({TrimLeft(line), ""});
    }
    // Empty remarks are skipped, so they leave no blank rows.
    for (const auto& remark : s.szRemark)
        if (remark[0]) lines.push_back({Text(remark), ""});
    return lines;
}
