/*
 * Builds the text pairs shown for an open dataset from the document state and from the acquisition
 * and reconstruction records. Small helpers turn one stored value or code into text, and the row
 * builders decide which pairs appear and in what order. Nothing is kept between calls. The
 * acquisition rows go onto a list the caller owns and can stop early, while the other two builders
 * return a fresh list. Fixed-size record fields pass through a bounded copy, and codes outside the
 * known ranges become a word such as "Unknown".
 */
#include "document/engine/dataset_info_rows.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/c_locale.h"

namespace {

// A fixed-size text field of a record, which need not end in a zero.
template <size_t N>
std::string Field(const char (&field)[N]) {
    // The search for the end stops at N, so a field filled to its last byte gives N characters and
    // nothing behind it is read.
    return std::string(field, strnlen(field, N));
}

// Codes outside 1 to 7 fall to the default, so the row that shows this always has a text.
const char* ViewModeText(int32_t mode) {
    switch (mode) {
    case 1:
        return "2D";
    case 2:
        return "3D";
    case 3:
        return "3D VOI";
    case 4:
        return "2D REG";
    case 5:
        return "3D REG";
    case 6:
        return "2D FUSION";
    case 7:
        return "3D FUSION";
    default:
        return "Unknown";
    }
}

// Compares the volume's slices with the number held in storage. With 300 of 512 the text is
// "Incomplete(300 of 512). "; the trailing space matters because the resampling text is joined
// straight onto it.
std::string LoadState(const DocumentState& doc) {
    int32_t stored = doc.memMgr.pageCount;
    // A page count of 0 means the page store gives no number, so the in-memory volume is asked,
    // and counts only when its row table exists.
    if (stored == 0) stored = doc.pImg3D && doc.pImg3D->rows ? doc.pImg3D->slices : 0;
    // With nothing stored there is no total to compare against, so the state is left out and the
    // row shows the resampling text alone.
    if (stored <= 0) return {};
    return doc.nVolSlices == stored ? "Complete. "
                                    : FormatC("Incomplete(%d of %d). ", doc.nVolSlices, stored);
}

// Sizes are printed as images x width x height, before and after. The divisions drop the
// remainder: 1001 images at factor 2 are shown as 500.
std::string ResamplingText(const DocumentState& doc) {
    // One factor above 1 is enough to get here, and all three then serve as divisors, so the other
    // two must not be 0.
    if (doc.iResizeX > 1 || doc.iResizeY > 1 || doc.iResizeZ > 1)
        return FormatC("Resampled %dx%dx%d->%dx%dx%d. ", doc.nSeqImages, doc.nImageWidth,
                       doc.nImageHeight, doc.nSeqImages / doc.iResizeZ,
                       doc.nImageWidth / doc.iResizeX, doc.nImageHeight / doc.iResizeY);
    return "At original resolution. ";
}

// The kind's "Dataset type" text and its sequence row: 0 none, 1 short form, 2 long form, 3 long
// form when more than one file was found; `capital` for "Dataset File sequence".
struct KindRow {
    std::string type;
    int sequence = 0;
    bool capital = false;
};

// Maps the dataset type code to its text and to the rule for its sequence row, which
// CurrentDatasetRows applies. A new type needs a case here, or it is shown as "Unknown" without a
// sequence row.
KindRow KindOf(const DocumentState& doc) {
    switch (static_cast<int>(doc.dsInfo.iType)) {
    case 5:
        return {"Single Image", 0, false};
    case 10:
    case 15:
        return {"Shadow images", 1, false};
    case 12:
        return {"Shadow images(part of an oversize scan)", 1, false};
    case 13:
        return {"Shadow images(listmode)", 1, false};
    case 16:
        return {"Shadow images(gated)", 1, false};
    case 17:
        return {"Shadow images (no configuration)", 1, false};
    case 18:
        return {"Shadow images (incomplete)", 1, false};
    case 20:
        return {"Cross-section images", 1, true};
    case 21:
        // The type code is the same with and without time bins; the bin count decides the wording.
        return {
            doc.nBins < 2 ? "Cross-section images" : "Cross-section images with multiple time bins",
            1, true};
    case 22:
        return {"Cross-section images(possibly corrupted)", 2, false};
    case 23:
        return {"Cross-section images(no record)", 1, true};
    case 24:
        return {"Cross-section images(possibly corrupted, no record)", 2, false};
    case 40: {
        static const char* const kChannel[] = {"(Red", "(Green", "(Blue", "(Lumi", "(Luma"};
        const int c = doc.wRgbToGrayCur;
        // The channel number counts from 1, so 3 picks entry 2. A value outside 1 to 5 adds no
        // channel name instead of reading past the table.
        return {std::string("Color image displayed in gray ") +
                    (c >= 1 && c <= 5 ? kChannel[c - 1] : ""),
                3, false};
    }
    case 41:
        return {"Color image (RGB value)", 3, false};
    default:
        return {"Unknown", 0, false};
    }
}

// The last number is derived, not stored: first 10, step 2 and 5 files give 10 + 2 * 4 = 18, shown
// as [10---18].
std::string ShortSequence(const DatasetInfo& ds) {
    return FormatC("[%d---%d], step: %d", ds.iFirstSeq,
                   ds.iFirstSeq + ds.iSeqStep * (ds.iTotalSeq - 1), ds.iSeqStep);
}

// Adds the number of files used and the number found to the short form's range, for kinds where
// the two may differ.
std::string LongSequence(const DatasetInfo& ds) {
    return FormatC("%d files of %d: [%d---%d], step: %d", ds.iTotalSeq, ds.iFilesFound,
                   ds.iFirstSeq, ds.iFirstSeq + ds.iSeqStep * (ds.iTotalSeq - 1), ds.iSeqStep);
}

// The value arrives already formatted even when it is not shown, so the formatting at the call
// must be valid for unset numbers too.
std::string OrNotFound(bool found, const std::string& value) { return found ? value : "Not found"; }

}  // namespace

