/*
 * Maps a whole regular file read-only; a step that fails unwinds through Close, so an Open that
 * returns 0 leaves the object empty.
 */
#include "formats/dicom/DicomMappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int DicomMappedFile::Open(const char* name) {
    Close();
    file = ::open(name, O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    struct stat info {};
    // An empty file is refused too, because mmap fails on a zero length.
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        Close();
        return 0;
    }
    void* mapped =
        ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED) {
        Close();
        return 0;
    }
    // Set only now, since Close unmaps any view that is not null.
    view = static_cast<const uint8_t*>(mapped);
    size = static_cast<uint64_t>(info.st_size);
    return 1;
}

void DicomMappedFile::Close() {
    if (view != nullptr) ::munmap(const_cast<uint8_t*>(view), static_cast<size_t>(size));
    if (file >= 0) ::close(file);
    file = -1;
    view = nullptr;
    size = 0;
}
