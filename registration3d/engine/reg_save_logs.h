#pragma once
// The scan logs of registered series: a copy of the source dataset's log with its file-name
// convention, its conversion section and its calibration limits rewritten. Each write reports
// whether the log was made, so a run counts a lost log as an error.
#include <string>

// The three words every description carries.
struct RegLogWords {
    bool voi = false;                 // "VOI" / "no-VOI"
    bool originalRange = false;       // "original-data-range" / "User-data-range"
    bool originalResolution = false;  // "original resolution" / "loaded-resolution"
};

// The panel's transform: shifts in micrometres and Euler angles in degrees.
struct RegLogTransform {
    float shift[3] = {};
    float angle[3] = {};
};

std::string TargetConversionDescription(const RegLogWords& words, bool flipX, bool flipY,
                                        const RegLogTransform& transform);
std::string ReferenceConversionDescription(const RegLogWords& words);
std::string DifferenceConversionDescription(const RegLogWords& words, bool flipX, bool flipY,
                                            const RegLogTransform& transform);

// "Converted by" and "Conversion time" of one run.
struct RegLogStamp {
    std::string program;
    std::string time;
    static RegLogStamp Now();
};

// The log of a channel's dataset: its file name without the last (digits + 4) characters.
std::string RegSourceLogPath(const std::string& datasetFile, int digits);

// The display window a channel was written through, for rescaling its calibration limits.
struct RegChannelWindow {
    bool asDisplayed = false;
    int low = 0;
    int high = 0;
    int bytesPerPixel = 2;
};

// A channel series' log at the loaded resolution: replaced by a fresh copy of the source log,
// then rewritten. False when the copy or a write failed.
bool WriteRegChannelLog(const std::string& series, int digits, const std::string& sourceLog,
                        const std::string& description, const RegChannelWindow& window,
                        const RegLogStamp& stamp);

// The image-conversion limits of the first target and reference volumes.
struct RegDifferenceLimits {
    bool originalRange = false;
    float targetMin = 0, targetMax = 0;
    float referenceMin = 0, referenceMax = 0;
    int differenceBytes = 2;
};
// The difference series' log from the first target channel's log; when that cannot be copied the
// log holds only the entries written here, and the result is false.
bool WriteRegDifferenceLog(const std::string& series, int digits, const std::string& sourceLog,
                           const std::string& description, const RegDifferenceLimits& limits,
                           const RegLogStamp& stamp);

// Only "Conversion description" of a log the VOI saver wrote.
bool WriteRegConversionDescription(const std::string& series, const std::string& description);

// The error line for a series whose log failed.
std::string RegLogFailureText(const std::string& series);
