/*
 * Translates between a scan log, an INI-style text file, and an AcqInfo record. ReadScanLog checks
 * that the file opens and that the scanner label is long enough, then ReadRecord fetches key after
 * key through LogValues, whose single buffer holds just the latest text. WriteScanLog goes the
 * other way: WriteRecord deletes the keys it owns, then writes those the record has values for,
 * leaving the other keys alone. CheckScanInfo judges a filled record, and ReadFileNameConvention
 * reads the file naming on its own. The order of steps in ReadRecord matters, since later fields
 * are derived from earlier ones.
 */
#include "formats/scan_log.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "core/settings.h"
#include "formats/failure_reasons.h"
#include "formats/log_text.h"
#include "platform/c_locale.h"
#include "platform/profile_file.h"

namespace {

constexpr const char* kSystem = "System";
constexpr const char* kBarcode = "Barcode";
constexpr const char* kAcquisition = "Acquisition";

// One value of the log at a time, in a 256-byte buffer as the scanner's software reads it.
class LogValues {
public:
    explicit LogValues(const char* path) : path_(path) {}

    // Reads the value (else `defaultText`) and returns the number of characters read.
    uint32_t Read(const char* section, const char* key, const char* defaultText) {
        // The count leaves out the terminating zero, and a longer value is cut to 255 characters.
        // The default is used only for a missing key, so callers pick a default they can recognise
        // afterwards.
        count_ = GetPrivateProfileStringA(section, key, defaultText, text_, sizeof text_, path_);
        return count_;
    }
    uint32_t Read(const char* key, const char* defaultText) {
        return Read(kAcquisition, key, defaultText);
    }
    int Int(const char* section, const char* key, int defaultValue) {
        // Bypasses the buffer: text() and count() still describe the last Read.
        return GetPrivateProfileIntA(section, key, defaultValue, path_);
    }

    const char* text() const { return text_; }
    uint32_t count() const { return count_; }
    bool Is(const char* s) const { return std::strcmp(text_, s) == 0; }
    bool Equals(const char* s) const { return EqualsNoCase(text_, s); }
    bool Contains(const char* lowerWord) const { return ContainsLower(text_, lowerWord); }
    float F() const { return AtoF(text_); }
    int I() const { return AtoI(text_); }

private:
    // Borrowed, not copied: the path must outlive this object.
    const char* path_;
    char text_[256] = {};
    uint32_t count_ = 0;
};

// The number in parentheses of a text such as "ON (8)"; 0 when there is none or the
// parenthesis opens the text.
int NumberInParentheses(const char* text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t first = lower.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return 0;
    // Trimming first makes open == 0 mean that the parenthesis is the first visible character. "ON
    // (8)" gives 8, " (8)" gives 0, and "a) (3)" gives 0 because the first closing one comes
    // before the opening one.
    lower = lower.substr(first, lower.find_last_not_of(" \t\r\n\v\f") - first + 1);
    const size_t open = lower.find('('), close = lower.find(')');
    if (open == std::string::npos || open == 0 || close == std::string::npos || close < open)
        return 0;
    return AtoI(lower.substr(open + 1, close - open - 1).c_str());
}

// scanf's "%d %d %d"; returns how many numbers were read.
int ScanInts(const char* text, int* values, int count) {
    // Numbers must be separated by white space only: "255 0 0" reads three, "255, 0, 0" stops at
    // the comma after one. Entries past the returned count are not written, so callers must check
    // it before using them.
    int read = 0;
    for (const char* p = text; read < count; ++read) {
        char* end;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break;
        values[read] = CutToField<int>(v);
        p = end;
    }
    return read;
}

// scanf's "%dx%d"; true when both numbers were read.
bool ScanBinning(const char* text, int& first, int& second) {
    char* end;
    first = CutToField<int>(std::strtol(text, &end, 10));
    // The x must be lower case and follow the first number directly: "2x2" is read, "2 x 2" is
    // not. `first` is assigned even when the result is false.
    if (end == text || *end != 'x') return false;
    const char* p = end + 1;
    second = CutToField<int>(std::strtol(p, &end, 10));
    return end != p;
}

// scanf's "%f - %f"; true when both numbers were read.
bool ScanRange(const char* text, float& a, float& b) {
    char* end;
    a = static_cast<float>(StrToDoubleC(text, &end));
    if (end == text) return false;
    const char* p = end;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != '-') return false;
    // The dash is stepped over before the second number is parsed, so "5 - 7" yields 5 and 7, not
    // 5 and -7. On failure `b` may be left unset.
    ++p;
    b = static_cast<float>(StrToDoubleC(p, &end));
    return end != p;
}

