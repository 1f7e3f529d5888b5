/*
 * Converts between the text log of a reconstruction and a RecInfo record. ReadReconInfo clears the
 * record, finds the newest numbered conversion section and lets ReadRecord fill the fields, with
 * values of that section overriding those of the "Reconstruction" section; the algorithm code then
 * decides which further keys are read. WriteReconInfo writes the keys back through WriteRecord,
 * and WriteConversionInfo adds a new numbered section that says what a conversion changed. Reading
 * goes through a Values object whose single text buffer is overwritten by each text lookup, so a
 * string must be used or copied before the next one. Keys, including odd spellings, have to match
 * between the reading and writing halves.
 */
#include "formats/recon_info.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/settings.h"
#include "formats/failure_reasons.h"
#include "formats/log_text.h"
#include "platform/c_locale.h"

namespace {

constexpr const char* kRecon = "Reconstruction";

// Algorithm codes as the reader stores them and the writer names them. The reader gives the
// whole ordered-subsets family code 1; the writer also knows the codes of its other members.
struct AlgorithmName {
    const char* text;
    uint8_t code;
};
// Several names share a code, so the code alone cannot give the name back; ReadRecord therefore
// keeps the text as well.
constexpr AlgorithmName kReadAlgorithms[] = {{"OSEM", 1},   {"MLTR", 1},        {"MLTR-RD", 1},
                                             {"ISRA", 1},   {"ISRA-RD", 1},     {"ART", 1},
                                             {"ART-TV", 1}, {"SART", 12},       {"SART-TV", 12},
                                             {"SIRT", 22},  {"DART(SART)", 32}, {"DART(SIRT)", 42}};
// Each code appears once here, since the search runs from code to name.
constexpr AlgorithmName kWrittenAlgorithms[] = {
    {"OSEM", 1},  {"ART", 2},   {"MLTR", 11},       {"SART", 12},    {"MLTR-RD", 21},
    {"SIRT", 22}, {"ISRA", 31}, {"DART(SART)", 32}, {"ISRA-RD", 41}, {"DART(SIRT)", 42}};

// Names outside the table, "FDK" among them, give 0, for which ReadRecord reads no further
// algorithm keys.
uint8_t AlgorithmCode(const char* text) {
    for (const AlgorithmName& a : kReadAlgorithms)
        if (EqualsNoCase(text, a.text)) return a.code;
    return 0;
}

const char* AlgorithmNameOf(uint8_t code) {
    for (const AlgorithmName& a : kWrittenAlgorithms)
        if (a.code == code) return a.text;
    return "FDK";
}

// Accepts 1, 11, 21, 31 and 41, the codes of OSEM, MLTR, MLTR-RD, ISRA and ISRA-RD in the written
// table.
bool IsOrderedSubsets(uint8_t code) { return code % 10 == 1 && code <= 41; }
bool IsArt(uint8_t code) { return code == 2 || code == 12 || code == 22; }
bool IsDart(uint8_t code) { return code == 32 || code == 42; }

// Result file types: the "kes_trix" program's own list (codes 1 to 6), then every other
// program's (7 to 12).
struct ResultType {
    // Compared without regard to case; the next field is the spelling that goes into the log.
    const char* lower;
    const char* written;
    uint8_t code;
    // Copied to valueInversion when the type is recognised, and replaced later if the newest
    // conversion changed the scale.
    int8_t inversion;
};
// "bmp" stands here twice, as 6 and as 7 with opposite inversion, so the text alone does not
// settle the code; ReadRecord also needs to know which program wrote the log.
constexpr ResultType kResultTypes[] = {{"raw", "RAW", 1, 1},
                                       {"txt", "TXT", 2, 1},
                                       {"tiff 16bit", "TIFF 16BIT", 3, 1},
                                       {"tiff normalized", "TIFF NORMALIZED", 4, 1},
                                       {"tiff hu", "TIFF HU", 5, 1},
                                       {"bmp", "BMP", 6, -1},
                                       {"bmp", "BMP", 7, 1},
                                       {"tif", "TIF", 8, 1},
                                       {"jpg", "JPG", 9, 1},
                                       {"f4f", "F4F", 10, 1},
                                       {"png", "PNG", 11, 1},
                                       {"bmp 24-bit", "BMP 24-bit", 12, 1}};

// The values of one log, read through the settings helpers with a 255-byte text buffer.
class Values {
public:
    // Keeps the pointer, not a copy, so the path must outlive this object.
    explicit Values(const char* path) : path_(path) {}
    // Callers take the result as the length of the text found and then look at text(). With an
    // empty default, 0 therefore means that there is nothing to use.
    uint32_t Text(const char* section, const char* key, const char* defaultText) {
        return ReadIniString(path_, section, key, defaultText, text_, 255);
    }
    int Int(const char* section, const char* key, int defaultValue) {
        return ReadIniInt(path_, section, key, defaultValue);
    }
    float Float(const char* section, const char* key, float defaultValue) {
        return ReadIniFloat(path_, section, key, defaultValue);
    }
    // Points into the shared buffer: the next call of Text changes what it shows.
    const char* text() const { return text_; }

private:
    const char* path_;
    char text_[256] = {};
};

std::string ConversionSection(int n) { return FormatC("CS image conversion %d", n); }

// The first conversion section whose description has at most 2 characters: the next free one.
int NextConversion(Values& v) {
    // Numbering starts at 1 and the search ends at the first gap. With conversions 1 and 2 in the
    // log this gives 3, the section WriteConversionInfo fills; ReadReconInfo subtracts 1 to get
    // the newest, and 0 then means none.
    int n = 1;
    while (v.Text(ConversionSection(n).c_str(), "Conversion description", "") > 2) ++n;
    return n;
}

// The conversion minimum of a section: the misspelt key of early programs first.
float ReadMinimum(Values& v, const char* section) {
    const float misspelt = v.Float(section, "Mininum for CS to Image Conversion", 9999.0f);
    // 9999 is the default that marks a missing key. It is tested as a range because the value is a
    // float; only then is the properly spelt key read.
    if (misspelt > 9998.5f && misspelt < 10000.5f)
        return v.Float(section, "Minimum for CS to Image Conversion", 0.0f);
    return misspelt;
}

// "%d;%d %d;%d %d;%d %d;%d": returns how many numbers were read.
int ScanIterationScheme(const char* text, int (&numbers)[8]) {
    // Numbers come in pairs. After the first of a pair a ';' must follow directly; before the next
    // pair strtol skips the space. " 20;4 10;2" gives 20, 4, 10, 2 and returns 4, while "20"
    // returns 1.
    int count = 0;
    for (const char* p = text; count < 8;) {
        char* end;
        const long n = std::strtol(p, &end, 10);
        // No digits were found, which is also how the end of the text stops the loop.
        if (end == p) break;
        numbers[count++] = CutToField<int>(n);
        p = end;
        if (count % 2 == 1) {
            if (*p != ';') break;
            ++p;
        }
    }
    return count;
}

void ReadOrderedSubsets(Values& v, RecInfo& info) {
    // These stay when the log has no scheme or one without a complete first pair.
    info.iterations = 20;
    info.subsets = 1;
    uint32_t count = v.Text(kRecon, "OS iteration scheme (NrIter;NrSubset)", "");
    // The second key is tried only when the first is empty; either way the buffer ends up holding
    // the text that is scanned below.
    if (count == 0) count = v.Text(kRecon, "OSEM iteration scheme (NrIter;NrSubset)", "");
    if (count > 0) {
        int n[8];
        const int read = ScanIterationScheme(v.text(), n);
        if (read >= 2) {
            info.iterations = CutToField<uint16_t>(n[0]);
            info.subsets = CutToField<uint16_t>(n[1]);
        }
        // Stage 0 needs four numbers and takes entries 2 and 3; stage 2 needs all eight and takes
        // 6 and 7. An incomplete pair is ignored and its fields stay 0.
        for (int stage = 0; stage < 3; ++stage)
            if (read >= 4 + 2 * stage) {
                info.laterIterations[stage] = CutToField<uint8_t>(n[2 + 2 * stage]);
                info.laterSubsets[stage] = CutToField<uint8_t>(n[3 + 2 * stage]);
            }
    }
    info.gaussianSmoothingBetweenIterations =
        CutToField<uint8_t>(v.Int(kRecon, "Gaussian smoothing between iterations", 1));
    if (info.gaussianSmoothingBetweenIterations != 0) {
        float sigma = v.Float(kRecon, "Sigma of Gaussian smoothing kernel", 0.25f);
        if (sigma < 0) sigma = 0.25f;
        // Stored as hundredths plus 1, which WriteRecord undoes with (code - 1) * 0.01: code 26
        // stands for 0.25. Without smoothing the code stays 0.
        info.gaussianSigmaCode = CutToField<uint16_t>(sigma * 100 + 1 + 0.5f);
    }
    // Bit 1 marks attenuation correction and bit 2 primary intensity correction.
    info.correctionFlags = 0;
    if (v.Text(kRecon, "Attenuation correction", "") > 0 && EqualsNoCase(v.text(), "on")) {
        info.correctionFlags |= 1;
        info.attenuationCorrectionLevel =
            CutToField<uint8_t>(v.Int(kRecon, "Attenuation correction level", 100));
    }
    if (v.Text(kRecon, "Primary X-ray intensity correction", "") > 0 &&
        EqualsNoCase(v.text(), "On"))
        info.correctionFlags |= 2;
}

void ReadArt(Values& v, RecInfo& info) {
    // Uses the same iteration field as the other algorithm families; the algorithm code tells
    // which keys it came from.
    info.iterations = CutToField<uint16_t>(v.Int(kRecon, "Number of iteration", 0));
    info.artBeta = v.Float(kRecon, "ART relaxation parameter Beta", 1.0f);
    info.artBetaReduction = v.Float(kRecon, "ART relaxation parameter Beta reduction", 0.995f);
    info.orderedViews = CutToField<uint8_t>(v.Int(kRecon, "Use views in an ordered fashion", 0));
    info.asdTvAlpha = v.Float(kRecon, "ASD-TV relaxation parameter Alpha", 0.0f);
    info.asdTvAlphaReduction = v.Float(kRecon, "ASD-TV relaxation parameter Alpha reduction", 0.0f);
    info.dataToleranceSigma = v.Float(kRecon, "ART-ASD-TV data tolerance Sigma", 0.0f);
    info.balancingRmax = v.Float(kRecon, "ART-ASD-TV balancing Rmax", 0.0f);
    info.maxAsdIterations = v.Int(kRecon, "Max ASD IterNr", 30);
}

void ReadDart(Values& v, RecInfo& info) {
    info.iterations = CutToField<uint16_t>(v.Int(kRecon, "Number of iteration", 0));
    info.artBeta = v.Float(kRecon, "ART relaxation parameter Beta", 1.0f);
    info.orderedViews = CutToField<uint8_t>(v.Int(kRecon, "Use views in an ordered fashion", 0));
    info.dartInitialIterations = v.Int(kRecon, "Number of initial iteration", 0);
    info.dartInternalIterations = v.Int(kRecon, "Number of internal iteration", 0);
    info.dartRandomPixelPercentage = v.Int(kRecon, "Percentage of random NB2B pixels", 0);
    info.dartGreyLevelCount = v.Int(kRecon, "Number of DART grey levels", 0);
    // Up to 16 numbers separated by spaces. The count above is read from its own key, so it need
    // not equal the number of levels found here; entries without a number stay 0.
    if (v.Text(kRecon, "DART grey levels", "") > 0) {
        const char* p = v.text();
        for (int i = 0; i < 16; ++i) {
            char* end;
            const double level = StrToDoubleC(p, &end);
            // The conversion consumed nothing: the list has ended, or what follows is not a
            // number.
            if (end == p) break;
            info.dartGreyLevels[i] = static_cast<float>(level);
            p = end;
        }
    }
}

// Expects a zeroed record, as several fields are set only when their key says so. The order
// matters: the result type is settled first because the conversion window and the HU values depend
// on it, and values of section `latest` come after the ones they replace.
void ReadRecord(Values& v, RecInfo& info, int latest, bool kesTrix) {
    v.Text(kRecon, "Program Version", "");
    SafeStrCopy(info.programVersion, sizeof info.programVersion, v.text());
    v.Text(kRecon, "Use 180+", "");
    if (ContainsLower(v.text(), "on") || ContainsLower(v.text(), "1") ||
        ContainsLower(v.text(), "yes"))
        info.use180Plus = 1;
    info.startingView180 =
        CutToField<uint8_t>(v.Int(kRecon, "Starting view of 180+ reconstruction", 0));
    info.firstSection = CutToField<uint16_t>(v.Int(kRecon, "First Section", 0));
    info.lastSection = CutToField<uint16_t>(v.Int(kRecon, "Last Section", 0));
    info.sectionStep = CutToField<uint16_t>(v.Int(kRecon, "Section to Section Step", 1));

    v.Text(kRecon, "Result File Type", "BMP");
    // The first test keeps "kes_trix" logs to codes 1 to 6 and others to 7 to 12, so a missing
    // type, read as "BMP", becomes 6 for the former and 7 for the latter. An unknown type leaves
    // the code at 0.
    for (const ResultType& t : kResultTypes)
        if ((t.code <= 6) == kesTrix && EqualsNoCase(v.text(), t.lower)) {
            info.resultFileType = t.code;
            info.valueInversion = t.inversion;
            break;
        }

    info.smoothing = CutToField<uint8_t>(v.Int(kRecon, "Smoothing", 0));
    if (info.smoothing != 0 && v.Text(kRecon, "Smoothing kernel", "") > 1) {
        // Expects a number before the bracket, as WriteRecord puts it: "2 (Gaussian)" gives kernel
        // 2. A text that starts with " (" is ignored.
        const char* open = std::strstr(v.text(), " (");
        if (open && open != v.text()) info.smoothingKernel = CutToField<uint8_t>(AtoI(v.text()));
    }
    info.ringArtifactCorrection = CutToField<uint8_t>(v.Int(kRecon, "Ring Artifact Correction", 0));
    info.defectPixelMaskThreshold =
        CutToField<uint8_t>(v.Int(kRecon, "Threshold for defect pixel mask (%)", 0));

    // A log without this key counts as aligned. The record holds the opposite flag, so 0 there
    // means applied.
    const int applied = v.Int(kRecon, "Postalignment Applied", 1);
    info.postAlignmentNotApplied = applied == 0;
    if (applied != 0) {
        info.postAlignment = v.Float(kRecon, "Postalignment", 0.0f);
        info.postAlignmentGlobal = 0;
        // With more than one connected part the global value wins over the plain one; otherwise
        // the value of sub-scan 0 does. The default of 10000 marks a missing key, hence the tests
        // against 9999.9.
        if (v.Int(kRecon, "Connected Reconstruction (parts)", 0) > 1) {
            const float global = v.Float(kRecon, "Postalignment Global", 10000.0f);
            if (global < 9999.9f) {
                info.postAlignment = global;
                info.postAlignmentGlobal = 1;
            }
        } else {
            const float subScan = v.Float(kRecon, "Sub-scan post alignment [0]", 10000.0f);
            if (subScan < 9999.9f) info.postAlignment = subScan;
        }
    }
    v.Text(kRecon, "Object Bigger than FOV", "OFF");
    // An exact comparison: unlike the looser test for "Use 180+", only "ON" counts.
    info.objectBiggerThanFov = std::strcmp(v.text(), "ON") == 0;
    v.Text(kRecon, "Reconstruction from ROI", "OFF");
    // Gives 2 for "ON_ROUND", 1 for "ON" and 0 for anything else.
    info.roiMode = std::strcmp(v.text(), "ON_ROUND") == 0 ? 2 : std::strcmp(v.text(), "ON") == 0;
    if (info.roiMode != 0) {
        const int left = v.Int(kRecon, "ROI Left (pixels)", 0);
        const int top = v.Int(kRecon, "ROI Top (pixels)", 0);
        const int right = v.Int(kRecon, "ROI Right (pixels)", 0);
        const int bottom = v.Int(kRecon, "ROI Bottom (pixels)", 0);
        info.roiReferenceLength = CutToField<uint16_t>(v.Int(kRecon, "ROI reference length", 0));
        info.roiLeft = CutToField<uint16_t>(left);
        info.roiTop = CutToField<uint16_t>(top);
        // Subtracted as doubles, since the difference of two extreme ints would overflow. Left 100
        // and right 612 give a width of 512, and WriteRecord forms the right edge again as 100 +
        // 512.
        info.roiWidth = CutToField<uint16_t>(std::abs(double(right) - left));
        info.roiHeight = CutToField<uint16_t>(std::abs(double(bottom) - top));
    }
    info.undersamplingFactor = CutToField<uint8_t>(v.Int(kRecon, "Undersampling factor", 1));
    // A factor of 2 or more implies a reduced size. Otherwise the factor is set to 1 and the
    // separate size compression key decides.
    if (info.undersamplingFactor >= 2) {
        info.sizeReduced = 1;
    } else {
        info.undersamplingFactor = 1;
        v.Text(kRecon, "Size Compression to 1Kx1K", "OFF");
        info.sizeReduced = std::strcmp(v.text(), "ON") == 0;
    }
    v.Text(kRecon, "Draw Scales", "OFF");
    info.drawScales = std::strcmp(v.text(), "ON") == 0;
    info.beamHardening = CutToField<uint8_t>(v.Int(kRecon, "Beam Hardening Correction (%)", 0));
    info.csStaticRotation = v.Float(kRecon, "CS Static Rotation (deg)", 0.0f);
    info.csStaticRotationTotal = v.Float(kRecon, "CS Static Rotation Total(deg)", 0.0f);

    info.conversionMinimum = ReadMinimum(v, kRecon);
    info.conversionMaximum = v.Float(kRecon, "Maximum for CS to Image Conversion", 0.0f);
    info.noMinMaxScalingFactor = CutToField<uint8_t>(v.Int(kRecon, "No MinMax Scaling Factor", 0));
    const uint8_t type = info.resultFileType;
    // Type 3 has a fixed window, whatever the log says. Types 4 and 6 to 11 keep the logged one,
    // and the rest get an empty window of 0 to 0.
    if (type == 3) {
        info.conversionMinimum = 0.0f;
        info.conversionMaximum = 65.535f;
    } else if (!(type == 4 || (type >= 6 && type <= 11))) {
        info.conversionMinimum = info.conversionMaximum = 0.0f;
    }
    // Without a conversion this names section 0, which is harmless because each use of `last` sits
    // behind latest > 0.
    const std::string section = ConversionSection(latest);
    const char* const last = section.c_str();
    // The conversion may replace a window but not create one: types whose window was emptied above
    // stay without it.
    if (latest > 0 && info.conversionMaximum - info.conversionMinimum > 0.001f &&
        v.Int(last, "Image scale modified", 0) == 1) {
        info.valueInversion = CutToField<int8_t>(v.Int(last, "Image value inversion", 0));
        // Inversion 0 in a conversion section means that its result has no grey scale window.
        if (info.valueInversion == 0) {
            info.conversionMinimum = info.conversionMaximum = 0.0f;
        } else {
            info.conversionMinimum = ReadMinimum(v, last);
            info.conversionMaximum = v.Float(last, "Maximum for CS to Image Conversion", 0.0f);
            info.noMinMaxScalingFactor =
                CutToField<uint8_t>(v.Int(last, "No MinMax Scaling Factor", 0));
        }
    }
    v.Text(kRecon, "HU Calibration", "OFF");
    if (std::strcmp(v.text(), "ON") == 0) {
        // Types 4 and 6 take slope and intercept from the log, type 5 has fixed ones, and types 7
        // to 11 use the scale as slope with -1000 as intercept. Where nothing applies the slope
        // stays 0, which WriteRecord reports as calibration off.
        if (type == 4 || type == 6) {
            info.huSlope = v.Float(kRecon, "HU Rescale Slope", 0.0f);
            info.huIntercept = v.Float(kRecon, "HU Rescale Intercept", 0.0f);
        } else if (type == 5) {
            info.huSlope = 1.0f;
            info.huIntercept = -1000.0f;
        } else if (type >= 7 && type <= 11) {
            const float scale = v.Float(kRecon, "HU Calibration scale", 0.0f);
            if (scale > 0.1f) {
                info.huSlope = scale;
                info.huIntercept = -1000.0f;
            }
        }
    }
    info.convertedBy[0] = info.conversionTime[0] = info.conversionDescription[0] = '\0';
    if (latest > 0) {
        v.Text(last, "Converted by", "Unknown");
        SafeStrCopy(info.convertedBy, sizeof info.convertedBy, v.text());
        v.Text(last, "Conversion time", "Unknown");
        SafeStrCopy(info.conversionTime, sizeof info.conversionTime, v.text());
        v.Text(last, "Conversion description", "Unknown");
        SafeStrCopy(info.conversionDescription, sizeof info.conversionDescription, v.text());
        // Comes after the values of the main section, so that a calibration changed by the newest
        // conversion wins.
        if (v.Int(last, "HU calibration modified", 0) == 1) {
            info.huSlope = v.Float(last, "HU Rescale Slope", 0.0f);
            info.huIntercept = v.Float(last, "HU Rescale Intercept", 0.0f);
        }
    }
    v.Text(kRecon, "Time and Date", "Unknown");
    SafeStrCopy(info.timeAndDate, sizeof info.timeAndDate, v.text());
    info.filterCutoff =
        CutToField<uint8_t>(v.Int(kRecon, "Filter cutoff relative to Nyquisit frequency", 1000));
    // The default of 1000 stays above 100 even after the cut to 8 bits, so a missing first key
    // leads to the second spelling. If that is missing too, or too large, the result is 100.
    if (info.filterCutoff > 100) {
        info.filterCutoff =
            CutToField<uint8_t>(v.Int(kRecon, "Filter cutoff relative to Nyquist frequency", 1000));
        if (info.filterCutoff > 100) info.filterCutoff = 100;
    }
    info.filterType = CutToField<uint8_t>(v.Int(kRecon, "Filter type", 0));

    v.Text(kRecon, "Reconstruction algorithm", "FDK");
    // Keeps the exact name for AlgorithmToWrite, because "MLTR" and "ISRA" both become code 1
    // below.
    SafeStrCopy(info.algorithmText, sizeof info.algorithmText, v.text());
    info.algorithm = AlgorithmCode(v.text());
    if (info.algorithm == 1)
        ReadOrderedSubsets(v, info);
    else if (IsArt(info.algorithm))
        ReadArt(v, info);
    else if (IsDart(info.algorithm))
        ReadDart(v, info);
}

// Lets a caller record the code and return 0 in one statement; the error pointer may be null.
int Fail(int* error, int code) {
    if (error) *error = code;
    return 0;
}

// The name to write for the record's algorithm: the text it was read from while that still
// names the same code, else the code's own name.
std::string AlgorithmToWrite(const RecInfo& info) {
    const std::string read = CopyKey255(info.algorithmText);
    // "ISRA" read as code 1 is written as "ISRA" again. If the caller has since set the code to
    // 12, the old text no longer fits and "SART" is written.
    if (!read.empty() && AlgorithmCode(read.c_str()) == info.algorithm) return read;
    return AlgorithmNameOf(info.algorithm);
}

// Writes key by key, so a failure part way leaves the earlier keys in the log. The result is that
// of the ROI line alone; the other writes are not checked.
int WriteRecord(const char* path, const RecInfo& info, int* error, int leaveOutProcessing) {
    const char* r = kRecon;
    const auto text = [&](const char* key, const std::string& value) {
        return WriteIniString(path, r, key, value.c_str());
    };
    const auto onOff = [&](const char* key, bool on) { return text(key, on ? "ON" : "OFF"); };
    const std::string algorithm = AlgorithmToWrite(info);
    text("Reconstruction algorithm", algorithm);
    // A conversion is recorded only with both a description and a time.
    if (info.conversionDescription[0] && info.conversionTime[0]) {
        if (info.convertedBy[0]) text("Converted by", CopyKey255(info.convertedBy));
        text("Conversion time", CopyKey255(info.conversionTime));
        if (info.configFile[0]) text("Original configuration file", CopyKey255(info.configFile));
        text("Conversion description", CopyKey255(info.conversionDescription));
    }
    if (info.program[0]) text("Reconstruction Program", CopyKey255(info.program));
    if (info.programVersion[0]) text("Program Version", CopyKey255(info.programVersion));
    if (info.timeAndDate[0]) text("Time and Date", CopyKey255(info.timeAndDate));
    // A last section of 0 means that no range is known, and none is written.
    if (info.lastSection != 0) {
        WriteIniInt(path, r, "First Section", info.firstSection);
        WriteIniInt(path, r, "Last Section", info.lastSection);
        WriteIniInt(path, r, "Section to Section Step", info.sectionStep);
        // Guards the division. Sections 10 to 20 in steps of 5 count as (20 - 10) / 5 + 1 = 3.
        if (info.sectionStep >= 1)
            WriteIniInt(path, r, "Sections Count",
                        (info.lastSection - info.firstSection) / info.sectionStep + 1);
    }
    // Code 0, an unrecognised type, matches no entry, so no line is written for it.
    for (const ResultType& t : kResultTypes)
        if (t.code == info.resultFileType) {
            text("Result File Type", t.written);
            break;
        }
    const char* roi = info.roiMode == 2 ? "ON_ROUND" : info.roiMode == 1 ? "ON" : "OFF";
    const int result = text("Reconstruction from ROI", roi);
    if (!result) return Fail(error, kErrorOther);
    if (info.roiWidth) WriteIniInt(path, r, "Result Image Width (pixels)", info.roiWidth);
    if (info.roiHeight) WriteIniInt(path, r, "Result Image Height (pixels)", info.roiHeight);
    // The record holds origin and size while the log holds edges, which ReadRecord turns back into
    // a size.
    if (info.roiMode != 0) {
        WriteIniInt(path, r, "ROI Top (pixels)", info.roiTop);
        WriteIniInt(path, r, "ROI Bottom (pixels)", info.roiTop + info.roiHeight);
        WriteIniInt(path, r, "ROI Left (pixels)", info.roiLeft);
        WriteIniInt(path, r, "ROI Right (pixels)", info.roiLeft + info.roiWidth);
        WriteIniInt(path, r, "ROI reference length", info.roiReferenceLength);
    }
    onOff("Use 180+", info.use180Plus);
    if (info.use180Plus)
        WriteIniInt(path, r, "Starting view of 180+ reconstruction", info.startingView180);

    const uint8_t code = info.algorithm;
    if (IsOrderedSubsets(code)) {
        // Builds the form ScanIterationScheme reads, such as " 20;4 10;2". Stages with a zero in
        // either number are left out.
        std::string scheme = FormatC(" %d;%d", info.iterations, info.subsets);
        for (int stage = 0; stage < 3; ++stage)
            if (info.laterIterations[stage] && info.laterSubsets[stage])
                scheme += FormatC(" %d;%d", info.laterIterations[stage], info.laterSubsets[stage]);
        text("OS iteration scheme (NrIter;NrSubset)", scheme);
        WriteIniInt(path, r, "Gaussian smoothing between iterations",
                    info.gaussianSmoothingBetweenIterations);
        // Undoes the hundredths-plus-1 code of ReadOrderedSubsets.
        if (info.gaussianSmoothingBetweenIterations >= 1 &&
            info.gaussianSmoothingBetweenIterations <= 99)
            WriteIniFloat(path, r, "Sigma of Gaussian smoothing kernel",
                          (info.gaussianSigmaCode - 1) * 0.01f, 6);
        if (info.correctionFlags & 1) {
            text("Attenuation correction", "On");
            WriteIniInt(path, r, "Attenuation correction level", info.attenuationCorrectionLevel);
        } else if (info.correctionFlags & 2) {
            text("Primary X-ray intensity correction", "On");
        }
    } else if (IsArt(code)) {
        WriteIniInt(path, r, "Number of iteration", info.iterations);
        WriteIniFloat(path, r, "ART relaxation parameter Beta", info.artBeta, 6);
        WriteIniFloat(path, r, "ART relaxation parameter Beta reduction", info.artBetaReduction, 6);
        WriteIniInt(path, r, "Use views in an ordered fashion", info.orderedViews);
        // A beta above 0.0001 brings in the five extra keys below. It also picks the name,
        // replacing the one written at the top, when that came from the code and not from the
        // record's text.
        const bool tv = info.artBeta > 0.0001f;
        // A name that was read stays; only a record made without one is named by its beta.
        if (algorithm != CopyKey255(info.algorithmText))
            text("Reconstruction algorithm", tv ? "ART-TV" : code == 22 ? "SIRT" : "ART");
        if (tv) {
            WriteIniFloat(path, r, "ASD-TV relaxation parameter Alpha", info.asdTvAlpha, 6);
            WriteIniFloat(path, r, "ASD-TV relaxation parameter Alpha reduction",
                          info.asdTvAlphaReduction, 6);
            WriteIniFloat(path, r, "ART-ASD-TV data tolerance Sigma", info.dataToleranceSigma, 6);
            WriteIniFloat(path, r, "ART-ASD-TV balancing Rmax", info.balancingRmax, 6);
            WriteIniInt(path, r, "Max ASD IterNr", info.maxAsdIterations);
        }
    } else if (IsDart(code)) {
        WriteIniInt(path, r, "Number of iteration", info.iterations);
        WriteIniFloat(path, r, "ART relaxation parameter Beta", info.artBeta, 6);
        WriteIniInt(path, r, "Use views in an ordered fashion", info.orderedViews);
        WriteIniInt(path, r, "Number of initial iteration", info.dartInitialIterations);
        WriteIniInt(path, r, "Number of internal iteration", info.dartInternalIterations);
        WriteIniInt(path, r, "Percentage of random NB2B pixels", info.dartRandomPixelPercentage);
        WriteIniInt(path, r, "Number of DART grey levels", info.dartGreyLevelCount);
        std::string levels;
        // Bounded by the array as well as by the count, which comes from the log and may exceed
        // 16.
        for (int i = 0; i < info.dartGreyLevelCount && i < 16; ++i)
            levels += FormatC("%.6f ", info.dartGreyLevels[i]);
        text("DART grey levels", levels);
    }
    if (code == 0) {
        WriteIniInt(path, r, "Smoothing", info.smoothing);
        if (info.smoothing != 0) {
            // Indexed by the kernel number; from 3 upwards the number is written without a name.
            // The bracket after the number is what ReadRecord looks for.
            static constexpr const char* kKernels[] = {"(Asymmetrical boxcar)",
                                                       "(Symmetrical boxcar)", "(Gaussian)"};
            text("Smoothing kernel",
                 FormatC("%d ", info.smoothingKernel) +
                     (info.smoothingKernel < 3 ? kKernels[info.smoothingKernel] : ""));
        }
    }
    // Corrections and calibration are left out on request; the static rotation and the conversion
    // window below are written either way.
    if (!leaveOutProcessing) {
        WriteIniInt(path, r, "Ring Artifact Correction", info.ringArtifactCorrection);
        onOff("Draw Scales", info.drawScales);
        WriteIniInt(path, r, "Postalignment Applied", info.postAlignmentNotApplied == 0 ? 1 : 0);
        if (info.postAlignmentNotApplied == 0)
            text("Postalignment", FormatC("%4.2f", info.postAlignment));
        onOff("Object Bigger than FOV", info.objectBiggerThanFov);
        WriteIniInt(path, r, "Undersampling factor",
                    info.sizeReduced ? info.undersamplingFactor : 1);
        if (code == 0) WriteIniInt(path, r, "Beam Hardening Correction (%)", info.beamHardening);
        // The slope doubles as the marker for calibration: within 0.001 of zero there is none, and
        // the intercept is not considered.
        const bool hu = info.huSlope > 0.001f || info.huSlope < -0.001f;
        onOff("HU Calibration", hu);
        if (hu) {
            WriteIniFloat(path, r, "HU Rescale Intercept", info.huIntercept, 6);
            WriteIniFloat(path, r, "HU Rescale Slope", info.huSlope, 6);
        }
    }
    text("CS Static Rotation (deg)", FormatC("%3.2f", info.csStaticRotation));
    // The same threshold as in ReadRecord: a window this narrow counts as empty and leaves no
    // keys.
    if (info.conversionMaximum - info.conversionMinimum > 0.001f) {
        text("Minimum for CS to Image Conversion", FormatC("%2.6f", info.conversionMinimum));
        text("Maximum for CS to Image Conversion", FormatC("%2.6f", info.conversionMaximum));
    }
    return result;
}

}  // namespace