// Reads the document without changing it. The order of the calls below is the order on screen.
std::vector<InfoRow> CurrentDatasetRows(const DocumentState& doc) {
    std::vector<InfoRow> rows;
    rows.emplace_back("Current viewing mode", ViewModeText(doc.iViewMode));
    if (doc.bVolumeLoaded && doc.nBins < 2)
        rows.emplace_back("Data loaded for 3D", LoadState(doc) + ResamplingText(doc));
    // Takes the bin counts the 3D row above excludes, so a loaded volume gets either the 3D row or
    // the 4D rows, never both.
    if (doc.bVolumeLoaded && doc.nBins >= 2) {
        std::string value = FormatC("%d of %d time bins available. ", doc.nBins, doc.nImageBins);
        if (doc.nBins < doc.nImageBins) {
            value += ": ";
            // The loop runs over the bins of the dataset, not over the loaded ones, and stops at
            // 512 entries whatever count the document holds.
            for (int i = 0; i < doc.nImageBins && i < 512; ++i)
                value += FormatC(" %d", doc.binPartNumber[i]);
        }
        value += ". ";
        rows.emplace_back("Data loaded for 4D", value);
        rows.emplace_back("Loading option (time bin)", ResamplingText(doc));
    }
    // Without a loaded volume the bin count would not appear above, so the 2D view gets a row of
    // its own when the dataset has more than one.
    if (!doc.bVolumeLoaded && doc.iViewMode == kView2D && doc.nImageBins > 1)
        rows.emplace_back("Number of bins/frames", FormatC("%d ", doc.nBins));
    const KindRow kind = KindOf(doc);
    const DatasetInfo& ds = doc.dsInfo;
    rows.emplace_back("Dataset type", kind.type);
    // The two names differ only in one capital letter, and the kind chooses which is used.
    const char* sequenceName = kind.capital ? "Dataset File sequence" : "Dataset file sequence";
    if (kind.sequence == 1) rows.emplace_back(sequenceName, ShortSequence(ds));
    // Rule 3 needs more than one file found, so a single colour image gets no sequence row; rule 2
    // shows it regardless.
    if (kind.sequence == 2 || (kind.sequence == 3 && ds.iFilesFound > 1))
        rows.emplace_back(sequenceName, LongSequence(ds));
    // Appears only when files were found beyond, or short of, the series in use. With 120 found
    // and 120 in the series it would add nothing.
    if (ds.iFilesFound > 1 && ds.iFilesFound != ds.iTotalSeq)
        rows.emplace_back(
            "Total file sequence",
            FormatC("%d files found: [%d---%d]", ds.iFilesFound, ds.iFirstFound, ds.iLastFound));
    // The 2D view takes size and pixel size from the image on display; other modes take them from
    // the image header and the dataset's own pixel size.
    const bool twoD = doc.iViewMode == kView2D;
    rows.emplace_back("Image dimension",
                      twoD ? FormatC("%d x %d", doc.nCurImageWidth, doc.nCurImageHeight)
                           : FormatC("%d x %d", doc.imgHeader.biWidth, doc.imgHeader.biHeight));
    rows.emplace_back("Pixel size (original)",
                      twoD
                          ? FormatC("%.3f, %.3f micron", doc.fImagePixelSizeX, doc.fImagePixelSizeY)
                          : FormatC("%.3f, %.3f micron", doc.fPixelSizeX, doc.fPixelSizeY));
    return rows;
}