int Fail(int* error, int code) {
    if (error) *error = code;
    return 0;
}

// Expects a record that ReadScanLog has already zeroed and given its starting values, because many
// fields are assigned only when their key has a usable value.
void ReadRecord(const char* path, AcqInfo& info) {
    LogValues v(path);
    if (v.Read(kBarcode, "Data", "") > 3) SafeStrCopy(info.barcode, sizeof info.barcode, v.text());

    v.Read("Mode", "");
    if (v.Equals("micro-XRF"))
        info.microXrf = 1;
    else if (v.Equals("micro-DPC"))
        info.phaseContrastMode = 1;
    // Takes precedence over the mode set from "Mode" above, but an unrecognised text leaves that
    // one in place.
    if (v.Read("Phase-contrast mode", "") > 0) {
        if (v.Equals("Differential phase contrast"))
            info.phaseContrastMode = 1;
        else if (v.Equals("Dark-field"))
            info.phaseContrastMode = 2;
        else if (v.Equals("Absorption"))
            info.phaseContrastMode = 3;
    }
    // Consulted only when neither key above has settled the mode. The result uses the same codes:
    // 1 differential phase, 2 dark field, 3 absorption or amplitude.
    if (info.phaseContrastMode == 0) {
        v.Read("Multiple phase-shift acquisition", "");
        if (v.Equals("yes")) {
            v.Read("Multiple phase-shift image type", "");
            if (v.Equals("DPC"))
                info.phaseContrastMode = 1;
            else if (v.Equals("DCI"))
                info.phaseContrastMode = 2;
            else if (v.Equals("AMP"))
                info.phaseContrastMode = 3;
        }
    }
    if (v.Read("Reference Intensity", "") > 0) info.referenceIntensity = CutToField<int16_t>(v.I());

    // When the first spelling yields nothing, the second is read into the same buffer, so the one
    // count() test below serves both. The tube and camera pairs work the same way. Values of a
    // single character are ignored.
    if (v.Read(kSystem, "Instrument S/N", "") == 0) v.Read(kSystem, "Instrument SN", "");
    if (v.count() > 1) SafeStrCopy(info.serialNumber, sizeof info.serialNumber, v.text());
    if (v.Read(kSystem, "Tube", "") == 0) v.Read(kSystem, "Source Type", "");
    if (v.count() > 1) SafeStrCopy(info.sourceType, sizeof info.sourceType, v.text());
    if (v.Read(kSystem, "Camera", "") == 0) v.Read(kSystem, "Camera Type", "");
    if (v.count() > 1) SafeStrCopy(info.cameraType, sizeof info.cameraType, v.text());
    // The default "0" doubles as the mark for a missing key; in both cases the field keeps its
    // zero.
    v.Read(kSystem, "Camera Pixel Size (um)", "0");
    if (!v.Is("0")) info.cameraPixelSize = v.F();
    if (v.Read(kSystem, "CameraXYRatio", "") == 0) v.Read(kSystem, "Camera X/Y Ratio", "0");
    if (!v.Is("0")) info.cameraXYRatio = v.F();
    v.Read(kSystem, "Bed shift in X per 1000 lines", "0");
    if (!v.Is("0")) info.bedShiftX = v.F();
    v.Read(kSystem, "Bed shift in Y per 1000 lines", "0");
    if (!v.Is("0")) info.bedShiftY = v.F();

    v.Read("Image sorting order", "");
    if (v.Equals("SIN")) {
        info.singleFileSorting = 1;
    } else {
        info.singleFileSorting = 0;
        SafeStrCopy(info.imageFormatText, sizeof info.imageFormatText, "tif");
    }
    v.Read("Source Voltage (kV)", "0");
    // The comparison is with the exact text "0", so a value written as "0.0" counts as given and
    // the System section is not asked.
    if (v.Is("0")) v.Read(kSystem, "Source Voltage (kV)", "0");
    info.sourceVoltage = v.F();
    v.Read("Source Current (uA)", "0");
    if (v.Is("0")) v.Read(kSystem, "Source Current (uA)", "0");
    info.sourceCurrent = v.F();
    v.Read("Mean Effective X-ray Energy (KeV)", "0");
    info.meanEffectiveEnergy = v.F();
    // Needs the voltage read above: with no stated energy, 100 kV gives 50 keV. For micro-XRF, a
    // valid energy range further down replaces this estimate.
    if (info.meanEffectiveEnergy < 0.01f) info.meanEffectiveEnergy = info.sourceVoltage * 0.5f;

    if (info.microXrf) {
        v.Read("Pinhole diameter (um)", "0");
        info.pinholeDiameter = v.F();
        const int sources = v.Int(kAcquisition, "Number of primary sources", 0);
        if (sources > 0) {
            v.Read("Primary X-ray source position (deg)", "0");
            info.source1Position = v.F();
            v.Read("Primary X-ray source mean energy (KeV)", "0");
            info.source1Energy = v.F();
            // A missing distance becomes 100000 mm, a very remote source, rather than 0.
            v.Read("Primary X-ray source to object (mm)", "100000");
            info.source1ToObject = v.F();
            // Exactly two sources are taken as a mirrored pair: a first source at 45 degrees puts
            // the second at -45, with the same energy and distance. For other counts the second
            // source's fields stay 0.
            if (sources == 2) {
                info.source2Position = -info.source1Position;
                info.source2Energy = info.source1Energy;
                info.source2ToObject = info.source1ToObject;
            }
        }
        float a, b;
        // The midpoint of the range is used, so "5 - 7" gives 6. The tests run left to right, so a
        // and b are looked at only after ScanRange has set both.
        if (v.Read("Energy Range 1 (keV)", "") > 0 && ScanRange(v.text(), a, b) && a > 0 && a < b)
            info.meanEffectiveEnergy = (a + b) * 0.5f;
    }

    // White is the default and stays unless all three components can be read; a partial triple is
    // dropped.
    info.colourMark[0] = info.colourMark[1] = info.colourMark[2] = 255;
    int rgb[3];
    if (v.Read("Color Mark (RGB)", "") > 0 && ScanInts(v.text(), rgb, 3) == 3)
        for (int i = 0; i < 3; ++i) info.colourMark[i] = CutToField<uint8_t>(rgb[i]);
    if (v.Read("Characteristic Lines", "") == 0) v.Read("Scan description", "");
    if (v.count() > 0)
        SafeStrCopy(info.characteristicLines, sizeof info.characteristicLines, v.text());
    int binX, binY;
    // The second number is the one kept: "1x2" stores 2. A negative one is stored as 0.
    if (v.Read("Camera binning", "") > 0 && ScanBinning(v.text(), binX, binY))
        info.cameraBinning = CutToField<uint8_t>(binY > 0 ? binY : 0);

    v.Read("Use 360 Rotation", "");
    // 0 means the log does not say. CheckScanInfo rejects such a record unless a table movement
    // below sets the range to 180.
    info.rotationRange = v.Contains("yes") || v.Contains("on")   ? 360.0f
                         : v.Contains("no") || v.Contains("off") ? 180.0f
                                                                 : 0.0f;
    v.Read("Rotation Step (deg)", "0");
    info.rotationStep = v.F();
    v.Read("Linear Step (mm)", "0");
    // Millimetres become microns, so 0.5 mm is stored as 500. The linear step has priority over
    // "Table Feed (micron)". A movement from either key, forwards or backwards, overrides the
    // rotation range read above; the small thresholds keep a value near zero from counting as
    // movement.
    info.tableFeed = v.F() * 1000.0f;
    if (info.tableFeed > 0.001f || info.tableFeed < -0.001f) {
        info.rotationRange = 180.0f;
    } else {
        v.Read("Table Feed (micron)", "0");
        info.tableFeed = v.F();
        if (info.tableFeed > 0.1f || info.tableFeed < -0.1f) info.rotationRange = 180.0f;
    }
    v.Read("Lift inclination X(um/mm)", "0");
    info.liftInclinationX = v.F();
    v.Read("Lift inclination Y(um/mm)", "0");
    info.liftInclinationY = v.F();

    info.imageFormatCode = 1;
    // Under single-file sorting the code depends on format and depth: TIFF gives 1 for 16 bits and
    // 2 for 8, other formats give 11, 12 and 14 for 16, 8 and 32 bits, and 0 stands for any other
    // depth. WriteRecord maps these codes back, so the two must be changed together. Without that
    // sorting, the code is decided further down from the depth alone.
    if (info.singleFileSorting == 1) {
        v.Read("Depth (bits)", "0");
        const int depth = v.I();
        v.Read("Image Format", "TIFF");
        if (!v.Equals("TIFF") && !v.Equals("TIF")) {
            SafeStrCopy(info.imageFormatText, sizeof info.imageFormatText, v.text());
            info.imageFormatCode = depth == 16 ? 11 : depth == 8 ? 12 : depth == 32 ? 14 : 0;
        } else {
            SafeStrCopy(info.imageFormatText, sizeof info.imageFormatText, "tif");
            info.imageFormatCode = depth == 16 ? 1 : depth == 8 ? 2 : 0;
        }
        v.Read("Data offset (bytes)", "0");
        info.dataOffset = v.I();
    }
    v.Read("Number of Rows", "0");
    info.rows = CutToField<uint16_t>(v.I());
    v.Read("Number of Columns", "0");
    info.columns = CutToField<uint16_t>(v.I());
    v.Read("Number of connected scans", "1");
    info.connectedScans = CutToField<uint8_t>(v.I());
    v.Read("Number of lines to be reconstructed", "0");
    info.linesToReconstruct = CutToField<uint16_t>(v.I());
    if (info.linesToReconstruct == 0) {
        // The spelling is part of the key and must stay as it is, or this fallback no longer
        // matches the logs that contain it.
        v.Read("Number of lines to be recinstructed", "0");
        info.linesToReconstruct = CutToField<uint16_t>(v.I());
    }
    // 1000 cannot be mistaken for an ordinary angle, so a log without the key can be told from one
    // that states 0.
    v.Read("Image Rotation", "1000.");
    info.imageRotation = v.F();
    v.Read("Object to Source (mm)", "0");
    if (v.Is("0")) v.Read(kSystem, "Object to Source (mm)", "0");
    info.objectToSource = v.F();
    v.Read("Camera to Source (mm)", "0");
    info.cameraToSource = v.F();
    v.Read("Image Pixel Size (um)", "0");
    info.imagePixelSize = v.F();
    // A key present with an empty value gives no characters; a missing one gives the "0".
    if (v.Read("Scaled Image Pixel Size (um)", "0") > 0) info.scaledImagePixelSize = v.F();
    if (v.Read("Linear pixel value", "0") > 0) info.linearPixelValue = CutToField<uint8_t>(v.I());
    // Relies on microXrf and phaseContrastMode being settled above. Absorption, mode 3, is not
    // included, and a stated 0 is replaced just like a missing one.
    if (info.linearPixelValue == 0 &&
        (info.microXrf || info.phaseContrastMode == 1 || info.phaseContrastMode == 2))
        info.linearPixelValue = 1;
    v.Read("Flat Field Correction", "0");
    // 0 means not stated, and WriteRecord then writes no key at all.
    info.flatFieldCorrection = v.Contains("on") ? 1 : v.Contains("off") ? -1 : 0;
    v.Read("Suggested beam-hardening correction (%)", "0");
    info.beamHardeningSuggestion = CutToField<uint8_t>(v.I());
    v.Read("Suggested HU-Calibration", "0");
    info.huCalibrationSuggestion = v.I();
    if (info.huCalibrationSuggestion == 0) {
        v.Read("Suggested HU - Calibration", "0");
        info.huCalibrationSuggestion = v.I();
    }

    // The row count is read again because the buffer has long moved on to other keys. Half of it,
    // 512 for 1024 rows, is the default axis when neither section has the key.
    v.Read("Number of Rows", "0");
    const std::string halfRows = FormatC("%d", v.I() / 2);
    if (v.Read("Optical Axis (line)", "") == 0)
        v.Read(kSystem, "Optical Axis (line)", halfRows.c_str());
    info.opticalAxis = CutToField<int16_t>(v.F());

    v.Read("Rotation Direction", "X");
    // A leading X, the default, shows that the key is missing, and "Gantry Direction" is asked
    // instead. If that is missing too, its default makes the direction 1. Only the first two
    // letters count, in capitals, so "CCW" also gives 1 and any other text -1.
    if (v.text()[0] == 'X') v.Read("Gantry Direction", "CC");
    info.rotationDirection = std::strncmp(v.text(), "CC", 2) == 0 ? 1 : -1;
    v.Read("Use List mode", "NO");
    // For now this is only a yes/no flag; with list mode on, the number from "Frame averaging"
    // replaces it below.
    info.listModeBinsPerAngle = v.Contains("yes") ? 1 : 0;

    v.Read("Frame averaging", " ");
    if (v.Contains("off")) info.frameAveraging = 1;
    // The number in "ON (8)" has two meanings: bins per angle in list mode, averaged frames
    // otherwise. Skipping the plain "off" case protects the 1 just stored, which
    // NumberInParentheses would turn into 0.
    if (!(info.listModeBinsPerAngle == 0 && v.Contains("off"))) {
        const int16_t n = CutToField<int16_t>(NumberInParentheses(v.text()));
        if (info.listModeBinsPerAngle != 0)
            info.listModeBinsPerAngle = n;
        else
            info.frameAveraging = n;
    }
    v.Read("Random Movement", " ");
    // A text with neither word leaves the -1 set by ReadScanLog, which marks the movement as not
    // stated. "ON" without a number gives 0, the same as off.
    if (v.Contains("off"))
        info.randomMovement = 0;
    else if (v.Contains("on"))
        info.randomMovement = CutToField<int16_t>(NumberInParentheses(v.text()));
    v.Read("Multiple cameras separation", "0");
    info.secondCameraStartAngle = CutToField<int16_t>(v.I());

    // The default "0" is one character long, so a count below 2 covers a missing key, an empty
    // value and a bare digit alike.
    if (v.Read("Type of Detector Motion", "0") < 2) v.Read("Type of Motion", "0");
    if (v.count() > 1) SafeStrCopy(info.detectorMotion, sizeof info.detectorMotion, v.text());
    if (v.Read("Scanning Trajectory", "0") > 1)
        SafeStrCopy(info.scanningTrajectory, sizeof info.scanningTrajectory, v.text());
    // Stored without a length test, so an empty filter text simply stays empty.
    if (v.Read("Filter", "") < 2) v.Read("Energy Filter", "");
    SafeStrCopy(info.filter, sizeof info.filter, v.text());
    v.Read("Depth (bits)", "0");
    // Only the exact text "8" selects code 2; a missing depth or any other value is treated as
    // 16-bit TIFF.
    if (info.singleFileSorting == 0) info.imageFormatCode = v.Is("8") ? 2 : 1;
    v.Read("Exposure (ms)", "0");
    info.exposure = v.F();

    // This array and studyKeys are paired by index, so an entry added or moved in one must be
    // added or moved in the other.
    uint16_t* const study[] = {&info.studyYear, &info.studyMonth,  &info.studyDay,
                               &info.studyHour, &info.studyMinute, &info.studySecond};
    const char* const studyKeys[] = {"Study Year", "Study Month", "Study Day",
                                     "Study Hour", "Study Min",   "Study Sec"};
    for (int i = 0; i < 6; ++i) {
        v.Read(studyKeys[i], "0");
        *study[i] = CutToField<uint16_t>(v.I());
    }
    v.Read("Study Date and Time", "");
    // A stamp is assembled from the separate fields only when the combined text is missing or too
    // short and a year is known. Its parts are padded with zeros, so month 3 becomes "03".
    if (v.count() < 3 && info.studyYear != 0) {
        const std::string stamp =
            FormatC("%04d%02d%02d %02d:%02d:%02d", info.studyYear, info.studyMonth, info.studyDay,
                    info.studyHour, info.studyMinute, info.studySecond);
        SafeStrCopy(info.acquisitionTime, sizeof info.acquisitionTime, stamp.c_str());
    } else {
        SafeStrCopy(info.acquisitionTime, sizeof info.acquisitionTime, v.text());
    }
    v.Read("Scan duration", "");
    SafeStrCopy(info.scanDuration, sizeof info.scanDuration, v.text());
}

