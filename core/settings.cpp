/*
 * Stores and fetches single settings, either as registry values or as ini entries. Registry calls
 * walk down from the root through Software, the brand and the application to the section, closing
 * each handle they have passed. Readers only open keys, so an absent level leads to the default,
 * while writers create the levels below Software. Fractional numbers travel as C-locale text in
 * both stores. The key functions return an open handle that the caller must close; the value
 * functions close their own.
 */
#include "core/settings.h"

#include <algorithm>
#include <cstring>

#include "platform/c_locale.h"
#include "platform/profile_file.h"

namespace {

constexpr const char* kBrand = "Korvane";

// Closes a key handle when it goes out of scope.
struct KeyCloser {
    // May be null. Every copy would close the same handle again, so a KeyCloser stays a local of
    // one function.
    HKEY key;
    ~KeyCloser() {
        if (key) RegCloseKey(key);
    }
};

// Opens `name` below `parent` (closing `parent`), for reading or, with `create`, creating it.
HKEY Descend(HKEY parent, const char* name, bool create) {
    // Passing null through lets the calls nest without a check at each level.
    if (!parent) return nullptr;
    // The child is opened in the return expression, before this destructor closes the parent it is
    // opened from.
    KeyCloser closer{parent};
    return create ? RegCreateKey(parent, name) : RegOpenKey(parent, name, false);
}

}  // namespace

std::string FormatDecimals(double value, int decimals) {
    // With 2 decimals 2.5 becomes "2.50"; a count of 0 falls outside the range and gives
    // "2.500000", not "3".
    if (decimals >= 1 && decimals <= 6) return FormatC("%.*f", decimals, value);
    return FormatC("%f", value);
}

HKEY CreateRegAppKey(HKEY root, const char* application) {
    if (!application) return nullptr;
    // Software is opened, not created. Its handle goes to Descend, which closes it; root never
    // does, so it stays open for the caller.
    HKEY software = RegOpenKey(root, "Software", true);
    return Descend(Descend(software, kBrand, true), application, true);
}

HKEY CreateRegSectionKey(HKEY root, const char* application, const char* section) {
    // Tested before the call below, so a null section leaves no newly created application key
    // behind.
    if (!section) return nullptr;
    return Descend(CreateRegAppKey(root, application), section, true);
}

HKEY OpenRegAppKey(HKEY root, const char* application) {
    if (!application) return nullptr;
    HKEY software = RegOpenKey(root, "Software", false);
    return Descend(Descend(software, kBrand, false), application, false);
}

HKEY OpenRegSectionKey(HKEY root, const char* application, const char* section) {
    if (!section) return nullptr;
    return Descend(OpenRegAppKey(root, application), section, false);
}

int ReadRegStringEx(HKEY root, const char* application, const char* section, const char* name,
                    const char* defaultText, char* buffer, int length) {
    length = std::max(length, 0);
    // This fill supplies the terminating zero, as the copies below add none. With length 4 and
    // "abcdef" stored, 4 characters are copied and the fifth byte stays 0. Even a length of 0
    // writes one byte.
    if (buffer) std::memset(buffer, 0, static_cast<size_t>(length) + 1);
    if (name) {
        KeyCloser key{OpenRegSectionKey(root, application, section)};
        if (key.key) {
            if (const std::optional<RegValue> value = RegQueryValue(key.key, name)) {
                if (!buffer) return static_cast<int>(value->data.size());
                // The last stored byte is taken as the terminator and not counted; the test for
                // empty data keeps size() - 1 from wrapping. A value that exists but is empty
                // gives 0 characters, not the default.
                const size_t count = std::min(
                    value->data.empty() ? size_t{0} : value->data.size() - 1, size_t(length));
                std::memcpy(buffer, value->data.data(), count);
                return static_cast<int>(count);
            }
        }
    }
    // Without a buffer a missing value gives 0, whatever the default text.
    if (!defaultText || !buffer) return 0;
    const size_t count = std::min(std::strlen(defaultText), size_t(length));
    std::memcpy(buffer, defaultText, count);
    return static_cast<int>(count);
}

int ReadRegString(const char* application, const char* section, const char* name,
                  const char* defaultText, char* buffer, int length) {
    return ReadRegStringEx(HKEY_CURRENT_USER, application, section, name, defaultText, buffer,
                           length);
}

int32_t ReadRegInt(const char* application, const char* section, const char* name,
                   int32_t defaultValue) {
    if (!name || !section) return defaultValue;
    KeyCloser key{OpenRegSectionKey(HKEY_CURRENT_USER, application, section)};
    if (!key.key) return defaultValue;
    const std::optional<RegValue> value = RegQueryValue(key.key, name);
    // The value is read into a 4-byte slot: longer data does not fit and fails.
    if (!value || value->data.size() > 4) return defaultValue;
    // Starts at zero because shorter data fills only the first bytes: on a little-endian machine
    // the two bytes 34 12 (hex) give 0x1234, and empty data gives 0.
    int32_t slot = 0;
    std::memcpy(&slot, value->data.data(), value->data.size());
    return slot;
}