// Needs both a configuration file name and a rotation range above 1, so a record left at zero does
// not count.
bool AcquisitionRecordPresent(const AcqInfo& acq) {
    return acq.configFile[0] != 0 && acq.rotationRange > 1;
}

// Follows the same pattern as the acquisition test, with the filter cutoff as the value that must
// have been filled in.
bool ReconstructionRecordPresent(const RecInfo& rec) {
    return rec.configFile[0] != 0 && rec.filterCutoff > 1;
}

std::string StudyDateText(int year, int month, int day, int hour, int minute, int second) {
    // The ranges are tested first because mktime does not refuse a field out of range but carries
    // it over: month 13 would become January of the next year.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return {};
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so March 2015 is stored as 115 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;  // the system's daylight-saving rule decides
    const std::time_t when = std::mktime(&t);
    std::tm local{};
    // mktime reports failure as -1. The fields are then read back from the time value, so the text
    // shows the local time the system settled on.
    if (when == static_cast<std::time_t>(-1) || !localtime_r(&when, &local)) return {};
    return FormatTimeC("%b %d, %Y  %H:%M:%S", local);
}

// Optional fields add no row when empty, while the main ones always add one with a fallback text.
// A false return leaves at most the barcode row added, since the date is settled before the other
// rows.
bool AppendAcquisitionRows(const AcqInfo& acq, int32_t totalSeq, std::vector<InfoRow>& rows) {
    if (acq.barcode[0]) rows.emplace_back("Barcode", Field(acq.barcode));
    std::string when = Field(acq.acquisitionTime);
    // A year before 1991, such as the 0 of an unset record, counts as no date at all. It gives
    // "Not found" and the filling goes on, unlike a later year with impossible fields.
    if (when.empty() && acq.studyYear < 1991) when = "Not found";
    if (when.empty()) {
        // Reached only when the record has no ready-made time text, which takes precedence over
        // the separate date fields.
        when = StudyDateText(acq.studyYear, acq.studyMonth, acq.studyDay, acq.studyHour,
                             acq.studyMinute, acq.studySecond);
        if (when.empty()) return false;
    }
    rows.emplace_back("Time/Date", when);
    if (acq.scanDuration[0]) rows.emplace_back("Scan duration", Field(acq.scanDuration));
    rows.emplace_back("Scanner", acq.scannerLabel[0] ? Field(acq.scannerLabel) : "Unknown");
    if (acq.serialNumber[0]) rows.emplace_back("Instrument SN", Field(acq.serialNumber));
    if (acq.cameraType[0]) rows.emplace_back("Camera type", Field(acq.cameraType));
    if (acq.sourceType[0]) rows.emplace_back("Source type", Field(acq.sourceType));
    // The small threshold treats 0 and negative values as not recorded, and the row is left out.
    if (acq.cameraPixelSize > 0.001f)
        rows.emplace_back("Camera pixel", FormatC("%.3f um", acq.cameraPixelSize));
    if (acq.cameraXYRatio > 0.001f)
        rows.emplace_back("Camera X/Y ratio", FormatC("%.3f", acq.cameraXYRatio));
    rows.emplace_back("Camera-source distance", OrNotFound(acq.cameraToSource > 0.01f,
                                                           FormatC("%.3f mm", acq.cameraToSource)));
    rows.emplace_back("Object-source distance", OrNotFound(acq.objectToSource > 0.01f,
                                                           FormatC("%.3f mm", acq.objectToSource)));
    rows.emplace_back("Energy filter", acq.filter[0] ? Field(acq.filter) : "Not found");
    rows.emplace_back("X-ray source voltage",
                      OrNotFound(acq.sourceVoltage > 1, FormatC("%.1f kV", acq.sourceVoltage)));
    // Large currents get one decimal and small ones four, so 0.05 reads "0.0500 uA" and not "0.1
    // uA". At 0.0001 or below the value counts as missing.
    rows.emplace_back("X-ray source current",
                      acq.sourceCurrent > 10        ? FormatC("%.1f uA", acq.sourceCurrent)
                      : acq.sourceCurrent > 0.0001f ? FormatC("%.4f uA", acq.sourceCurrent)
                                                    : "Not found");
    rows.emplace_back("Optical axis",
                      OrNotFound(acq.opticalAxis != 0, FormatC("%d", acq.opticalAxis)));
    rows.emplace_back("Exposure time",
                      OrNotFound(acq.exposure > 0.01f, FormatC("%.1f ms", acq.exposure)));
    rows.emplace_back("Frame averaging",
                      acq.frameAveraging != 0 ? FormatC("%d", acq.frameAveraging) : "not found");
    // Negative values mean neither on nor off and read "Unknown"; from 1 upward the amount is
    // shown with the state.
    rows.emplace_back("Random movement", acq.randomMovement >= 1
                                             ? FormatC("ON (%d)", acq.randomMovement)
                                         : acq.randomMovement == 0 ? "OFF"
                                                                   : "Unknown");
    if (acq.listModeBinsPerAngle != 0)
        rows.emplace_back("List-mode bins per angle", FormatC("%d", acq.listModeBinsPerAngle));
    if (acq.secondCameraStartAngle != 0)
        rows.emplace_back("Starting angle of the 2nd camera",
                          FormatC("%d", acq.secondCameraStartAngle));
    // The feed may run in either direction, so both signs are tested; values within 0.1 of zero
    // count as no feed.
    const bool spiral = acq.tableFeed > 0.1f || acq.tableFeed < -0.1f;
    // A spiral scan's range comes from the file count: 1800 files at 0.4 degrees give 720, with
    // 0.5 added to round. Otherwise the recorded range is used with its fraction cut off.
    rows.emplace_back(
        "Rotation range",
        spiral ? FormatC("%d deg (Spiral scan. Table feed: %.2f Micron)",
                         static_cast<int>(totalSeq * acq.rotationStep + 0.5f), acq.tableFeed)
               : FormatC("%d deg", static_cast<int>(acq.rotationRange)));
    rows.emplace_back("Rotation step", FormatC("%.3f deg", acq.rotationStep));
    rows.emplace_back("Rotation direction", acq.rotationDirection == 1    ? "CCW"
                                            : acq.rotationDirection == -1 ? "CW"
                                                                          : "Not found");
    // The description decides for all three rows: when it is empty, a stored converter name or
    // time is not shown either.
    if (acq.conversionDescription[0]) {
        rows.emplace_back("Conversion", Field(acq.conversionDescription));
        rows.emplace_back("Converted by", acq.convertedBy[0] ? Field(acq.convertedBy) : "Unknown");
        rows.emplace_back("Conversion date",
                          acq.conversionTime[0] ? Field(acq.conversionTime) : "Unknown");
    }
    return true;
}

