#pragma once
// A file written under a temporary name beside its destination and renamed over it only when
// complete, so that a failed write never leaves a half-written file where a good one was.
// A destination that is a symbolic link is followed: the file it names is replaced and the link
// stays. A replaced file keeps its permissions; a new one gets the usual ones less the umask.
// Every failure is returned as the cause code of the file layer (1 to 13).
#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>

// The file that replacing `path` writes: the path with its links resolved, else `path` itself
// (a file that does not exist yet).
std::string ReplacedFilePath(const std::string& path);

class ReplacingFile {
public:
    ReplacingFile() = default;
    // Removes the temporary file when Commit was not reached.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // How a destination that does not exist yet is written: through a temporary name, as a
    // replacement always is, or under its own name from the start. The second suits the files of
    // a new image series, where a rename per file costs about as much as writing it. Either way
    // a write that fails or is not committed leaves no file behind.
    enum class NewFile { kThroughTemporary, kUnderItsName };

    // 0 on success, else the cause code of the failed create.
    int Create(const char* path, NewFile newFile = NewFile::kThroughTemporary);
    int Write(const void* data, size_t bytes);
    // Writes several pieces one after another, in as few system calls as the kernel allows.
    int Write(const iovec* pieces, size_t count);
    // Flushes to the disk when asked, closes and renames over the destination.
    int Commit(bool flush);

private:
    int CreateTemporary(bool exists, const struct stat& replaced);

    int fd_ = -1;
    std::string path_;
    std::string temporary_;  // the file written, removed unless committed
    bool underItsName_ = false;
    bool replaces_ = false;    // a file lies under the name
    bool seriesFile_ = false;  // a file of an image series (NewFile::kUnderItsName)
};
