/*
 * Reserves a uniquely named empty file through mkstemp, keeps only its path for writers to reopen,
 * and unlinks that path on destruction.
 */
#include "platform/staging_file.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/temp_folder.h"

StagingFile::StagingFile(const char* stem) {
    const std::string folder = TarvelTempFolder();
    if (folder.empty()) return;
    std::string name = folder + "/" + stem + "XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return;
    close(fd);
    path_ = name;
}

StagingFile::~StagingFile() {
    if (!path_.empty()) unlink(path_.c_str());
}