// Keys of each section that the writer owns: the ones it writes, and the older spellings the
// reader prefers or falls back on, which would otherwise bring back a value the record no
// longer has. Every other key of these sections is kept when a log is rewritten.
constexpr const char* kOwnedSystemKeys[] = {
    "Scanner",          "Instrument S/N", "Source Type", "Camera Type", "Camera Pixel Size (um)",
    "Camera X/Y Ratio", "Instrument SN",  "Tube",        "Camera",      "CameraXYRatio"};
constexpr const char* kOwnedBarcodeKeys[] = {"Data"};
// "Linear Step (mm)" has to be here because the reader prefers it to the "Table Feed (micron)" the
// writer produces. A key newly written by WriteRecord belongs here too: many are skipped when
// their field is empty or zero, and the old value would then survive.
constexpr const char* kOwnedAcquisitionKeys[] = {"Converted by",
                                                 "Conversion time",
                                                 "Original configuration file",
                                                 "Conversion description",
                                                 "Acquisition time",
                                                 "Source Voltage (kV)",
                                                 "Source Current (uA)",
                                                 "Use 360 Rotation",
                                                 "Rotation Step (deg)",
                                                 "Object to Source (mm)",
                                                 "Camera to Source (mm)",
                                                 "Optical Axis (line)",
                                                 "Image Pixel Size (um)",
                                                 "Rotation Direction",
                                                 "Type of Detector Motion",
                                                 "Scanning Trajectory",
                                                 "Table Feed (micron)",
                                                 "Filter",
                                                 "Image Format",
                                                 "Depth (bits)",
                                                 "Exposure (ms)",
                                                 "Flat Field Correction",
                                                 "Study Year",
                                                 "Study Month",
                                                 "Study Day",
                                                 "Study Hour",
                                                 "Study Min",
                                                 "Study Sec",
                                                 "Linear Step (mm)",
                                                 "Type of Motion",
                                                 "Energy Filter",
                                                 "Gantry Direction"};

