#pragma once
// The kind of an image file as the document dispatches on it, from its extension.
#include <string>

enum FileTypeIndex : int {
    kFileBmp = 0,
    kFileTif = 1,
    kFileJpg = 2,
    kFilePng = 3,
    kFileRaw = 4,
    kFilePrj = 5,
    kFileImg = 6,
    kFileF4f = 7,
    kFileDat = 8,
    kFileHdr = 9,
    kFileDcm = 10,
    kFileIif = 11,
    kFileOther = 12,
};

// The extension compared without regard to case; kFileOther when none matches.
int GetFileTypeIndex(const std::string& fileName);
