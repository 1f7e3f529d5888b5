/*
 * Gets and frees the zero-filled block behind a byte run; a view is merely forgotten, since only
 * an owned block is freed.
 */
#include "formats/dicom/DicomBuffer.h"

#include <cstdlib>

bool DicomBuffer::Allocate(uint64_t n) {
    Release();
    if (n == 0 || n > SIZE_MAX) return false;
    data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(n), 1));
    if (data == nullptr) return false;
    owned = 1;
    length = n;
    return true;
}

void DicomBuffer::Release() {
    if (owned) std::free(data);
    data = nullptr;
    owned = 0;
    length = 0;
}
