#pragma once
// One page (or band of rows) of a MemManager, seen as an image plane of the store's pixel type,
// so that a disk-backed slice is read and written like an image in memory.
//
// The page is copied into a buffer rather than mapped: on these machines setting up the page
// tables of a fresh file mapping costs about fifteen times more than reading the same bytes, and
// a view is used whole. All views of one page share the store's buffer of that page (see
// SharedPage); the rows of writable views go back to the file when the last of them detaches,
// and a read-only view never writes.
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

    // Attaches page `page` of store (rows firstRow ... firstRow + rowCount - 1 when either is
    // nonzero) and the plane of the store's pixel size. errorText, when given, holds 512
    // characters. Nonzero on success; 0 also when writing the previously attached page back
    // failed.
    int AttachPage(MemManager* store, int32_t page, int readOnly, uint32_t firstRow,
                   uint32_t rowCount, char* errorText);
    // 0 (with the message) when this was the page's last writable view and its rows could not
    // be written back: they are lost.
    int Detach(char* errorText = nullptr);

private:
    SharedPage* shared_ = nullptr;
};
