#pragma once
// The version resource of a program file, by default Tarvel's own, as the About box, the
// start-up and the log writers show and record it.
#include <cstdint>

// The fixed part of a version resource: 13 32-bit words.
struct VS_FIXEDFILEINFO {
    uint32_t dwSignature;
    uint32_t dwStrucVersion;
    uint32_t dwFileVersionMS;
    uint32_t dwFileVersionLS;
    uint32_t dwProductVersionMS;
    uint32_t dwProductVersionLS;
    uint32_t dwFileFlagsMask;
    uint32_t dwFileFlags;
    uint32_t dwFileOS;
    uint32_t dwFileType;
    uint32_t dwFileSubtype;
    uint32_t dwFileDateMS;
    uint32_t dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

struct FileVersionInfo {
    VS_FIXEDFILEINFO fixedInfo;
    char versionText[260];  // "Version: " and the product version numbers
    char productName[260];
    char legalNotice[260];
    char comments[260];
};

// Fills `info` from the resource of the file at `path` (null: Tarvel's own). The version text
// has 4 numbers for 4 or more `components`, 3 for 3, else 2. Returns 1 when the fixed
// information, the version text and the translation table were read, else 0.
int GetVersionInfo(FileVersionInfo* info, const char* path, int components);