// Taking the table by reference lets the compiler supply its length, so a longer table needs no
// change here.
template <size_t N>
void DeleteOwnedKeys(const char* path, const char* section, const char* const (&keys)[N]) {
    for (const char* key : keys) DeleteIniKey(path, section, key);
}

// Each section's owned keys are deleted before anything is written to it, so a field that is
// skipped as empty or zero ends up without a key and reads back as missing.
int WriteRecord(const char* path, const AcqInfo& info, int* error) {
    const auto text = [&](const char* section, const char* key, const std::string& value) {
        return WriteIniString(path, section, key, value.c_str());
    };
    DeleteOwnedKeys(path, kSystem, kOwnedSystemKeys);
    if (info.scannerLabel[0]) text(kSystem, "Scanner", CopyKey255(info.scannerLabel));
    if (info.serialNumber[0]) text(kSystem, "Instrument S/N", CopyKey255(info.serialNumber));
    if (info.sourceType[0]) text(kSystem, "Source Type", CopyKey255(info.sourceType));
    if (info.cameraType[0]) text(kSystem, "Camera Type", CopyKey255(info.cameraType));
    if (info.cameraPixelSize > 0)
        WriteIniFloat(path, kSystem, "Camera Pixel Size (um)", info.cameraPixelSize, 6);
    if (info.cameraXYRatio > 0)
        WriteIniFloat(path, kSystem, "Camera X/Y Ratio", info.cameraXYRatio, 6);

    DeleteOwnedKeys(path, kBarcode, kOwnedBarcodeKeys);
    if (info.barcode[0]) text(kBarcode, "Data", CopyKey255(info.barcode));

    DeleteOwnedKeys(path, kAcquisition, kOwnedAcquisitionKeys);
    const char* a = kAcquisition;
    // The conversion block needs both a description and a time. configFile, which ReadScanLog
    // fills with the name of the log it read, is recorded here as the file the conversion started
    // from.
    if (info.conversionDescription[0] && info.conversionTime[0]) {
        if (info.convertedBy[0]) text(a, "Converted by", CopyKey255(info.convertedBy));
        text(a, "Conversion time", CopyKey255(info.conversionTime));
        if (info.configFile[0]) text(a, "Original configuration file", CopyKey255(info.configFile));
        text(a, "Conversion description", CopyKey255(info.conversionDescription));
        if (info.acquisitionTime[0]) text(a, "Acquisition time", CopyKey255(info.acquisitionTime));
    }
    // Written whatever its value, and its outcome becomes the function's result. If it fails, the
    // remaining acquisition keys are not written.
    const int result = WriteIniFloat(path, a, "Source Voltage (kV)", info.sourceVoltage, 6);
    if (!result) return Fail(error, kErrorOther);
    WriteIniFloat(path, a, "Source Current (uA)", info.sourceCurrent, 6);
    // The file can say only full or half turn: 360 is written as YES and comes back as 360, while
    // anything up to 350 is written as NO and comes back as 180.
    WriteIniString(path, a, "Use 360 Rotation", info.rotationRange > 350 ? "YES" : "NO");
    WriteIniFloat(path, a, "Rotation Step (deg)", info.rotationStep, 6);
    WriteIniFloat(path, a, "Object to Source (mm)", info.objectToSource, 6);
    if (info.cameraToSource > 0)
        WriteIniFloat(path, a, "Camera to Source (mm)", info.cameraToSource, 6);
    WriteIniInt(path, a, "Optical Axis (line)", info.opticalAxis);
    if (info.imagePixelSize > 0)
        WriteIniFloat(path, a, "Image Pixel Size (um)", info.imagePixelSize, 6);
    WriteIniString(path, a, "Rotation Direction", info.rotationDirection == 1 ? "CC" : "CW");
    if (info.detectorMotion[0]) text(a, "Type of Detector Motion", CopyKey255(info.detectorMotion));
    if (info.scanningTrajectory[0])
        text(a, "Scanning Trajectory", CopyKey255(info.scanningTrajectory));
    // Negative feeds are kept; zero and not-a-number fail both comparisons. The value is in
    // microns even if it was read from the millimetre key, which has been deleted by now.
    if (info.tableFeed > 0 || info.tableFeed < 0)
        WriteIniFloat(path, a, "Table Feed (micron)", info.tableFeed, 6);
    if (info.filter[0]) text(a, "Filter", CopyKey255(info.filter));
    // Reverses the reader's codes: 1 and 2 are TIFF with 16 and 8 bits, while the others keep
    // their own format text. Code 0 has no known depth, so no "Depth (bits)" key is written.
    if (info.imageFormatCode == 1 || info.imageFormatCode == 2) {
        WriteIniString(path, a, "Image Format", "TIFF");
        WriteIniInt(path, a, "Depth (bits)", info.imageFormatCode == 1 ? 16 : 8);
    } else {
        text(a, "Image Format", CopyKey255(info.imageFormatText));
        const int depth = info.imageFormatCode == 11   ? 16
                          : info.imageFormatCode == 12 ? 8
                          : info.imageFormatCode == 14 ? 32
                                                       : 0;
        if (depth) WriteIniInt(path, a, "Depth (bits)", depth);
    }
    if (info.exposure > 0) WriteIniFloat(path, a, "Exposure (ms)", info.exposure, 6);
    if (info.flatFieldCorrection == 1 || info.flatFieldCorrection == -1)
        WriteIniString(path, a, "Flat Field Correction",
                       info.flatFieldCorrection == 1 ? "ON" : "OFF");
    if (info.studyYear != 0 && info.studyMonth != 0) {
        WriteIniInt(path, a, "Study Year", info.studyYear);
        WriteIniInt(path, a, "Study Month", info.studyMonth);
        WriteIniInt(path, a, "Study Day", info.studyDay);
        WriteIniInt(path, a, "Study Hour", info.studyHour);
        WriteIniInt(path, a, "Study Min", info.studyMinute);
        WriteIniInt(path, a, "Study Sec", info.studySecond);
    }
    return result;
}

}  // namespace

