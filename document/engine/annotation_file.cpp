/*
 * Keeps the annotation choices in one ini section and the three remark lines in a dataset's scan
 * log. Tables pair each key name with a field of the record, and the reader and writer walk the
 * same tables, so a key added there is handled in both directions. Reading checks the marker first
 * and then fetches key by key with defaults; writing builds the whole section in memory and hands
 * it over in one call. Font and colours take part only when the record's pFont is set.
 */
#include "document/engine/annotation_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/profile_file.h"

namespace {

constexpr char kSection[] = "Personalized Annotation";
// Doubles as the key that identifies the file: the writer stores 1 under it and the reader accepts
// nothing else, so changing this text would make existing files fail the check.
constexpr char kMarker[] = "Annotation settings for Tarvel";
constexpr char kRemarksSection[] = "User remarks";
constexpr const char* kRemarkKeys[3] = {"Remarks Line 1", "Remarks Line 2", "Remarks Line 3"};

// The on/off and choice bytes in the file's order (after the pane, view and place keys, which
// have rules of their own), each with its default.
struct ByteKey {
    const char* key;
    // A pointer to member: s.*k.field picks this byte in whichever record is passed, so one table
    // serves both reading and writing.
    uint8_t AnnotationSettings::*field;
    int defaultValue;
};
// Holds bColorBar, which decides how kColorBarKeys is treated, so this table has to be read before
// that one.
constexpr ByteKey kLevelKeys[] = {
    {"Annotation Level Tra/Sag/Cor", &AnnotationSettings::iViewLevel, 0},
    {"Annotation 2D On/Off", &AnnotationSettings::b2DAnnotation, 0},
    {"Annotation Level 2D", &AnnotationSettings::i2DLevel, 0},
    {"Annotation Position 2D", &AnnotationSettings::i2DPlace, 0},
    {"Color Bar On/Off", &AnnotationSettings::bColorBar, 1},
};
constexpr ByteKey kColorBarKeys[] = {
    {"Color Bar Option", &AnnotationSettings::iColorBarOption, 0},
    {"Color Bar Unit", &AnnotationSettings::iColorBarUnit, 0},
};
constexpr ByteKey kItemKeys[] = {
    {"Scale Bar On/Off", &AnnotationSettings::bScaleBar, 1},
    {"Manufacture Name On/Off", &AnnotationSettings::bManufacturer, 0},
    {"Scanner Name On/Off", &AnnotationSettings::bScanner, 0},
    {"Institute Name On/Off", &AnnotationSettings::bInstitute, 0},
    {"Operator Name On/Off", &AnnotationSettings::bOperator, 0},
    {"Object Name On/Off", &AnnotationSettings::bObjectName, 0},
    {"Acquisition Info On/Off", &AnnotationSettings::bAcqInfo, 0},
    {"Acquisition Time On/Off", &AnnotationSettings::bAcqDuration, 0},
    {"Acquisition Starting Time On/Off", &AnnotationSettings::bAcqStartTime, 0},
};
constexpr char kTransparentKey[] = "Transparent Text Background On Image";

constexpr const char* kFontIntKeys[5] = {"Text Font lfHeight", "Text Font lfWidth",
                                         "Text Font lfEscapement", "Text Font lfOrientation",
                                         "Text Font lfWeight"};
constexpr const char* kFontByteKeys[8] = {"Text Font lfItalic",       "Text Font lfUnderline",
                                          "Text Font lfStrikeOut",    "Text Font lfCharSet",
                                          "Text Font lfOutPrecision", "Text Font lfClipPrecision",
                                          "Text Font lfQuality",      "Text Font lfPitchAndFamily"};
constexpr char kFaceKey[] = "Text Font lfFaceName";
constexpr const char* kTextColorKeys[3] = {"Text Color R", "Text Color G", "Text Color B"};
constexpr const char* kBackColorKeys[3] = {"Background Text Color R", "Background Text Color G",
                                           "Background Text Color B"};

// Relies on LOGFONT holding its five 32-bit members, lfHeight to lfWeight, one after another.
// Index i must match kFontIntKeys[i]; for example, 4 is lfWeight in both.
int32_t* FontInts(LOGFONT& f) { return &f.lfHeight; }
// Covers the eight adjacent bytes from lfItalic to lfPitchAndFamily in the order of kFontByteKeys.
// Index 8 would already run into lfFaceName.
uint8_t* FontBytes(LOGFONT& f) { return &f.lfItalic; }

// The default font of the scanner's software: 13 pixels, normal weight, default character set.
LOGFONT DefaultFont() {
    LOGFONT f{};
    // Negative means the height of the characters themselves; a positive value would ask for the
    // height of the whole cell.
    f.lfHeight = -13;
    f.lfWeight = 400;
    f.lfCharSet = 1;
    return f;
}

int ReadInt(const std::string& file, const char* key, int defaultValue) {
    return GetPrivateProfileIntA(kSection, key, defaultValue, file.c_str());
}

// Keeps the low 8 bits: 255 stays 255, 256 becomes 0, and -1 becomes 255, which ReadAnnotationFile
// uses to notice a missing view place.
uint8_t ReadByte(const std::string& file, const char* key, int defaultValue) {
    return static_cast<uint8_t>(ReadInt(file, key, defaultValue));
}

// The word counts anywhere in the text and in any case, so "DEFAULT" and "My default name" both
// match.
bool NamesDefault(const std::string& value) {
    std::string lower(value);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a signed char gives for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("default") != std::string::npos;
}

// An empty value or a default name leaves the field as it was; other text is cut to 31 characters.
void ReadName(const std::string& file, const char* key, char (&field)[32]) {
    char value[254];
    GetPrivateProfileStringA(kSection, key, "", value, sizeof value, file.c_str());
    if (value[0] && !NamesDefault(value)) CopyAnnotationText(field, sizeof field, value);
}

void ReadFont(const std::string& file, AnnotationSettings& s) {
    LOGFONT& font = *s.pFont;
    // Keys missing from the file fall back to the current font, or to DefaultFont when the current
    // one is still unset.
    LOGFONT defaults =
        font.lfHeight == 0 && font.lfWidth == 0 && font.lfWeight == 0 ? DefaultFont() : font;
    // Collected in a local copy, with the colours in local arrays, so that the early return below
    // leaves the record's font and colours untouched.
    LOGFONT read{};
    for (int i = 0; i < 5; ++i)
        FontInts(read)[i] = ReadInt(file, kFontIntKeys[i], FontInts(defaults)[i]);
    for (int i = 0; i < 8; ++i)
        FontBytes(read)[i] = ReadByte(file, kFontByteKeys[i], FontBytes(defaults)[i]);
    uint8_t text[3], back[3];
    for (int i = 0; i < 3; ++i) {
        text[i] = ReadByte(file, kTextColorKeys[i], 192);
        back[i] = ReadByte(file, kBackColorKeys[i], 128);
    }
    // The defaults are not zero in all three, so this happens only when the file's own values make
    // them zero. Such a font counts as unset and is ignored.
    if (read.lfHeight == 0 && read.lfWidth == 0 && read.lfWeight == 0) return;
    char face[32] = {};
    GetPrivateProfileStringA(kSection, kFaceKey, "", face, sizeof face, file.c_str());
    if (face[0]) std::memcpy(read.lfFaceName, face, sizeof face);
    font = read;
    std::memcpy(s.rgbText, text, 3);
    std::memcpy(s.rgbBack, back, 3);
}

// The section's lines in the writer's order, as a NUL-separated list.
std::string SectionPairs(const AnnotationSettings& s) {
    std::string pairs;
    // Each entry becomes "key=value" plus a NUL, such as "Color Bar On/Off=1" and its terminator.
    // The NUL is added as a single char because appending it as a C string would add nothing.
    const auto add = [&](const char* key, const std::string& value) {
        pairs += std::string(key) + "=" + value;
        pairs += '\0';
    };
    const auto number = [](int value) { return FormatC("%d", value); };
    add(kMarker, "1");
    add("Annotation Pane On/Off", number(s.nPaneMode ? 100 : 0));
    add("Annotation Tra/Sag/Cor On/Off", number(s.bViewAnnotation ? 1 : 0));
    add("Annotation On Which View", number(s.iViewPlace));
    for (const ByteKey& k : kLevelKeys) add(k.key, number(s.*k.field));
    // With the colour bar off these keys are left out, and the reader sets both fields to 0 in
    // that case, so the two sides agree.
    if (s.bColorBar)
        for (const ByteKey& k : kColorBarKeys) add(k.key, number(s.*k.field));
    for (const ByteKey& k : kItemKeys) add(k.key, number(s.*k.field));
    // strnlen stops at 31, so the 32-byte field is not overrun even without a terminator. An empty
    // name writes no key, and ReadName then leaves its field alone.
    if (s.szOperator[0]) add("Operator Name", std::string(s.szOperator, strnlen(s.szOperator, 31)));
    if (s.szInstitute[0])
        add("Institute Name", std::string(s.szInstitute, strnlen(s.szInstitute, 31)));
    add(kTransparentKey, number(s.bTransparentText));
    if (s.pFont) {
        LOGFONT font = *s.pFont;
        for (int i = 0; i < 5; ++i) add(kFontIntKeys[i], number(FontInts(font)[i]));
        for (int i = 0; i < 8; ++i) add(kFontByteKeys[i], number(FontBytes(font)[i]));
        add(kFaceKey, std::string(font.lfFaceName, strnlen(font.lfFaceName, 31)));
        for (int i = 0; i < 3; ++i) add(kTextColorKeys[i], number(s.rgbText[i]));
        for (int i = 0; i < 3; ++i) add(kBackColorKeys[i], number(s.rgbBack[i]));
    }
    // The list has to end in two NULs: the section writer gets only a pointer, so the empty entry
    // is what tells it where to stop.
    pairs += '\0';
    return pairs;
}

}  // namespace

