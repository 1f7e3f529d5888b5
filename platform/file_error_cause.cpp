#include "platform/file_error_cause.h"

#include <cerrno>

int FileErrorCause(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        return 2;  // file not found
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;  // bad path
    case EMFILE:
    case ENFILE:
        return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;  // access denied
    case EBADF:
    case EINVAL:
        return 6;  // invalid file
    case EBUSY:
        return 7;  // remove current dir
    case EMLINK:
        return 8;  // directory full
    case ESPIPE:
    case EOVERFLOW:
        return 9;  // bad seek
    case EIO:
        return 10;  // hardware IO error
    case ETXTBSY:
        return 11;  // sharing violation
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
        return 12;  // lock violation
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 13;  // disk full
    default:
        return 1;  // generic error
    }
}
