#pragma once
// Tarvel's stand-in for the user's registry hive: a hierarchy of keys below one root, each key
// holding named values of two types, text (stored with its terminating zero) and 32-bit
// integers. Key and value names compare without regard to case. The whole hive lives in one
// text file, "registry.txt" in Korvane/Tarvel/ under $TARVEL_CONFIG_HOME (else
// $XDG_CONFIG_HOME, else ~/.config); every change rewrites it whole under a lock, so two running
// copies never lose each other's changes and a crash never leaves it half written.
//
// The root key always holds "Software". Handles are plain records of the key's path and the
// access it was opened with; the key itself may be deleted while a handle is open, after which
// the handle's operations fail.
#include <cstdint>
#include <optional>
#include <string>

constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_DWORD = 4;

struct RegKey {
    std::string path;  // names from the root, separated by '\', as first created
    bool writable = false;
};
using HKEY = RegKey*;

// The current user's root key; closing it does nothing.
extern const HKEY HKEY_CURRENT_USER;

struct RegValue {
    uint32_t type = 0;
    std::string data;  // the stored bytes: text and its terminating zero, or 4 little-endian bytes
};

// The file that holds the store.
std::string RegistryFilePath();

// Opens the existing subkey `name` (one level, no '\') of `parent`; null when it does not exist.
HKEY RegOpenKey(HKEY parent, const char* name, bool forWriting);
// Opens the subkey `name` for writing, creating it when missing; null on failure.
HKEY RegCreateKey(HKEY parent, const char* name);
void RegCloseKey(HKEY key);

std::optional<RegValue> RegQueryValue(HKEY key, const char* name);
bool RegSetString(HKEY key, const char* name, const char* text);
bool RegSetDword(HKEY key, const char* name, uint32_t value);
bool RegDeleteValue(HKEY key, const char* name);
// Deletes the subkey `name` of `parent`; it must exist and hold no subkeys of its own.
bool RegDeleteKey(HKEY parent, const char* name);
