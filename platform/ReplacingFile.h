#pragma once
// A file written under a temporary name beside its destination and renamed over it only when
// complete, so that a failed write never leaves a half-written file where a good one was.
// Every failure is returned as the cause code of the file layer (1 to 13).
#include <cstddef>
#include <string>
#include <sys/uio.h>

class ReplacingFile {
public:
    ReplacingFile() = default;
    // Removes the temporary file when Commit was not reached.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // 0 on success, else the cause code of the failed create.
    int Create(const char* path);
    int Write(const void* data, size_t bytes);
    // Writes several pieces one after another, in as few system calls as the kernel allows.
    int Write(const iovec* pieces, size_t count);
    // Flushes to the disk when asked, closes and renames over the destination.
    int Commit(bool flush);

private:
    int fd_ = -1;
    std::string path_;
    std::string temporary_;
};
