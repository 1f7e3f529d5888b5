#pragma once
// The scan log of a derived dataset ("<stem>.log"): a copy of the source dataset's log,
// completed from the document's acquisition and reconstruction records where the copy lacks
// them, one more conversion section that says what was done, and the new series' file-name
// convention. The log is built in a scratch file and replaces "<stem>.log" whole at the end,
// and the source is read before anything is replaced, so a stem equal to the source's own
// prefix extends the source's log by one conversion section.
#include <cstdint>
#include <ctime>
#include <string>

struct AcqInfo;
struct RecInfo;

struct DerivedLogRequest {
    std::string fileStem;     // folder and prefix of the new dataset, without extension
    std::string description;  // the history text of the new conversion section
    std::string sourceLog;    // the source dataset's log
    const AcqInfo* acqInfo = nullptr;
    const RecInfo* recInfo = nullptr;
    uint8_t indexLength = 4;
    std::string programText;  // "Converted by"
    std::string dateText;     // "Conversion time"
    // The new calibration of the saved grey values; null keeps the source's.
    const float* convMin = nullptr;
    const float* convMax = nullptr;
    const float* huSlope = nullptr;
    const float* huIntercept = nullptr;
};

// Writes the log. `report` is cleared and receives the warnings; the result is that of the
// conversion section's writer (nonzero when it was written and the log replaced).
int WriteDerivedLog(const DerivedLogRequest& request, std::string& report);

// "Tarvel (Version: a.b.c)" (with 4 `components`: a.b.c.d), or "Tarvel" without a version, cut
// to 31 characters.
std::string DerivedLogProgramText(int components = 3);
// The local time as "%b %d, %Y  %H:%M:%S" in the C locale, at most 127 characters.
std::string DerivedLogDateText(std::time_t when);