// `size` must be at least 1, since size - 1 would wrap round at 0. With a size of 32, a text of 40
// characters is cut to 31 and the terminator goes into the last byte.
void CopyAnnotationText(char* field, size_t size, const std::string& text) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

int ReadAnnotationFile(std::string& message, const std::string& file, AnnotationSettings& s,
                       bool force) {
    message.clear();
    int result = 1;
    std::error_code ec;
    // The error_code form does not throw on a file system error; the file then counts as not
    // found.
    if (!std::filesystem::exists(file, ec)) {
        message = "Failed to find file " + file + ".";
        result = 0;
    }
    // Also runs for a file that was not found, where the default 0 fails the test, so the message
    // then holds both reasons.
    if (ReadInt(file, kMarker, 0) != 1) {
        message += "\nFile is not identified as a setting file for annotation!";
        result = 0;
    }
    // With `force` the reading goes on, but the result stays 0, so the caller still learns that
    // the file was not accepted.
    if (result == 0 && !force) return 0;

    s.nPaneMode = ReadInt(file, "Annotation Pane On/Off", 0) ? 100 : 0;
    const int views = ReadInt(file, "Annotation Tra/Sag/Cor On/Off", 0);
    s.bViewAnnotation = static_cast<uint8_t>(views);
    s.iViewPlace = ReadByte(file, "Annotation On Which View", -1);
    // A missing key arrives here as 255. Values above 5 are replaced using the on/off number: 3
    // gives view place 2, and 0 gives 0.
    if (s.iViewPlace > 5) s.iViewPlace = static_cast<uint8_t>(views ? views - 1 : 0);
    for (const ByteKey& k : kLevelKeys) s.*k.field = ReadByte(file, k.key, k.defaultValue);
    // Tests the bColorBar that the loop above has just read, so the two loops cannot change
    // places.
    for (const ByteKey& k : kColorBarKeys)
        s.*k.field = s.bColorBar ? ReadByte(file, k.key, k.defaultValue) : 0;
    for (const ByteKey& k : kItemKeys) s.*k.field = ReadByte(file, k.key, k.defaultValue);
    ReadName(file, "Operator Name", s.szOperator);
    ReadName(file, "Institute Name", s.szInstitute);
    s.bTransparentText = ReadByte(file, kTransparentKey, 0);
    if (s.pFont) ReadFont(file, s);
    return result;
}

