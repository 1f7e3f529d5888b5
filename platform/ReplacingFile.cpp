#include "platform/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/close_later.h"
#include "platform/file_error_cause.h"
#include "platform/vector_io.h"

namespace {

// Names of temporary files differ per process and per call, so that two writers of one
// destination never share a temporary file.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".~%d-%u.tmp", static_cast<int>(getpid()), counter++);
    return path + suffix;
}

}  // namespace

std::string ReplacedFilePath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) {
        close(fd_);
        unlink(temporary_.c_str());
    }
}

int ReplacingFile::Create(const char* path, NewFile newFile) {
    underItsName_ = false;
    replaces_ = false;
    seriesFile_ = newFile == NewFile::kUnderItsName;
    // O_EXCL makes the file only where nothing at all lies under the name, not even a dangling
    // link, so there is nothing to resolve or replace; anything found there (EEXIST) is replaced
    // through a temporary name instead. Nothing but the file made here is ever removed.
    if (newFile == NewFile::kUnderItsName) {
        fd_ = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            path_ = temporary_ = path;
            underItsName_ = true;
            return 0;
        }
        if (errno != EEXIST) return FileErrorCause(errno);
    }
    struct stat replaced;
    path_ = ReplacedFilePath(path);
    replaces_ = stat(path_.c_str(), &replaced) == 0;
    return CreateTemporary(replaces_, replaced);
}

int ReplacingFile::CreateTemporary(bool exists, const struct stat& replaced) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = TemporaryName(path_);
        // A new file gets the usual permissions less the umask, as a file written in place would.
        // A replacement is never readable by more people than the file it replaces, not even
        // before its permissions are set exactly.
        const mode_t mode = exists ? replaced.st_mode & 0777 : 0666;
        fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ < 0 && errno == EEXIST) continue;
        if (fd_ < 0) return FileErrorCause(errno);
        if (exists && fchmod(fd_, replaced.st_mode & 07777) != 0) {
            const int cause = FileErrorCause(errno);
            close(fd_);
            fd_ = -1;
            unlink(temporary_.c_str());
            return cause;
        }
        return 0;
    }
    return FileErrorCause(EEXIST);
}

int ReplacingFile::Write(const iovec* pieces, size_t count) {
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) total += pieces[i].iov_len;
    size_t done = 0;
    const int err = TransferPieces(pieces, count, done, [&](const iovec* batch, int n, size_t) {
        const ssize_t w = writev(fd_, batch, n);
        // A write that moves nothing would never end: report the disk as full.
        if (w == 0) errno = ENOSPC;
        return w == 0 ? -1 : w;
    });
    if (err != 0) return FileErrorCause(err);
    return done == total ? 0 : FileErrorCause(ENOSPC);
}

int ReplacingFile::Write(const void* data, size_t bytes) {
    const iovec one{const_cast<void*>(data), bytes};
    return Write(&one, 1);
}

int ReplacingFile::Commit(bool flush) {
    if (flush && fsync(fd_) != 0) return FileErrorCause(errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        const int cause = FileErrorCause(errno);
        unlink(temporary_.c_str());
        return cause;
    }
    if (underItsName_) return 0;
    // A series written over an earlier one holds each replaced file across the rename and lets
    // it go on the background closer: freeing its blocks (its data written first when it is
    // recent, on ext4 with discard a wait for the disk) then happens neither inside the rename
    // nor on this thread, and the series goes at the pace of its new files.
    const int replaced = replaces_ && seriesFile_ ? open(path_.c_str(), O_PATH | O_CLOEXEC) : -1;
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int cause = FileErrorCause(errno);
        unlink(temporary_.c_str());
        if (replaced >= 0) close(replaced);
        return cause;
    }
    CloseLater(replaced);
    return 0;
}