// Returns 1 when a reconstruction was found. A return of 0 with the error also 0 means that the
// log could be opened but holds no reconstruction, which callers can tell from a failure.
int ReadReconInfo(const char* path, RecInfo& info, int* error) {
    if (error) *error = 0;
    // ReadRecord relies on this: whatever it does not set must be 0.
    std::memset(&info, 0, sizeof info);
    try {
        if (const int cause = TryOpenFile(path, false)) return Fail(error, cause);
        SafeStrCopy(info.configFile, sizeof info.configFile, FileNamePart(path));
        Values v(path);
        const int latest = NextConversion(v) - 1;
        // A program name shorter than 4 characters is taken as no reconstruction. By then the
        // record already holds the file name.
        if (v.Text(kRecon, "Reconstruction Program", "") < 4) return 0;
        SafeStrCopy(info.program, sizeof info.program, v.text());
        ReadRecord(v, info, latest, EqualsNoCase(info.program, "kes_trix"));
        return 1;
    } catch (const std::bad_alloc&) {
        // Exceptions end here and become codes, so callers only have to look at the result and the
        // error.
        return Fail(error, kErrorMemory);
    } catch (...) {
        return Fail(error, kErrorOther);
    }
}

int WriteReconInfo(const char* path, const RecInfo& info, int* error, int removeSection,
                   int leaveOutProcessing) {
    if (error) *error = 0;
    try {
        if (const int cause = TryOpenFile(path, true)) return Fail(error, cause);
        // Removes keys of an earlier record that this one would not write again. It runs after the
        // test above, so a file that cannot be opened is reported before anything is deleted.
        if (removeSection) DeleteIniSection(path, kRecon);
        return WriteRecord(path, info, error, leaveOutProcessing);
    } catch (const std::bad_alloc&) {
        return Fail(error, kErrorMemory);
    } catch (...) {
        return Fail(error, kErrorOther);
    }
}

