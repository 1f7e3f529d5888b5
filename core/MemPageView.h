#pragma once
// One page (or band of rows) of a MemManager, seen as an image plane of the store's pixel type,
// so that a disk-backed slice is read and written like an image in memory.
//
// The page is copied into a buffer of the view rather than mapped: on these machines setting up
// the page tables of a fresh file mapping costs about fifteen times more than reading the same
// bytes, and a view is used whole. A writable view writes its bytes back when it is detached.
#include <cstddef>
#include <cstdint>

#include "core/CImg.h"
#include "core/MemManager.h"

class MemPageView {
public:
    CImg<unsigned char, float> plane8;
    CImg<unsigned short, float> plane16;
    CImg<float, float> planeFloat;
    void* viewBase = nullptr;  // the page's bytes while attached
    uint32_t viewBytes = 0;    // bytes of a band of rows; 0 for a whole page
    MemManager* owner = nullptr;
    int32_t readOnly = 1;

    MemPageView() = default;
    MemPageView(const MemPageView&) = delete;
    MemPageView& operator=(const MemPageView&) = delete;
    ~MemPageView();

    // Reads page `page` of store (rows firstRow ... firstRow + rowCount - 1 when either is
    // nonzero) and attaches the plane of the store's pixel size. errorText, when given, holds
    // 512 characters. Nonzero on success.
    int AttachPage(MemManager* store, int32_t page, int readOnly, uint32_t firstRow,
                   uint32_t rowCount, char* errorText);
    void Detach();

private:
    void* buffer_ = nullptr;   // kept from page to page, grown when a larger page comes
    size_t bufferBytes_ = 0;
    int32_t page_ = -1;        // where a writable view's bytes go back to
    uint32_t firstBlock_ = 0;
    uint32_t blockCount_ = 0;
};
