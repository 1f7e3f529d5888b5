/*
 * Opens a regular file read-only and reads from it at given offsets, turning each errno into a
 * cause code. Open must succeed before ReadAt, and the destructor closes the descriptor.
 */
#include "platform/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_error_cause.h"
#include "platform/vector_io.h"

InputFile::~InputFile() {
    if (fd_ >= 0) close(fd_);
}

int InputFile::Open(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileErrorCause(errno);
    struct stat info;
    if (fstat(fd, &info) != 0) {
        // Taken before close, which may overwrite errno.
        const int cause = FileErrorCause(errno);
        close(fd);
        return cause;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return FileErrorCause(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    // Stored only after every check has passed, so a failed Open leaves the members untouched.
    fd_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
    return 0;
}

int InputFile::ReadAt(uint64_t offset, void* buffer, size_t bytes, size_t& got) const {
    iovec one{buffer, bytes};
    return ReadAt(offset, &one, 1, got);
}

int InputFile::ReadAt(uint64_t offset, const iovec* buffers, size_t count, size_t& got) const {
    const int err =
        TransferPieces(buffers, count, got, [&](const iovec* batch, int n, size_t done) {
            // preadv does not move the file position, so the bytes already read are added to the
            // offset for each further batch.
            return preadv(fd_, batch, n, static_cast<off_t>(offset + done));
        });
    return err == 0 ? 0 : FileErrorCause(err);
}