// Judges the record without changing it. Problems with range and step are collected, so a record
// with both at 0 gets two lines in the report, each starting with a line break.
int AcqInfo::CheckScanInfo(std::string& report) const {
    report.clear();
    int result = 1;
    // Written so that a value that is not a number fails each test.
    if (!(rotationRange >= 90)) {
        report += FormatC("\nInvalid rotation range(<90): %.1f.", rotationRange);
        result = 0;
    }
    if (!(rotationStep >= 0.000001f)) {
        report += FormatC("\nInvalid rotation step: %.6f.", rotationStep);
        result = 0;
    }
    // The sign is ignored, so a negative distance passes; only one close to zero is refused.
    if (!(std::fabs(objectToSource) >= 0.00001f)) {
        report += FormatC("\nInvalid object-to-source distance(should be non-zero): %.6f.",
                          objectToSource);
        return 0;
    }
    return result;
}

int ReadScanLog(const char* path, AcqInfo& info, std::string& report, int* error) {
    if (error) *error = 0;
    report.clear();
    // Clears the record byte by byte, so AcqInfo must remain a plain type without members that
    // manage memory.
    std::memset(&info, 0, sizeof info);
    info.randomMovement = -1;
    try {
        if (const int cause = TryOpenFile(path, false)) {
            report += "\nFailed to open the log file.";
            return Fail(error, cause);
        }
        SafeStrCopy(info.configFile, sizeof info.configFile, FileNamePart(path));
        char label[256];
        GetPrivateProfileStringA(kSystem, "Scanner", "", label, sizeof label, path);
        // At least 11 characters are needed because the model number sits at positions 7 to 10.
        // The result is 0 while the error code stays 0, which lets a caller tell an unsuitable log
        // from a failure to read it.
        if (std::strlen(label) < 11) {
            report += FormatC("\nInvalid scanner label (10-letters expected): %s", label);
            return 0;
        }
        SafeStrCopy(info.scannerLabel, sizeof info.scannerLabel, label);
        // Cuts the label after the four model digits: "ABCDEFG1234-X" gives 1234. The whole label
        // has to be copied into the record before this.
        label[11] = '\0';
        info.modelNumber = CutToField<int16_t>(AtoI(label + 7));
        ReadRecord(path, info);
        return 1;
    } catch (const std::bad_alloc&) {
        // Fields read before the exception stay in `info`, so its contents count only when 1 is
        // returned.
        report += "\nException caught";
        return Fail(error, kErrorMemory);
    } catch (...) {
        report += "\nException caught.";
        return Fail(error, kErrorOther);
    }
}

