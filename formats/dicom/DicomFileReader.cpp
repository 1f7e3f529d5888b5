/*
 * Serves small sequential reads from one buffer, refilled from the current position whenever that
 * position lies outside the buffered range.
 */
#include "formats/dicom/DicomFileReader.h"

#include <algorithm>
#include <cstring>

bool DicomFileReader::Fill() {
    if (failed_ || position_ >= Size()) return false;
    size_t got = 0;
    if (file_.ReadAt(position_, buffer_, sizeof buffer_, got) != 0) {
        failed_ = true;
        return false;
    }
    bufferStart_ = position_;
    bufferLength_ = got;
    return got > 0;
}

size_t DicomFileReader::Read(void* target, size_t n) {
    auto* out = static_cast<unsigned char*>(target);
    size_t done = 0;
    while (done < n) {
        if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
            if (!Fill()) break;
        }
        const size_t offset = static_cast<size_t>(position_ - bufferStart_);
        const size_t part = std::min(n - done, bufferLength_ - offset);
        std::memcpy(out + done, buffer_ + offset, part);
        done += part;
        position_ += part;
    }
    // A read error voids even the bytes already copied, and failed_ stays set; the end of the file
    // gives a short count instead.
    return failed_ ? 0 : done;
}
