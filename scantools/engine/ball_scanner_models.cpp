/*
 * Keeps a constant table of scanner models and answers questions about it. A lookup takes a
 * scanner name and returns a pointer into the table, or null when no number matches; the
 * plausibility checks then take that model together with floats in the order of its keys. The
 * table is never changed, so the pointers stay valid for the whole run and need no freeing.
 * Reading the camera type from a scan log stands apart and uses neither the table nor a model.
 */
#include "scantools/engine/ball_scanner_models.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/settings.h"

namespace {

constexpr char kSetupTitle[] = "Extra info: needed if one wants to change system setup (%d)";
constexpr char kIniMessage[] = "Info can be found in system ini file or on setup window (%d)";
constexpr char kPixelsAtMin[] = "Pixels at Min. Magnification (um)";
constexpr char kSpecToSrc[] = "Spec to Src distance";
constexpr char kMaxImage[] = "Max image size";
constexpr char kCameraStep[] = "Camera Movement Step (mm)";

// Row order decides which model wins when a name holds several numbers. In each row only the first
// keyCount keys count, and unused slots are null, so a reader of the optional strings must test
// for null.
const BallScannerModel kModels[] = {
    {"Korvane5120", "5120", "Korvane5120.ini", 2, {kSpecToSrc, kMaxImage, nullptr},
     {kSpecToSrc, kMaxImage, nullptr}, kSetupTitle, kIniMessage,
     {"Spec to Src distance(~263mm)", "Max image size(~80mm)", nullptr}, {"0.0", "0.0", nullptr}},
    {"Korvane5230", "5230", "Korvane5230.ini", 2, {kPixelsAtMin, kMaxSourceToObject, nullptr},
     {"Image Pixel Size (um)", kMaxSourceToObject, nullptr},
     "Extra info: needed if one wants to change system setup",
     "Info can be found in system ini file or on setup window",
     {"Pixels at Min. Magnification in um (~10.0)", "Maximum Source to Object in mm (~90.)",
      nullptr},
     {"0.0", "0.0", nullptr}},
    {"Korvane5220", "5220", "Korvane5220.ini", 2, {kPixelsAtMin, kMaxSourceToObject, nullptr},
     {"Image Pixel Size (um)", "Source to Object (mm)", nullptr},
     "Extra info: needed if one wants to change system setup",
     "Info can be found in system ini file or on setup window",
     {"Pixels at Min. Magnification in um (~50.0)", "Maximum Source to Object in mm (~180.)",
      nullptr},
     {"0.0", "0.0", nullptr}},
    {"Korvane5110", "5110", nullptr, 3, {kSpecToSrc, kMaxImage, kCameraStep},
     {nullptr, nullptr, nullptr}, kSetupTitle,
     "Info can be found in registry or on setup window (%d)",
     {"Spec to Src distance(~264mm)", "Max image size(~27mm)", " Camera Movement Step(~65.0mm)"},
     {"0.0", "0.0", "65.0"}},
    {"Korvane5210", "5210", "Korvane5210.ini", 3, {kPixelsAtMin, kMaxSourceToObject, kCameraStep},
     {kPixelsAtMin, kMaxSourceToObject, kCameraStep}, kSetupTitle, kIniMessage,
     {"Pixels at Min. Magnification in um (~5.6)", "Maximum Source to Object in mm (~203)",
      "Camera Movement Step mm (~50)"},
     {"0.0", "0.0", "0.0"}},
    {"Korvane6310", "6310", "Korvane6310.ini", 2, {kMaxSourceToCamera, kMaxSourceToObject, nullptr},
     {nullptr, nullptr, nullptr}, nullptr, nullptr, {nullptr, nullptr, nullptr},
     {nullptr, nullptr, nullptr}},
};

const BallScannerModel* FindByNumber(const std::string& scannerName, const char* number) {
    const size_t at = scannerName.find(number);
    // A number at the very start does not count: "Korvane5120" matches at position 7, while plain
    // "5120" gives null. Only the first occurrence is looked at.
    if (at == std::string::npos || at == 0) return nullptr;
    for (const BallScannerModel& model : kModels)
        if (std::strcmp(model.number, number) == 0) return &model;
    return nullptr;
}

// Both bounds are exclusive, and a NaN fails because both comparisons are false.
bool Between(float v, float low, float high) { return low < v && v < high; }

}  // namespace

const BallScannerModel* BallScannerModels(int& count) {
    count = static_cast<int>(std::size(kModels));
    return kModels;
}

const BallScannerModel* FindBallScannerModel(const std::string& scannerName) {
    // The numbers are unique in the table, so the row found by the inner search is the one being
    // tested here.
    for (const BallScannerModel& model : kModels)
        if (const BallScannerModel* found = FindByNumber(scannerName, model.number)) return found;
    return nullptr;
}

const BallScannerModel* FindBallSystemIniModel(const std::string& scannerName) {
    // "5110" is left out because its row has no system ini. The order also differs from the table:
    // a name holding both "5230" and "5210" gives the 5210 model here but the 5230 one in
    // FindBallScannerModel.
    for (const char* number : {"5120", "5210", "5220", "6310", "5230"})
        if (const BallScannerModel* found = FindByNumber(scannerName, number)) return found;
    return nullptr;
}

// The array must hold keyCount values, since the third is read for "5210".
bool BallIniValuesPass(const BallScannerModel& model, const float* v) {
    const std::string number = model.number;
    if (number == "5120") return Between(v[0], 163, 363) && Between(v[1], 20, 140);
    if (number == "5230") return v[0] > 1 && v[1] > 1;
    if (number == "5220") return Between(v[0], 1, 100) && Between(v[1], 20, 420);
    if (number == "5210")
        return Between(v[0], 1, 10) && Between(v[1], 20, 420) && Between(v[2], 10, 100);
    // Models without a range above, "5110" and "6310", fail whatever their values are.
    return false;
}

bool BallPromptValuesPass(const BallScannerModel& model, const float* v) {
    const std::string number = model.number;
    // These bounds are inclusive and narrower than the ini check: a pixel size of 25 passes from
    // the ini but not from the prompt.
    if (number == "5230") return v[0] >= 2 && v[0] <= 20 && v[1] >= 10 && v[1] <= 180;
    if (number == "5110") return Between(v[0], 100, 500) && Between(v[1], 1, 140);
    // The remaining models share the ini ranges, so "6310" fails here too.
    return BallIniValuesPass(model, v);
}

bool BallModelValuesMissing(const BallScannerModel& model, const float* values) {
    // The first value has the finer limit: 0.005 is present as the first value but missing as the
    // second.
    if (values[0] < 0.001f) return true;
    for (int i = 1; i < model.keyCount; ++i)
        if (values[i] < 0.01f) return true;
    return false;
}

int BallCameraTypeFromLog(const std::string& logPath) {
    std::string text = ReadIniText(logPath.c_str(), "Acquisition", "Type Of Scan", 255);
    // Lower case makes the searches below ignore case; the unsigned char parameter keeps tolower
    // defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "ccd" is tested first, so a text holding both words gives 2.
    if (text.find("ccd") != std::string::npos) return 2;
    if (text.find("flat") != std::string::npos) return 1;
    return 0;
}