int WriteScanLog(const char* path, const AcqInfo& info, int* error) {
    if (error) *error = 0;
    try {
        if (const int cause = TryOpenFile(path, true)) return Fail(error, cause);
        return WriteRecord(path, info, error);
    } catch (const std::bad_alloc&) {
        return Fail(error, kErrorMemory);
    } catch (...) {
        return Fail(error, kErrorOther);
    }
}

// Returns 0 with error code 0 when the log names no prefix, and the outputs are then 0 and empty.
int ReadFileNameConvention(const char* path, uint8_t& indexLength, std::string& prefix,
                           int* error) {
    if (error) *error = 0;
    indexLength = 0;
    prefix.clear();
    try {
        if (const int cause = TryOpenFile(path, false)) return Fail(error, cause);
        char text[256] = {};
        const char* section = "File name convention";
        int length = GetPrivateProfileIntA(section, "Filename Index Length", 0, path);
        GetPrivateProfileStringA(section, "Filename Prefix", "", text, 255, path);
        // If either value is missing, both are read again from the acquisition section, so length
        // and prefix come from the same section and are never mixed.
        if (length == 0 || text[0] == '\0') {
            length = GetPrivateProfileIntA(kAcquisition, "Filename Index Length", 0, path);
            GetPrivateProfileStringA(kAcquisition, "Filename Prefix", "", text, 255, path);
        }
        if (text[0] == '\0') return 0;
        indexLength = CutToField<uint8_t>(length);
        // Tested after the value has been cut to 8 bits, so a length that is missing or ends up as
        // 0 becomes 4 digits.
        if (indexLength == 0) indexLength = 4;
        prefix = text;
        return 1;
    } catch (const std::bad_alloc&) {
        return Fail(error, kErrorMemory);
    } catch (...) {
        return Fail(error, kErrorOther);
    }
}
