/*
 * Works out what kind of dataset an image file belongs to, from its header, the numbering of the
 * files around it and the logs beside them. AnalyseDataset clears the outputs and builds an
 * Analysis, through whose references the steps write into the caller's info and report. Analyse
 * reads the header, counts the series unless the header settled it, and then follows either the
 * projection or the cross-section path, each with its own search for logs. SetBase has to run
 * before any of this, because the choice of reader and the log names depend on what it derives.
 */
#include "formats/dataset_recognition.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/PrivateImageBlock.h"
#include "formats/bmp_file.h"
#include "formats/dataset_stamps.h"
#include "formats/dicom/dicom_reader.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "formats/interfile_header.h"
#include "formats/jpg_png_file.h"
#include "formats/log_text.h"
#include "formats/numbered_series.h"
#include "formats/old_scan_log.h"
#include "formats/raw_stack.h"
#include "formats/recon_info.h"
#include "formats/recon_text_file.h"
#include "formats/scan_log.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"

namespace {

// The size test has to come first: for a text shorter than `end` the unsigned difference would
// wrap.
bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool EndsWithNoCase(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           EqualsNoCase(std::string_view(text).substr(text.size() - end.size()), end);
}

// Drops the last `count` characters. A text no longer than that gives an empty string.
std::string Less(const std::string& text, size_t count) {
    return text.substr(0, text.size() > count ? text.size() - count : 0);
}

// Companion files are found without regard to letter case, as datasets travel on media that
// ignore it; the name as made when none exists, so that readers report it missing.
std::string Companion(const std::string& path) {
    std::string found = FindCompanionFile(path);
    return found.empty() ? path : found;
}

// The old line-based logs, "_par.txt" first, then "_cfg.txt": the number of the one read
// (1 or 2), 0 when neither could be read.
int ReadOldLogs(const std::string& stem, AcqInfo& acq) {
    if (ReadOldScanLog(Companion(stem + "_par.txt").c_str(), acq)) return 1;
    if (ReadOldScanLog(Companion(stem + "_cfg.txt").c_str(), acq)) return 2;
    return 0;
}

// What the header of the given file said, beyond the counts of the series.
struct Header {
    BITMAPINFOHEADER bitmap{};
    PrivateImageBlock block{};
    // Filled by the TIF reader only; any value but 0 makes Analyse treat the series as
    // projections.
    uint16_t shiftState = 0;
    bool settled = false;  // the series is known without counting files
};

// State of one analysis. It holds references to the arguments of AnalyseDataset, so it must not
// outlive that call. `path` stays the file that was given, while `dataPath` may move to another
// file.
struct Analysis {
    const std::string& path;
    DatasetInfo& info;
    std::string& report;
    int8_t indexLength;
    std::string ext;
    std::string prefix;
    std::string base;      // the series base path: folder and prefix
    std::string dataPath;  // the image file; an Interfile header's data file
};

// Has to be called again whenever `dataPath` changes, or extension, prefix and base would still
// describe the previous file.
void SetBase(Analysis& a) {
    a.ext = GetFileExt(a.dataPath);
    a.prefix = GetDatasetPrefix(a.dataPath, a.indexLength);
    a.base = GetFolder(a.dataPath, true) + a.prefix;
}

// Reads the header by the extension. Returns 1 when read, 0 on a read failure (with `error`),
// -1 for an extension that is not handled.
int ReadHeader(Analysis& a, Header& h, const InterfileHeader* given, int& error) {
    const char* path = a.path.c_str();
    DatasetInfo& info = a.info;
    if (EqualsNoCase(a.ext, "bmp")) {
        RGBQUAD palette[256];
        return ReadBmpHeader(path, &h.bitmap, &h.block, palette, &error) ? 1 : 0;
    }
    if (EqualsNoCase(a.ext, "jpg") || EqualsNoCase(a.ext, "png")) {
        if (!ReadJpgPngHeader(path, &h.bitmap, &error, &h.block, nullptr)) return 0;
        // A calibrated picture, or one of a reconstruction, is grey whatever its depth.
        const size_t ir = a.path.find("_IR_rec");
        if (h.bitmap.biBitCount == 24 &&
            (h.block.high != -1 || h.block.low != -1 || (ir != std::string::npos && ir > 0) ||
             !FindCompanionFile(a.base + ".log").empty()))
            h.bitmap.biBitCount = 8;
        return 1;
    }
    if (EqualsNoCase(a.ext, "tif") || EqualsNoCase(a.ext, "iif"))
        return ReadTifHeader(path, 0, nullptr, nullptr, nullptr, nullptr, &h.bitmap, &h.block,
                             nullptr, &error, &h.shiftState, nullptr, nullptr)
                   ? 1
                   : 0;
    if (EqualsNoCase(a.ext, "dcm")) {
        float ratio = 1.0f;
        const int frames = ReadDicomHeader(path, &h.bitmap, &ratio, nullptr, &error);
        if (frames < 1) return 0;
        // A single frame with an index length is one file of a numbered series, so `settled` stays
        // false and Analyse counts the files.
        if (frames == 1 && a.indexLength > 0) {
            info.fSliceRatio = 1.0f;
            return 1;
        }
        // The frames are the series, spaced by the slice distance in whole pixels.
        const int step = std::max(1, CutToField<int>(ratio + 0.5));
        info.iFirstSeq = 0;
        info.iSeqStep = step;
        info.iTotalSeq = info.iFilesFound = frames;
        // The field has 16 bits, so the number is capped here; iTotalSeq keeps the full count.
        info.nFrames = static_cast<int16_t>(std::min(frames, 32767));
        info.iFirstFound = 0;
        info.iLastFound = CutToField<int32_t>((frames - 1.0) * step);
        info.fSliceRatio = ratio > 0.000001f ? ratio / static_cast<float>(step) : 1.0f;
        h.settled = true;
        return 1;
    }
    if (EqualsNoCase(a.ext, "f4f")) {
        RawStackHeader raw;
        return ReadRawHeader(path, &raw, nullptr, nullptr, nullptr, &error, &h.bitmap) ? 1 : 0;
    }

    InterfileHeader header{};
    // A header from the caller matters only for extensions not handled above. It replaces both the
    // "hdr" test and the reading of the file, so the bitmap fields used later are filled here; 2
    // bytes per pixel give 16 bits.
    if (given != nullptr) {
        header = *given;
        h.bitmap.biBitCount = static_cast<uint16_t>(8 * header.bytesPerPixel);
        h.bitmap.biWidth = header.width;
        h.bitmap.biHeight = header.height;
        h.bitmap.biXPelsPerMeter = DensityFromPixelSize(header.pixelSizeX);
        h.bitmap.biYPelsPerMeter = DensityFromPixelSize(header.pixelSizeY);
    } else if (!EqualsNoCase(a.ext, "hdr")) {
        a.report += FormatC("\nInvalid file extension: %s. ", a.ext.c_str());
        // The report already has its message, and -1 keeps Analyse from adding a failure reason
        // that no reader has set.
        return -1;
    } else if (!ReadInterfileHeader(path, &header, nullptr, &h.bitmap, &error)) {
        return 0;
    }
    // The data file is only ever looked for in the header's own folder.
    a.dataPath = InterfileDataPath(a.path, header);
    // From here on the extension tests and log names follow the data file, no longer the header
    // file.
    SetBase(a);
    h.settled = true;
    if (!header.multipleDataFiles) {
        info.iType = DatasetKind::SingleImage;
        return 1;
    }
    info.iType = header.processStatus == kReconstructed ? DatasetKind::CrossSections
                                                        : DatasetKind::ShadowImages;
    info.iFirstSeq = info.iFirstFound = header.firstIndex;
    info.iSeqStep = header.indexStep != 0 ? header.indexStep : 1;
    info.iTotalSeq = header.numberOfImages;
    // Computed in double, so that a large step times the image count cannot overflow int. First
    // index 1, step 2 and 10 images give 1 + 2 * 9 = 19.
    info.iLastFound = CutToField<int32_t>(header.firstIndex +
                                          double(header.indexStep) * (header.numberOfImages - 1.0));
    return 1;
}

// Drops a report that is empty or a single character, such as a lone line break.
void AppendLong(std::string& report, const std::string& text) {
    if (text.size() > 1) report += text;
}

// Chooses the kind of a projection series by the first log that can be read and also passes
// CheckScanInfo: "_par.txt", "_cfg.txt", then the scan log. An enciphered log counts only when all
// of these fail. `acq` is filled only from a log that passed; otherwise it keeps the zeros set by
// AnalyseDataset.
void AnalyseProjections(Analysis& a, bool parts, AcqInfo* acq, uint8_t checkCoverage) {
    DatasetInfo& info = a.info;
    const bool iif = EqualsNoCase(a.ext, "iif");
    AcqInfo read{};
    std::string logReport, checkReport;
    // 0 no log, 1 scan log, 2 "_par.txt", 3 "_cfg.txt", 4 enciphered log. Only 0 and 4 are treated
    // differently below.
    int logKind = 0;
    if (ReadOldScanLog(Companion(a.base + "_par.txt").c_str(), read) &&
        read.CheckScanInfo(checkReport)) {
        logKind = 2;
    } else if (ReadOldScanLog(Companion(a.base + "_cfg.txt").c_str(), read) &&
               read.CheckScanInfo(checkReport)) {
        logKind = 3;
    } else {
        // Parts and phase steps share one log named without their stamp.
        std::string logBase = a.base;
        int32_t stampLength = 0;
        if (FindPartStamp(a.dataPath, nullptr, nullptr, a.indexLength, &stampLength))
            logBase = Less(a.base, static_cast<size_t>(stampLength) + 2);
        else if (FindPhaseStepStamp(a.dataPath, nullptr, nullptr, a.indexLength))
            logBase = Less(a.base, 4);
        const std::string log = Companion(logBase + (iif ? ".oog" : ".log"));
        if (ReadScanLog(log.c_str(), read, logReport) && read.CheckScanInfo(checkReport)) {
            logKind = 1;
        } else if (!FindCompanionFile(a.base + ".enc").empty()) {
            // The enciphered log is never read: only its presence counts.
            std::memset(&read, 0, sizeof read);
            logKind = 4;
        }
    }
    AppendLong(a.report, logReport);
    AppendLong(a.report, checkReport);

    if (logKind == 0) {
        a.report += "\nEither no log file or the log file is invalid.\n";
        info.iType = DatasetKind::ShadowImagesNoLog;
        return;
    }
    if (logKind == 4) {
        // As the log's contents are unknown, the numbering has to vouch for the series: start at
        // 0, step 1 and no file outside the continuous block.
        if (info.iFirstSeq == 0 && info.iSeqStep == 1 && info.iFilesFound == info.iTotalSeq) {
            info.iType = DatasetKind::ShadowImagesEncLog;
        } else {
            a.report += "\nEncrypted file found. But it is not a complete projection dataset.\n";
            info.iType = DatasetKind::ShadowImagesNoLog;
        }
        return;
    }
    info.iType = DatasetKind::ShadowImages;
    // The order sets the precedence: an oversize suffix wins over a part stamp, and that over a
    // phase step.
    if (HasOversizePartSuffix(a.dataPath, nullptr, a.indexLength))
        info.iType = DatasetKind::ShadowImagesOversizePart;
    else if (parts)
        info.iType = DatasetKind::ShadowImagesListmode;
    else if (FindPhaseStepStamp(a.dataPath, nullptr, nullptr, a.indexLength))
        info.iType = DatasetKind::ShadowImagesPhaseStep;
    if (acq != nullptr) *acq = read;
    if (checkCoverage) {
        // In double: a step the log makes tiny (or infinite) gives a count beyond int, not a wrap.
        const double needed = std::floor(180.0 / read.rotationStep + 0.5);
        if (info.iTotalSeq < needed) {
            a.report +=
                FormatC("Incomplete: too small angular coverage. %d x %.6f = %.3fdeg. \n",
                        info.iTotalSeq, read.rotationStep, info.iTotalSeq * read.rotationStep);
            info.iType = DatasetKind::ShadowImagesIncomplete;
        }
    }
}

// The reconstruction record of cross-sections: from the scan log, from the parent log of a
// converted "_cs" series, or from the reconstruction text file.
void ReadReconstruction(Analysis& a, const Header& h, AcqInfo* acq, RecInfo& rec) {
    DatasetInfo& info = a.info;
    const std::string log = Companion(a.base + ".log");
    std::string logReport;
    bool found = ReadReconInfo(log.c_str(), rec) != 0;
    bool acqRead = acq != nullptr && ReadScanLog(log.c_str(), *acq, logReport) != 0;
    // True while no log has given a record, which lets the reconstruction text file be tried.
    bool rules = !found;
    if (!found && a.base.size() > 3 && EqualsNoCase(a.ext, "tif") &&
        EndsWithNoCase(a.base, "_cs")) {
        // "scan_cs" looks to "scan.log". The parent's record is read into its own variable and
        // taken over only when the program name fits, so a foreign one never reaches `rec`.
        const std::string parent = Companion(Less(a.base, 3) + ".log");
        RecInfo parentRec;
        if (ReadReconInfo(parent.c_str(), parentRec) &&
            EqualsNoCase(parentRec.program, "kes_trix")) {
            rec = parentRec;
            found = true;
            rules = false;
            if (acq != nullptr && !acqRead)
                acqRead = ReadScanLog(parent.c_str(), *acq, logReport) != 0;
        }
    }
    if (rules && a.base.find("_rec") == std::string::npos) {
        const std::string stem = EndsWithNoCase(a.base, "_cs") ? Less(a.base, 3) : a.base;
        found = GetRecinfoRectxt(Companion(stem + "_rec.txt").c_str(), rec,
                                 EqualsNoCase(a.ext, "bmp")) != 0;
        // The old logs are tried only when no scan log gave acquisition data, so they cannot
        // overwrite it.
        if (acq != nullptr && !acqRead) acqRead = ReadOldLogs(stem, *acq) != 0;
    }
    if (acq != nullptr && !acqRead) {
        // Last attempt: for "scan_rec" the old logs are looked for under "scan". If that fails
        // too, `acq` is zeroed, so that nothing is left in it from a failed read.
        if (!(a.base.size() > 4 && EndsWithNoCase(a.base, "_rec") &&
              ReadOldLogs(Less(a.base, 4), *acq)))
            std::memset(acq, 0, sizeof *acq);
    }
    if (!found) {
        std::memset(&rec, 0, sizeof rec);
        info.iType = info.iType == DatasetKind::CrossSections
                         ? DatasetKind::CrossSectionsNoRecord
                         : DatasetKind::CrossSectionsCorruptedNoRecord;
    }
    // A calibrated picture states its own grey-value scale.
    if (h.block.low != h.block.high) {
        const float span = static_cast<float>(h.block.high) - static_cast<float>(h.block.low);
        if (h.bitmap.biBitCount == 8 || h.bitmap.biBitCount == 16) {
            rec.huSlope = span / (h.bitmap.biBitCount == 8 ? 255.0f : 65535.0f);
            rec.huIntercept = static_cast<float>(h.block.low);
        }
    }
}

// Returns 1 when the file was recognised, and 0 when it is missing, has an unhandled extension or
// its header cannot be read.
int Analyse(Analysis& a, uint32_t fullAnalysis, AcqInfo* acq, RecInfo* rec,
            const InterfileHeader* interfile, uint8_t checkCoverage) {
    DatasetInfo& info = a.info;
    if (!FileExists(a.path)) return 0;
    Header h;
    int error = 0;
    const int read = ReadHeader(a, h, interfile, error);
    if (read < 0) return 0;
    if (read == 0) {
        a.report += FormatC("\nFailed to read file header in %s. ", a.path.c_str());
        a.report += FormatC("\nPossible reason: %s ", FailureReason(error));
        return 0;
    }

    const int bits = h.bitmap.biBitCount;
    // 32 bits mean colour only in these four picture formats; in others, such as raw or Interfile
    // data, they are taken as grey values.
    const bool colour =
        bits == 24 || (bits == 32 && (EqualsNoCase(a.ext, "png") || EqualsNoCase(a.ext, "jpg") ||
                                      EqualsNoCase(a.ext, "tif") || EqualsNoCase(a.ext, "bmp")));
    if (!h.settled) {
        info.iFilesFound =
            CountSeriesFiles(a.dataPath, &info.iTotalSeq, &info.iSeqStep, &info.iFirstSeq, nullptr,
                             &info.iFirstFound, &info.iLastFound, a.indexLength);
        // SingleImage is final only for a short analysis; the full one below also sorts a lone
        // file into projections or cross-sections.
        if (info.iFilesFound < 2) {
            info.iType = DatasetKind::SingleImage;
            info.iSeqStep = 1;
        }
    }
    // Tested before `fullAnalysis`, so colour is reported in both modes; no logs are read for it,
    // and `acq` and `rec` stay zeroed.
    if (colour) {
        info.iType = DatasetKind::ColourRgb;
        return 1;
    }
    if (!fullAnalysis) return 1;

    uint16_t number = 0, parts = 1, bin = 0, bins = 1;
    const bool partStamp = FindPartStamp(a.dataPath, &number, &parts, a.indexLength, nullptr);
    const bool timeBins = FindTimeBinStamp(a.dataPath, &bin, &bins, a.indexLength);
    // A part stamp takes precedence over time bins; without either the dataset counts as one part.
    info.nParts = static_cast<int16_t>(partStamp ? parts : timeBins ? bins : 1);

    const bool projectionExt =
        EqualsNoCase(a.ext, "tif") || EqualsNoCase(a.ext, "dat") || EqualsNoCase(a.ext, "iif");
    // A shift state or a part stamp is enough for projections. Otherwise everything must fit: a
    // tif series from 0 with step 1 and no "_cs" or "_rec" ending is taken as projections, while
    // one starting at 10, or any bmp series, goes on to the cross-sections.
    if (h.shiftState != 0 || partStamp ||
        (info.iFirstSeq == 0 && info.iSeqStep == 1 && projectionExt && !EndsWith(a.prefix, "_cs") &&
         !EndsWith(a.prefix, "_rec"))) {
        AnalyseProjections(a, partStamp, acq, checkCoverage);
        return 1;
    }

    // Files 0 to 99 plus a stray 150 give 101 found against a block of 100. The end of the
    // reported range is exclusive: first 10, 50 files and step 2 read [10, 110).
    if (info.iFilesFound > info.iTotalSeq) {
        a.report += FormatC(
            "Might be corrupted: more files found outside of the continous block: [%d, %d), step "
            "%d \n",
            info.iFirstSeq, info.iFirstSeq + info.iTotalSeq * info.iSeqStep, info.iSeqStep);
        info.iType = DatasetKind::CrossSectionsCorrupted;
    } else {
        info.iType = DatasetKind::CrossSections;
    }
    if (timeBins) info.iType = DatasetKind::CrossSectionsTimeBins;
    // Without `rec` no log is looked at, so `acq` stays zeroed and the kinds without a record are
    // not assigned.
    if (rec != nullptr) ReadReconstruction(a, h, acq, *rec);
    return 1;
}

}  // namespace

// Clears every output before any work, so a failure leaves no values of an earlier call. A null
// `info` gives 0 with an empty report. After an exception the result is 0 too, but the outputs may
// be partly filled.
int AnalyseDataset(const std::string& path, DatasetInfo* info, std::string& report,
                   uint32_t fullAnalysis, AcqInfo* acq, RecInfo* rec,
                   const InterfileHeader* interfile, int8_t indexLength, uint8_t checkCoverage) {
    report.clear();
    if (info == nullptr) return 0;
    // Zeroing by memset requires the three structures to stay plain data, without members such as
    // std::string.
    std::memset(info, 0, sizeof *info);
    info->iSeqStep = 1;
    if (acq != nullptr) std::memset(acq, 0, sizeof *acq);
    if (rec != nullptr) std::memset(rec, 0, sizeof *rec);
    try {
        // The members are filled in the order of their declaration; `dataPath` starts as the given
        // path, and SetBase then derives the three empty strings from it.
        Analysis a{path, *info, report, indexLength, {}, {}, {}, path};
        SetBase(a);
        return Analyse(a, fullAnalysis, acq, rec, interfile, checkCoverage);
    } catch (...) {
        report += "\nUnknown exception caught while retrieving information";
        return 0;
    }
}
