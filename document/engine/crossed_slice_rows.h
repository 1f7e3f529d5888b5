#pragma once
// A turned row and column cut from a slice in the page store need only the pixels they cross.
// Each line is read either as the band of rows it crosses, from the pages, or as the band of
// columns it crosses, from the store's column copy (whole columns of a run of slices in one read
// each), whichever way the two lines together cost the least (the copy's bytes are also turned
// over into the page's rows). Only those reach the page buffer; the sampler reads nothing else of
// it, and the rest stays as it was.
#include <cstdint>
#include <vector>

#include "core/MemManager.h"
#include "core/turned_line_reach.h"

class CrossedSliceRows {
public:
    // `row` and `column`: what the turned row and column read of one slice (an empty reach for a
    // line not wanted); `bytes` a sample's bytes (1 or 2), one sample a pixel.
    CrossedSliceRows(MemManager& pages, int32_t height, uint32_t bytes, const TurnedLineReach& row,
                     const TurnedLineReach& column);

    // Slices [first, last) come next, one after another: the columns that lines take from the
    // column copy are read for runs of them at once. Without a current copy every line is read
    // from the pages instead.
    void BeginSlices(int32_t first, int32_t last);
    // The row table of slice i (within the last BeginSlices), holding what the lines read; null
    // when a read fails.
    uint8_t** Load(int32_t i);

private:
    bool ReadRows(int32_t i, PixelSpan rows);
    // The copy's columns of a run of slices from i.
    void ReadRun(int32_t i);
    void PlaceColumns(int32_t i);

    MemManager& pages_;
    int32_t height_;
    uint32_t bytes_;
    std::vector<PixelSpan> allRows_;    // every line's rows, from the pages
    std::vector<PixelSpan> pageRows_;   // the rows of the lines the pages serve beside the copy
    PixelSpan copyColumns_, copyRows_;  // what the copy serves; empty when nothing
    bool fromCopy_ = false;             // the copy's columns of the current slices are read
    int32_t first_ = 0, count_ = 0;     // the run whose columns band_ holds
    int32_t runEnd_ = 0, last_ = 0;
    size_t pitch_ = 0;  // bytes from one column's run in band_ to the next
    // This thread's buffers, kept from one cut to the next: fresh memory for every run of
    // slices costs more in page faults than the reads it takes.
    std::vector<uint8_t>& band_;  // copyColumns_ of slices first_ ..., in the copy's order
    std::vector<uint8_t>& page_;
    std::vector<uint8_t*> table_;
};
