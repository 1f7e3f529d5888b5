#pragma once
// The sequential reader the DICOM parser walks a file with: reads of a few bytes served from one
// buffer, seeks that only move the position (also past the end), and a failure flag for a read
// error, so that a header parse costs one or two system calls per small file.
#include <cstddef>
#include <cstdint>

#include "platform/InputFile.h"

class DicomFileReader {
public:
    bool Open(const char* name) { return file_.Open(name) == 0; }

    // Bytes copied into `target`: fewer than n at the end of the file, 0 after a read error.
    size_t Read(void* target, size_t n);
    void Seek(uint64_t position) { position_ = position; }
    void Skip(uint64_t n) { position_ += n; }
    uint64_t Position() const { return position_; }
    uint64_t Size() const { return file_.Size(); }
    bool Failed() const { return failed_; }

private:
    bool Fill();

    InputFile file_;
    bool failed_ = false;
    uint64_t position_ = 0;
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
    unsigned char buffer_[16384];
};
