/*
 * Assembles the log of a derived dataset in a scratch file and writes the finished bytes to the
 * new log's name. The source log is copied in first, because the steps that follow read the
 * scratch file to see which records the copy brought along. Missing acquisition and reconstruction
 * records are then restored from the request, a conversion record is added and the file-name keys
 * are set. Problems on the way are gathered as warnings in one shared report, and most of them do
 * not stop the build.
 */
#include "export/engine/derived_log.h"

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>

#include "core/settings.h"
#include "core/version_info.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "platform/c_locale.h"
#include "platform/file_error_cause.h"
#include "platform/file_finder.h"
#include "platform/file_replace.h"
#include "platform/staging_file.h"

namespace {

template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    // Text too long for the field is cut to leave room for the terminator: a 32-byte field keeps
    // 31 characters.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

template <typename Record>
void StampConversion(Record& record, const DerivedLogRequest& r, const std::string& description) {
    CopyText(record.convertedBy, r.programText);
    CopyText(record.conversionTime, r.dateText);
    CopyText(record.conversionDescription, description);
}

// A zero-initialised record fails this test, so an unfilled one is never restored into a log.
bool AcquisitionPresent(const AcqInfo& acq) {
    return acq.configFile[0] != '\0' && acq.rotationRange > 1.0f;
}

bool ReconstructionPresent(const RecInfo& rec) {
    return rec.configFile[0] != '\0' && rec.filterCutoff > 1;
}

// Step 5's copy of the source log into the scratch file; the warning replaces the report.
void CopySourceLog(const DerivedLogRequest& r, const std::string& scratch,
                   const std::string& newLog, std::string& report) {
    const std::string source = FindCompanionFile(r.sourceLog);
    if (source.empty()) {
        report = FormatC("Warning: The original log file %s does not exist!", r.sourceLog.c_str());
        return;
    }
    // A failed copy only leaves a warning. The build goes on, and the restoring steps can still
    // supply the records from the request.
    std::string bytes;
    if (!ReadWholeFile(source, bytes) || !WriteWholeFile(scratch, bytes))
        report = FormatC("Warning: Failed to copy original log file %s \n to %s!", source.c_str(),
                         newLog.c_str());
}

void RestoreAcquisition(const DerivedLogRequest& r, const std::string& scratch,
                        const std::string& newLog, std::string& report) {
    AcqInfo found{};
    std::string ignored;
    // A record that can be read from the copied log wins over the one in the request.
    if (ReadScanLog(scratch.c_str(), found, ignored)) return;
    AcqInfo acq = *r.acqInfo;
    StampConversion(acq, r, "Retrieved info. No conversion.");
    int error = 0;
    if (!WriteScanLog(scratch.c_str(), acq, &error))
        report +=
            FormatC("\nWarning: Failed to save the recovered acquisition information to %s: %s!",
                    newLog.c_str(), FailureReason(error));
}

void RestoreReconstruction(const DerivedLogRequest& r, const std::string& scratch,
                           const std::string& newLog, std::string& report) {
    RecInfo found{};
    if (ReadReconInfo(scratch.c_str(), found)) return;
    RecInfo rec = *r.recInfo;
    StampConversion(rec, r, "Retrieved info. No conversion.");
    int error = 0;
    if (!WriteReconInfo(scratch.c_str(), rec, &error, 1, 0))
        report += FormatC("\nWarning: Failed to save the recovered recon info to %s: %s!",
                          newLog.c_str(), FailureReason(error));
}

RecInfo ConversionRecord(const DerivedLogRequest& r) {
    RecInfo rec = *r.recInfo;
    StampConversion(rec, r, r.description);
    // The new range is taken only if the source record already had one wider than 0.001. With 0
    // and 0 there, convMin and convMax are ignored, whereas the Hounsfield values below are
    // replaced whenever they are given.
    if (r.recInfo->conversionMaximum - r.recInfo->conversionMinimum > 0.001f) {
        if (r.convMin) rec.conversionMinimum = *r.convMin;
        if (r.convMax) rec.conversionMaximum = *r.convMax;
    }
    if (r.huSlope) rec.huSlope = *r.huSlope;
    if (r.huIntercept) rec.huIntercept = *r.huIntercept;
    return rec;
}

}  // namespace

int WriteDerivedLog(const DerivedLogRequest& r, std::string& report) {
    report.clear();
    const std::string newLog = r.fileStem + ".log";
    // Returns 0 so that a caller can report and leave in one statement.
    const auto conversionFailed = [&](int error) {
        report += FormatC("\nWarning: Failed to save conversion info to %s: %s!", newLog.c_str(),
                          FailureReason(error));
        return 0;
    };
    StagingFile staging("log");
    if (staging.path().empty()) return conversionFailed(FileErrorCause(errno));
    const std::string& scratch = staging.path();
    // The log is built by a dozen edits of whole keys and sections; on disk each would replace
    // the scratch file.
    const HeldScratchFile held(scratch);

    CopySourceLog(r, scratch, newLog, report);
    if (r.acqInfo && AcquisitionPresent(*r.acqInfo)) RestoreAcquisition(r, scratch, newLog, report);
    if (r.recInfo && ReconstructionPresent(*r.recInfo))
        RestoreReconstruction(r, scratch, newLog, report);

    // The conversion record is made by copying through recInfo, so a null pointer is replaced by
    // an empty record. Its zero range also means that no new conversion range is taken over.
    static const RecInfo kNoRecord{};
    DerivedLogRequest withRecord = r;
    if (!withRecord.recInfo) withRecord.recInfo = &kNoRecord;
    int error = 0;
    int result = WriteConversionInfo(scratch.c_str(), *withRecord.recInfo,
                                     ConversionRecord(withRecord), &error);
    // A failure here does not end the work: the file-name keys are still set and the log is still
    // written, but the result stays 0.
    if (!result) conversionFailed(error);

    const char* section = "File name convention";
    WriteIniInt(scratch.c_str(), section, "Filename Index Length", r.indexLength);
    WriteIniString(scratch.c_str(), section, "Filename Prefix", GetFileName(r.fileStem).c_str());

    std::string bytes;
    // Cleared so that a value left by an earlier call is not reported as the cause of a failure
    // here.
    errno = 0;
    if (!ReadWholeFile(scratch, bytes) || !WriteWholeFile(newLog, bytes))
        return conversionFailed(FileErrorCause(errno));
    return result;
}

std::string DerivedLogProgramText(int components) {
    FileVersionInfo info{};
    std::string text = GetVersionInfo(&info, nullptr, components) ? FormatC("Tarvel (%s)", info.versionText)
                                                         : std::string("Tarvel");
    if (text.size() > 31) text.resize(31);
    return text;
}

std::string DerivedLogDateText(std::time_t when) {
    std::tm local{};
    // A time that cannot be converted gives an empty text.
    if (!localtime_r(&when, &local)) return {};
    std::ostringstream out;
    // The classic locale keeps the month names English whatever the program's global locale is.
    out.imbue(std::locale::classic());
    out << std::put_time(&local, "%b %d, %Y  %H:%M:%S");
    std::string text = out.str();
    if (text.size() > 127) text.resize(127);
    return text;
}
