/*
 * Keeps a registration result in a scan log and gets it back. WriteCoRegistration and
 * ReadCoRegistration share the key names and the order of the nine numbers, so both must change
 * together. The log holds shifts in micrometres: pixel shifts pass through ShiftsToMicrometres
 * before writing and through ShiftsToPixels after reading, with the same common matrix. The last
 * two functions name and make a copy of a log.
 */
#include "registration3d/engine/co_registration.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/settings.h"
#include "formats/file_names.h"
#include "platform/ReplacingFile.h"
#include "platform/c_locale.h"

namespace {

// These texts are part of the log format; changing one makes values in existing logs unreadable.
constexpr const char* kReferenceKey = "Reference image volume";
constexpr const char* kParametersKey = "Rigid transformation parameters";
constexpr const char* kFlipXKey = "Target image flip in X";
constexpr const char* kFlipYKey = "Target image flip in Y";

bool FileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// The file name without folder, cut before its sequence digits and four-character extension.
std::string NameStem(const std::string& path, int digits) {
    // "pet_0012.img" with 4 digits has 12 characters, so 4 are kept: "pet_".
    std::string name = GetFileName(path);
    const long keep = long(name.size()) - digits - 4;
    return keep > 0 ? name.substr(0, size_t(keep)) : std::string();
}

// "%f, %f, %f, %f, %f, %f, %f, %f, %f" in the C locale and nothing after it.
bool ParseNineNumbers(const std::string& text, float values[9]) {
    const char* p = text.c_str();
    for (int k = 0; k < 9; ++k) {
        char* end = nullptr;
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        values[k] = float(StrToDoubleC(p, &end));
        if (end == p) return false;
        p = end;
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        // A comma must follow each of the first eight numbers; after the ninth only white space
        // may remain.
        if (k < 8 && *p++ != ',') return false;
    }
    return *p == '\0';
}

}  // namespace

bool ReadCoRegistration(RigidTransParams& params, int& flipX, int& flipY, const std::string& log,
                        const char* referenceToMatch, std::string* referenceOut, int digits) {
    if (!FileExists(log)) return false;
    params = RigidTransParams{};
    const char* file = log.c_str();
    if (referenceToMatch != nullptr || referenceOut != nullptr) {
        const std::string stored = ReadIniText(file, kCoRegistrationSection, kReferenceKey, 255);
        if (stored.size() < 4) return false;
        // Handed out before the comparison, so the caller learns the stored path even when it does
        // not match.
        if (referenceOut != nullptr) *referenceOut = stored;
        if (referenceToMatch != nullptr &&
            strcasecmp(NameStem(stored, digits).c_str(),
                       NameStem(referenceToMatch, digits).c_str()) != 0)
            return false;
    }
    const std::string text = ReadIniText(file, kCoRegistrationSection, kParametersKey, 255);
    if (text.size() < 4) return false;
    float values[9] = {};
    if (!ParseNineNumbers(text, values)) return false;
    // Relies on RigidTransParams starting with nine floats in the order shift, angle, scale.
    // Parsing into a separate array first keeps params at identity when the text is malformed.
    std::memcpy(&params, values, sizeof values);
    flipX = ReadIniInt(file, kCoRegistrationSection, kFlipXKey, 0);
    flipY = ReadIniInt(file, kCoRegistrationSection, kFlipYKey, 0);
    // When a scale fails this test, params and the flips already hold the values read, so callers
    // must go by the result.
    return params.scale[0] > 0.1f && params.scale[1] > 0.1f && params.scale[2] > 0.1f;
}

bool WriteCoRegistration(const std::string& log, const std::string& reference,
                         const RigidTransParams& m, int flipX, int flipY) {
    const char* file = log.c_str();
    const std::string values =
        FormatC("%f, %f, %f, %f, %f, %f, %f, %f, %f", m.shift[0], m.shift[1], m.shift[2],
                m.angle[0], m.angle[1], m.angle[2], m.scale[0], m.scale[1], m.scale[2]);
    // Stops at the first failure, leaving the keys written before it in the log.
    return WriteIniString(file, kCoRegistrationSection, kReferenceKey, reference.c_str()) &&
           WriteIniString(file, kCoRegistrationSection, kParametersKey, values.c_str()) &&
           WriteIniInt(file, kCoRegistrationSection, kFlipXKey, flipX) &&
           WriteIniInt(file, kCoRegistrationSection, kFlipYKey, flipY);
}

// A shift of 3 pixels at pixel size 0.2 becomes 600; angles and scales pass unchanged.
RigidTransParams ShiftsToMicrometres(const RigidTransParams& p, const ImgDscpGlobal& common) {
    RigidTransParams m = p;
    m.shift[0] = p.shift[0] * common.pixelSizeX * 1000;
    m.shift[1] = p.shift[1] * common.pixelSizeY * 1000;
    m.shift[2] = p.shift[2] * common.pixelSizeZ * 1000;
    return m;
}

// Divides by the pixel sizes, so none of them may be zero.
RigidTransParams ShiftsToPixels(const RigidTransParams& m, const ImgDscpGlobal& common) {
    RigidTransParams p = m;
    p.shift[0] = m.shift[0] / (common.pixelSizeX * 1000);
    p.shift[1] = m.shift[1] / (common.pixelSizeY * 1000);
    p.shift[2] = m.shift[2] / (common.pixelSizeZ * 1000);
    return p;
}

// Keeps the folder: "/d/ct0012.img" with 4 digits gives "/d/ct_Copy.log".
std::string LogCopyName(const std::string& firstFile, int digits) {
    const long keep = long(firstFile.size()) - digits - 4;
    return (keep > 0 ? firstFile.substr(0, size_t(keep)) : std::string()) + "_Copy.log";
}

bool CopyLogReplacing(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    std::vector<char> bytes;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 both at the end and on an error; without this check a partly read log could
    // replace a whole one.
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (readFailed) return false;
    ReplacingFile out;
    return out.Create(to.c_str()) == 0 && out.Write(bytes.data(), bytes.size()) == 0 &&
           out.Commit(true) == 0;
}
