#pragma once
// A file opened for reading by the image readers. Every failure is returned as the cause code of
// the file layer (1 to 13), so the readers can hand it on unchanged; reads are positioned, so
// one object may serve scattered reads without a seek.
#include <cstddef>
#include <cstdint>
#include <sys/uio.h>

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // 0 on success, else the cause code of the failed open.
    int Open(const char* path);
    uint64_t Size() const { return size_; }

    // Reads up to `bytes` bytes at `offset`; `got` receives how many were there before the end of
    // the file. Returns 0, or the cause code of a failed read.
    int ReadAt(uint64_t offset, void* buffer, size_t bytes, size_t& got) const;
    // The same into several buffers one after another, in as few system calls as the kernel
    // allows: rows land where they belong without a copy.
    int ReadAt(uint64_t offset, const iovec* buffers, size_t count, size_t& got) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};
