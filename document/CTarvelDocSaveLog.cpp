/*
 * Writes the log that accompanies a newly saved dataset and works out the value ranges quoted in
 * it. SaveLogCS puts the caller's texts and the document's acqInfo and recInfo into one request
 * for the log writer. GetLogConversionValues yields the numbers that callers can hand back through
 * the optional range pointers.
 */
#include <ctime>

#include "document/CTarvelDoc.h"
#include "export/engine/derived_log.h"
#include "formats/file_names.h"

int CTarvelDoc::SaveLogCS(const char* fileStem, const char* description, std::string& report,
                          const float* convMin, const float* convMax, const float* huSlope,
                          const float* huIntercept, const char* sourceLog) {
    report.clear();
    if (fileStem == nullptr || description == nullptr) {
        report = "SaveLogCS(): null pointers for sFileStem or sDscp.";
        return 0;
    }
    DerivedLogRequest request;
    request.fileStem = fileStem;
    request.description = description;
    // Without a source log from the caller, the name is derived from the path of the open dataset.
    request.sourceLog =
        sourceLog != nullptr ? std::string(sourceLog) : SeriesLogPath(strFilePath, nIndexLength);
    if (request.sourceLog.empty()) request.sourceLog = ".log";
    request.acqInfo = &acqInfo;
    request.recInfo = &recInfo;
    request.indexLength = nIndexLength;
    request.programText = DerivedLogProgramText();
    request.dateText = DerivedLogDateText(std::time(nullptr));
    request.convMin = convMin;
    request.convMax = convMax;
    request.huSlope = huSlope;
    request.huIntercept = huIntercept;
    return WriteDerivedLog(request, report);
}

LogConversionValues CTarvelDoc::GetLogConversionValues(float low, float high, int bytesOut) const {
    // A bytesOut of 2 scales against 65535; any other value scales against 255.
    return ComputeLogConversionValues(UnitContext(), low, high, bytesOut == 2 ? 65535.0f : 255.0f);
}
