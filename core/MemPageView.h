#pragma once
// One mapped page (or band of rows) of a MemManager, seen as an image plane of the store's pixel
// type, so that a disk-backed slice is read and written like an image in memory.
#include <cstddef>
#include <cstdint>

#include "core/CImg.h"
#include "core/MemManager.h"

class MemPageView {
public:
    CImg<unsigned char, float> plane8;
    CImg<unsigned short, float> plane16;
    CImg<float, float> planeFloat;
    void* viewBase = nullptr;
    uint32_t viewBytes = 0;    // bytes of a mapped band of rows; 0 for a whole page
    MemManager* owner = nullptr;
    int32_t readOnly = 1;

    MemPageView() = default;
    MemPageView(const MemPageView&) = delete;
    MemPageView& operator=(const MemPageView&) = delete;
    ~MemPageView() { Detach(); }

    // Maps page `page` of store (rows firstRow ... firstRow + rowCount - 1 when either is
    // nonzero) and attaches the plane of the store's pixel size. errorText, when given, holds
    // 512 characters. Nonzero on success.
    int AttachPage(MemManager* store, int32_t page, int readOnly, uint32_t firstRow,
                   uint32_t rowCount, char* errorText);
    void Detach();

private:
    size_t mappedBytes_ = 0;  // what munmap needs, kept even if the store is closed first
};