bool WriteAnnotationFile(std::string& message, const std::string& file,
                         const AnnotationSettings& s) {
    const std::string pairs = SectionPairs(s);
    if (WritePrivateProfileSectionA(kSection, pairs.data(), file.c_str())) return true;
    message =
        "Failed to write in file: " + file +
        ".\nPlease check if the existance of the diretory where the file is supposed to locate.";
    return false;
}

std::string DatasetLogPath(const std::string& datasetFile, int indexLength) {
    // The prefix is appended directly, so the folder has to come with its trailing separator.
    return GetFolder(datasetFile, true) +
           GetDatasetPrefix(datasetFile, static_cast<int8_t>(indexLength)) + ".log";
}

void ReadRemarks(const std::string& logPath, AnnotationSettings& s) {
    std::error_code ec;
    // An empty folder and prefix make DatasetLogPath return just ".log", which is 4 characters and
    // names no dataset.
    if (logPath.size() <= 4 || !std::filesystem::exists(logPath, ec)) return;
    for (int i = 0; i < 3; ++i) {
        char line[255];
        GetPrivateProfileStringA(kRemarksSection, kRemarkKeys[i], "", line, sizeof line,
                                 logPath.c_str());
        if (line[0]) CopyAnnotationText(s.szRemark[i], sizeof s.szRemark[i], line);
    }
}

void WriteRemarks(const std::string& logPath, const AnnotationSettings& s) {
    std::error_code ec;
    // Writing a profile string creates a missing file, so without this check a dataset with no log
    // would gain one holding only remarks.
    if (!std::filesystem::exists(logPath, ec)) return;
    for (int i = 0; i < 3; ++i) {
        const std::string line(s.szRemark[i], strnlen(s.szRemark[i], 63));
        WritePrivateProfileStringA(kRemarksSection, kRemarkKeys[i],
                                   line.empty() ? nullptr : line.c_str(), logPath.c_str());
    }
}

void ClearAnnotation(AnnotationSettings& s, LOGFONT* font) {
    if (s.nPaneMode) s.nPaneMode = 100;
    // May be null; ReadAnnotationFile and WriteAnnotationFile then skip the font and colour keys.
    s.pFont = font;
    s.pAcqInfo = nullptr;
    s.pRecInfo = nullptr;
    s.pColorScale = nullptr;
    s.pRegDisplay = nullptr;
    s.pAcqInfo2 = nullptr;
    s.pRecInfo2 = nullptr;
    s.fZoom = 0;
    s.fPixelSize = 0;
    s.szBarLow[0] = s.szBarHigh[0] = '\0';
    // ReadRemarks keeps a field whose line is empty in the log, so remarks of the previous dataset
    // would survive without this. Clear first, then read.
    for (auto& remark : s.szRemark) remark[0] = '\0';
}