// Compares the converted record with its source and stores new scale or calibration values only if
// they differ; ReadRecord applies them over those of the main section.
int WriteConversionInfo(const char* path, const RecInfo& source, const RecInfo& converted,
                        int* error) {
    if (error) *error = 0;
    try {
        if (const int cause = TryOpenFile(path, true)) return Fail(error, cause);
        Values v(path);
        const int n = NextConversion(v);
        // Leftover sections behind the free number would otherwise join the sequence once this one
        // is filled, and NextConversion would take an old one as the newest.
        for (int k = n; k < n + 3; ++k) DeleteIniSection(path, ConversionSection(k).c_str());
        const std::string name = ConversionSection(n);
        const char* s = name.c_str();
        if (!converted.conversionDescription[0] || !converted.conversionTime[0])
            return Fail(error, kErrorOther);
        const auto text = [&](const char* key, const std::string& value) {
            return WriteIniString(path, s, key, value.c_str());
        };
        if (converted.convertedBy[0]) text("Converted by", CopyKey255(converted.convertedBy));
        text("Conversion time", CopyKey255(converted.conversionTime));
        if (converted.configFile[0])
            text("Original configuration file", CopyKey255(converted.configFile));
        // The description is what makes NextConversion count the section as used, so its write
        // decides the result.
        const int result =
            text("Conversion description", CopyKey255(converted.conversionDescription));
        if (!result) return Fail(error, kErrorOther);
        // Exact comparisons: the slightest change of window or inversion counts as a modified
        // scale.
        if (converted.conversionMinimum != source.conversionMinimum ||
            converted.conversionMaximum != source.conversionMaximum ||
            converted.valueInversion != source.valueInversion) {
            WriteIniInt(path, s, "Image scale modified", 1);
            WriteIniInt(path, s, "Image value inversion", converted.valueInversion);
            // Inversion 0 goes without a window, matching ReadRecord, which empties the window in
            // that case.
            if (converted.valueInversion == 1 || converted.valueInversion == -1) {
                text("Minimum for CS to Image Conversion",
                     FormatC("%2.6f", converted.conversionMinimum));
                text("Maximum for CS to Image Conversion",
                     FormatC("%2.6f", converted.conversionMaximum));
            }
        } else {
            // The flag is written even when nothing changed; ReadRecord overrides the main values
            // only where it finds 1.
            WriteIniInt(path, s, "Image scale modified", 0);
        }
        // Slope and intercept are stored together even if just one of them changed, since
        // ReadRecord replaces both.
        if (converted.huIntercept != source.huIntercept || converted.huSlope != source.huSlope) {
            WriteIniInt(path, s, "HU calibration modified", 1);
            WriteIniFloat(path, s, "HU Rescale Intercept", converted.huIntercept, 6);
            WriteIniFloat(path, s, "HU Rescale Slope", converted.huSlope, 6);
        } else {
            WriteIniInt(path, s, "HU calibration modified", 0);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return Fail(error, kErrorMemory);
    } catch (...) {
        return Fail(error, kErrorOther);
    }
}
