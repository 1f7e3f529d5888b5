#pragma once
// A read-only mapping of a whole file; every frame read maps the file afresh, so that readers on
// several threads share nothing.
#include <cstdint>

struct DicomMappedFile {
    int file = -1;
    const uint8_t* view = nullptr;
    uint64_t size = 0;

    DicomMappedFile() = default;
    DicomMappedFile(const DicomMappedFile&) = delete;
    DicomMappedFile& operator=(const DicomMappedFile&) = delete;
    ~DicomMappedFile() { Close(); }

    int Open(const char* name);
    void Close();

    // True when [offset, offset + length) lies inside the file.
    bool Holds(uint64_t offset, uint64_t length) const {
        return offset <= size && length <= size - offset;
    }
};
