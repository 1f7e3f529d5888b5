#pragma once
// The sequential reader the DICOM parser walks a file with: reads of a few bytes served from one
// buffer, seeks that only move the position (also past the end), and a failure flag for a read
// error, so that a header parse costs one or two system calls per small file.
#include <cstddef>
#include <cstdint>

class DicomFileReader {
public:
    DicomFileReader() = default;
    DicomFileReader(const DicomFileReader&) = delete;
    DicomFileReader& operator=(const DicomFileReader&) = delete;
    ~DicomFileReader();

    bool Open(const char* name);
    void Close();

    // Bytes copied into `target`: fewer than n at the end of the file, 0 after a read error.
    size_t Read(void* target, size_t n);
    void Seek(uint64_t position) { position_ = position; }
    void Skip(uint64_t n) { position_ += n; }
    uint64_t Position() const { return position_; }
    uint64_t Size() const { return size_; }
    bool Failed() const { return failed_; }

private:
    bool Fill();

    int fd_ = -1;
    bool failed_ = false;
    uint64_t position_ = 0;
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
    uint64_t size_ = 0;
    unsigned char buffer_[16384];
};
