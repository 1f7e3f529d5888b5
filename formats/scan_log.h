#pragma once
// The scan log "<prefix>.log": an ini file beside a dataset's images with the acquisition
// sections [System], [Barcode], [Acquisition] and [File name convention], and the record
// `AcqInfo` they are read into. The reconstruction and registration sections of the same file
// belong to other modules and are never touched here.
#include <cstdint>
#include <string>

// Acquisition parameters of a dataset: a plain fixed-size record, zero-filled before every
// read and copied by value. Texts are zero-terminated and hold at most their size - 1
// characters.
struct AcqInfo {
    char configFile[256];  // file name (no folder) of the log that was read
    char convertedBy[32];  // who produced a derived dataset
    char conversionTime[64];
    char conversionDescription[256];
    char barcode[32];
    char scannerLabel[32];  // brand word and model number, at least 11 characters
    char filter[32];
    char acquisitionTime[64];
    char serialNumber[16];
    char sourceType[32];
    char cameraType[32];
    char detectorMotion[16];
    char scanningTrajectory[16];
    char scanDuration[16];
    int8_t rotationDirection;         // 1 counter-clockwise, -1 clockwise
    uint8_t imageFormatCode;          // 1 TIFF 16-bit, 2 TIFF 8-bit, 11/12/14 other 16/8/32-bit
    int8_t flatFieldCorrection;       // 1 on, -1 off, 0 not stated
    uint8_t beamHardeningSuggestion;  // percent
    uint8_t connectedScans;
    uint8_t microXrf;
    uint8_t phaseContrastMode;  // 0 none, 1 differential, 2 dark-field, 3 absorption
    uint8_t singleFileSorting;  // images sorted "SIN"
    char imageFormatText[8];
    uint8_t linearPixelValue;
    uint8_t colourMark[3];  // red, green, blue
    uint8_t cameraBinning;
    char characteristicLines[32];
    int16_t modelNumber;
    int16_t opticalAxis;  // detector line of the optical axis
    uint16_t studyYear;
    uint16_t studyMonth;
    uint16_t studyDay;
    uint16_t studyHour;
    uint16_t studyMinute;
    uint16_t studySecond;
    int16_t frameAveraging;
    int16_t listModeBinsPerAngle;  // 0 when not a list-mode scan
    int16_t secondCameraStartAngle;
    uint16_t columns;
    uint16_t rows;
    uint16_t linesToReconstruct;
    int16_t randomMovement;  // -1 not stated, 0 off, n > 0 on
    int16_t referenceIntensity;
    int32_t huCalibrationSuggestion;
    int32_t dataOffset;   // bytes, single-file-sorted logs only
    float rotationRange;  // degrees: 360, 180, or 0 when not stated
    float rotationStep;   // degrees per projection
    float tableFeed;      // micrometres per rotation step
    float liftInclinationX;
    float liftInclinationY;
    float bedShiftX;
    float bedShiftY;
    float objectToSource;   // millimetres
    float cameraToSource;   // millimetres
    float imagePixelSize;   // micrometres
    float imageRotation;    // 1000.0 when not stated
    float exposure;         // milliseconds
    float sourceVoltage;    // kilovolts
    float sourceCurrent;    // microamperes
    float cameraPixelSize;  // micrometres
    float cameraXYRatio;
    float scaledImagePixelSize;  // micrometres
    float meanEffectiveEnergy;   // kiloelectronvolts
    float source1Position;       // degrees (micro-XRF)
    float source2Position;
    float source1ToObject;  // millimetres (micro-XRF)
    float source2ToObject;
    float source1Energy;  // kiloelectronvolts (micro-XRF)
    float source2Energy;
    float pinholeDiameter;  // micrometres (micro-XRF)

    // Whether the geometry is usable (rotation range, rotation step, object-to-source
    // distance); the report is cleared and then says why not.
    int CheckScanInfo(std::string& report) const;
};

// Reads [System], [Barcode] and [Acquisition] of the log at `path`. Returns 1 when read, 0 when
// the file cannot be opened or its scanner label is shorter than 11 characters; `report` is
// cleared and then tells why. `error` (optional) receives 0 or the code of the failure.
int ReadScanLog(const char* path, AcqInfo& info, std::string& report, int* error = nullptr);

// Writes [System], [Barcode] and [Acquisition] of the log at `path` (created when missing)
// from `info`. Keys of those sections that the record does not describe are kept, and every
// other section stays as it is. Returns non-zero when written.
int WriteScanLog(const char* path, const AcqInfo& info, int* error = nullptr);

// The file-name prefix and index length a log declares. Returns 1 when a prefix was found.
int ReadFileNameConvention(const char* path, uint8_t& indexLength, std::string& prefix,
                           int* error = nullptr);
