/*
 * Matches the extension against a table whose order must follow the FileTypeIndex values, because
 * the position found is returned as the kind.
 */
#include "document/engine/file_type_index.h"

#include <strings.h>

#include "formats/file_names.h"

int GetFileTypeIndex(const std::string& fileName) {
    static const char* const names[] = {"bmp", "tif", "jpg", "png", "raw", "prj",
                                        "img", "f4f", "dat", "hdr", "dcm", "iif"};
    const std::string ext = GetFileExt(fileName);
    for (int i = 0; i < kFileOther; ++i)
        if (strcasecmp(ext.c_str(), names[i]) == 0) return i;
    return kFileOther;
}