// Returns a complete list in every case; missing values become texts, so the caller needs no
// failure path.
std::vector<InfoRow> ReconstructionRows(const RecInfo& rec) {
    std::vector<InfoRow> rows;
    // A converter's name marks the data as converted. It adds the leading rows and changes the
    // label of the program row from "Reconstructed by" to "Originally reconstructed by".
    const bool converted = rec.convertedBy[0] != 0;
    if (converted) {
        rows.emplace_back("Last converted by:", Field(rec.convertedBy));
        if (rec.conversionTime[0]) rows.emplace_back("Conversion time:", Field(rec.conversionTime));
        if (rec.conversionDescription[0])
            rows.emplace_back("Conversion description:", Field(rec.conversionDescription));
    }
    rows.emplace_back(
        converted ? "Originally reconstructed by" : "Reconstructed by",
        (rec.program[0] ? Field(rec.program) : std::string("Unknown")) + "(" +
            (rec.programVersion[0] ? Field(rec.programVersion) : std::string("Version unknown")) +
            ")");
    rows.emplace_back("Time/Date", rec.timeAndDate[0] ? Field(rec.timeAndDate) : "Not found");
    static const char* const kFormats[] = {"Raw (Kestrix)",        "TXT (Kestrix)",
                                           "TIFF 16BIT (Kestrix)", "TIFF NORMALIZED (Kestrix)",
                                           "TIFF HU (Kestrix)",    "8-bit BMP (Kestrix)",
                                           "8-bit BMP (Zephon)",   "16-bit TIFF(Zephon)",
                                           "8-bit JPG(Zephon)",    "32-bit F4F(Zephon)"};
    // File types count from 1 and the table from 0, so type 1 reads entry 0 and type 10 the last.
    // The range test keeps other values out of the table.
    rows.emplace_back("Data format", rec.resultFileType >= 1 && rec.resultFileType <= 10
                                         ? kFormats[rec.resultFileType - 1]
                                         : "Unknown");
    rows.emplace_back("Value inversion", rec.valueInversion == -1  ? "Inverted"
                                         : rec.valueInversion == 1 ? "Not inverted"
                                                                   : "Unknown");
    // The range is shown only when the maximum lies clearly above the minimum; equal, reversed or
    // unset limits read "Unknown".
    rows.emplace_back("Dynamic range",
                      rec.conversionMaximum - rec.conversionMinimum > 1e-6f
                          ? FormatC("%.6f...%.6f", rec.conversionMinimum, rec.conversionMaximum)
                          : "Unknown");
    // The flag is inverted: when it is set, the stored alignment number was not used and is not
    // shown.
    rows.emplace_back("Post alignment", rec.postAlignmentNotApplied
                                            ? "Not applied"
                                            : FormatC("%.1f", rec.postAlignment));
    rows.emplace_back("Smoothing width", FormatC("%d", rec.smoothing));
    rows.emplace_back("Beam-hardening corr", FormatC("%d", rec.beamHardening));
    rows.emplace_back("Ring correction", FormatC("%d", rec.ringArtifactCorrection));
    rows.emplace_back("Big object", rec.objectBiggerThanFov ? "On" : "Off");
    rows.emplace_back("Image rotation", FormatC("%.1f deg", rec.csStaticRotation));
    rows.emplace_back("ROI option", rec.roiMode ? "ON" : "OFF");
    // A slope near 0 would map every value to the same number, so it stands for no conversion. The
    // absolute value lets negative slopes through.
    rows.emplace_back("HU conversion",
                      std::fabs(rec.huSlope) < 0.001f
                          ? "Not available"
                          : FormatC("HU = %.3f * Value + (%.3f)", rec.huSlope, rec.huIntercept));
    rows.emplace_back("Defect pixel mask level", rec.defectPixelMaskThreshold != 0
                                                     ? FormatC("%d", rec.defectPixelMaskThreshold)
                                                     : "Not applied");
    // The starting view has a meaning only with this option, so nothing is shown when it is off.
    if (rec.use180Plus)
        rows.emplace_back("Use 180+ deg data only",
                          FormatC("On (starting from view %d) ", rec.startingView180));
    return rows;
}
