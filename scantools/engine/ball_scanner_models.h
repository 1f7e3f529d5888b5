#pragma once
// The scanner models whose geometry the 3-ball calibration can check: the number searched in the
// scanner name, the model's system ini, the keys it adds to the ball position file, where their
// values come from and the ranges they must lie in.
#include <string>

struct BallScannerModel {
    const char* name;    // "Korvane5120"
    const char* number;  // "5120"
    const char* systemIni;  // "Korvane5120.ini", or null
    int keyCount;
    const char* keys[3];     // in the ball position file's "Calibration parameters"
    const char* iniKeys[3];  // in the system ini's "System", or null
    const char* promptTitle;    // null: no prompt; "%d" stands for the first projection
    const char* promptMessage;
    const char* promptLabels[3];
    const char* promptTexts[3];
};

// The models in the order they are tested; "Korvane6310" last.
const BallScannerModel* BallScannerModels(int& count);
// The first model whose number stands in `scannerName` after its first character; null for none.
const BallScannerModel* FindBallScannerModel(const std::string& scannerName);
// The model of the system ini reminder ("5120", "5210", "5220", "6310", "5230" in this order).
const BallScannerModel* FindBallSystemIniModel(const std::string& scannerName);

// Whether values read from the model's system ini, or typed into its prompt, are plausible.
bool BallIniValuesPass(const BallScannerModel& model, const float* values);
bool BallPromptValuesPass(const BallScannerModel& model, const float* values);
// Whether the values of the file count as missing: the first below 0.001 or another below 0.01.
bool BallModelValuesMissing(const BallScannerModel& model, const float* values);

// "Type Of Scan" of the log's "Acquisition" section: 2 for a CCD, 1 for a flat panel, else 0.
int BallCameraTypeFromLog(const std::string& logPath);

// The keys of "Korvane6310", besides the two distances.
inline constexpr char kMaxSourceToCamera[] = "Maximum Source to Camera (mm)";
inline constexpr char kMaxSourceToObject[] = "Maximum Source to Object (mm)";
inline constexpr char kCameraTypeKey[] = "Camera Type Flat-Panel Or CCD";
