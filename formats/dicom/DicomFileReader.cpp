#include "formats/dicom/DicomFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DicomFileReader::~DicomFileReader()
{
    Close();
}

bool DicomFileReader::Open(const char* name)
{
    Close();
    fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
        Close();
        return false;
    }
    size_ = static_cast<uint64_t>(info.st_size);
    return true;
}

void DicomFileReader::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    failed_ = false;
    position_ = bufferStart_ = 0;
    bufferLength_ = 0;
    size_ = 0;
}

bool DicomFileReader::Fill()
{
    if (fd_ < 0 || failed_ || position_ >= size_)
        return false;
    ssize_t got;
    do {
        got = ::pread(fd_, buffer_, sizeof buffer_, static_cast<off_t>(position_));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        failed_ = true;
        return false;
    }
    bufferStart_ = position_;
    bufferLength_ = static_cast<size_t>(got);
    return bufferLength_ > 0;
}

size_t DicomFileReader::Read(void* target, size_t n)
{
    auto* out = static_cast<unsigned char*>(target);
    size_t done = 0;
    while (done < n) {
        if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
            if (!Fill())
                break;
        }
        const size_t offset = static_cast<size_t>(position_ - bufferStart_);
        const size_t part = std::min(n - done, bufferLength_ - offset);
        std::memcpy(out + done, buffer_ + offset, part);
        done += part;
        position_ += part;
    }
    return failed_ ? 0 : done;
}