float ReadRegFloat(const char* application, const char* section, const char* name,
                   float defaultValue) {
    char text[256] = {};
    size_t count = 0;
    if (name && section) {
        KeyCloser key{OpenRegSectionKey(HKEY_CURRENT_USER, application, section)};
        if (key.key)
            if (const std::optional<RegValue> value = RegQueryValue(key.key, name);
                value && !value->data.empty()) {
                // At most 254 of the 256 zeroed bytes are overwritten, so the text stays
                // terminated.
                count = std::min(value->data.size() - 1, size_t{254});
                std::memcpy(text, value->data.data(), count);
            }
    }
    // A missing key, a missing value and a value holding just its terminator all arrive here with
    // a count of 0.
    if (count == 0) return defaultValue;
    return static_cast<float>(StrToDoubleC(text));
}

int WriteRegStringEx(HKEY root, const char* application, const char* section, const char* name,
                     const char* text) {
    if (!section) return 0;
    if (!name) {
        // Deleting a section needs its parent open, and this call creates the application key if
        // it is absent.
        KeyCloser app{CreateRegAppKey(root, application)};
        return app.key && RegDeleteKey(app.key, section) ? 1 : 0;
    }
    KeyCloser key{CreateRegSectionKey(root, application, section)};
    if (!key.key) return 0;
    // The section key already exists at this point, even when the null text asks only for a
    // deletion.
    const bool ok = text ? RegSetString(key.key, name, text) : RegDeleteValue(key.key, name);
    return ok ? 1 : 0;
}

int WriteRegString(const char* application, const char* section, const char* name,
                   const char* text) {
    return WriteRegStringEx(HKEY_CURRENT_USER, application, section, name, text);
}

int WriteRegInt(const char* application, const char* section, const char* name, int32_t value) {
    if (!name || !section) return 0;
    KeyCloser key{CreateRegSectionKey(HKEY_CURRENT_USER, application, section)};
    // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF, which ReadRegInt copies back
    // into an int32_t as -1.
    return key.key && RegSetDword(key.key, name, static_cast<uint32_t>(value)) ? 1 : 0;
}

int WriteRegFloat(const char* application, const char* section, const char* name, float value,
                  int decimals) {
    return WriteRegString(application, section, name, FormatDecimals(value, decimals).c_str());
}

uint32_t ReadIniString(const char* file, const char* section, const char* key,
                       const char* defaultText, char* buffer, uint32_t size) {
    return GetPrivateProfileStringA(section, key, defaultText, buffer, size, file);
}

std::string ReadIniText(const char* file, const char* section, const char* key,
                        uint32_t maxLength) {
    std::string value(size_t{maxLength} + 1, '\0');
    // The extra byte is room for the terminator. The call returns the character count without it,
    // so the resize cuts the string to the text: with maxLength 5, six bytes are offered and at
    // most five kept.
    value.resize(GetPrivateProfileStringA(section, key, "", value.data(), maxLength + 1, file));
    return value;
}

int ReadIniInt(const char* file, const char* section, const char* key, int defaultValue) {
    return GetPrivateProfileIntA(section, key, defaultValue, file);
}

float ReadIniFloat(const char* file, const char* section, const char* key, float defaultValue) {
    char text[256];
    // A size of 254 includes the terminator, so at most 253 characters are read.
    if (GetPrivateProfileStringA(section, key, "", text, 254, file) == 0) return defaultValue;
    return static_cast<float>(StrToDoubleC(text));
}

int WriteIniString(const char* file, const char* section, const char* key, const char* text) {
    return WritePrivateProfileStringA(section, key, text, file);
}

int WriteIniInt(const char* file, const char* section, const char* key, int value) {
    return WritePrivateProfileStringA(section, key, FormatC("%d", value).c_str(), file);
}

int WriteIniFloat(const char* file, const char* section, const char* key, float value,
                  int decimals) {
    return WritePrivateProfileStringA(section, key, FormatDecimals(value, decimals).c_str(), file);
}

int DeleteIniKey(const char* file, const char* section, const char* key) {
    // A null text makes the profile call remove the key.
    return WritePrivateProfileStringA(section, key, nullptr, file);
}

int DeleteIniSection(const char* file, const char* section) {
    // A null key makes it remove the section with all its keys.
    return WritePrivateProfileStringA(section, nullptr, nullptr, file);
}
