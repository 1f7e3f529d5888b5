#include "document/engine/crossed_slice_rows.h"

#include <algorithm>
#include <cstring>

#include "core/pixel_transpose.h"

namespace {

// Adds `span` to disjoint spans, joining those that touch.
void AddSpan(std::vector<PixelSpan>& spans, PixelSpan span) {
    if (span.Empty()) return;
    for (auto it = spans.begin(); it != spans.end();) {
        if (it->first > span.last + 1 || span.first > it->last + 1) {
            ++it;
            continue;
        }
        span = {std::min(span.first, it->first), std::max(span.last, it->last)};
        it = spans.erase(it);
    }
    spans.push_back(span);
}

PixelSpan Hull(PixelSpan a, PixelSpan b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

}  // namespace

CrossedSliceRows::CrossedSliceRows(MemManager& pages, int32_t height, uint32_t bytes,
                                   const TurnedLineReach& row, const TurnedLineReach& column)
    : pages_(pages),
      height_(height),
      bytes_(bytes),
      page_(new uint8_t[pages.pageSize]),
      table_(size_t(height)) {
    for (int32_t r = 0; r < height; ++r) table_[size_t(r)] = page_.get() + size_t(r) * pages.stride;
    const TurnedLineReach* lines[2] = {&row, &column};
    for (const TurnedLineReach* line : lines)
        if (!line->rows.Empty() && !line->columns.Empty()) AddSpan(allRows_, line->rows);
    // Each line from the pages (its rows, whole) or from the copy (its columns, whole): the
    // choice of the four that reads the fewest bytes, lines that share rows or columns counted
    // once.
    int64_t fewest = -1;
    for (int choice = 0; choice < 4; ++choice) {
        std::vector<PixelSpan> rows;
        PixelSpan columns, columnRows;
        for (int k = 0; k < 2; ++k) {
            const TurnedLineReach& line = *lines[k];
            if (line.rows.Empty() || line.columns.Empty()) continue;
            if (choice & (1 << k)) {
                columns = Hull(columns, line.columns);
                columnRows = Hull(columnRows, line.rows);
            } else {
                AddSpan(rows, line.rows);
            }
        }
        int64_t cost = int64_t(columns.Count()) * height;
        for (const PixelSpan& span : rows) cost += int64_t(span.Count()) * pages.width;
        if (fewest >= 0 && cost >= fewest) continue;
        fewest = cost;
        pageRows_ = rows;
        copyColumns_ = columns;
        copyRows_ = columnRows;
    }
}

void CrossedSliceRows::BeginSlices(int32_t first, int32_t last) {
    first_ = first;
    count_ = last - first;
    fromCopy_ = false;
    if (copyColumns_.Empty() || count_ <= 0) return;
    const size_t run = size_t(count_) * size_t(height_) * bytes_;
    band_.resize(run * size_t(copyColumns_.Count()));
    fromCopy_ = true;
    for (int32_t c = copyColumns_.first; c <= copyColumns_.last && fromCopy_; ++c)
        fromCopy_ = pages_.ReadColumns(c, bytes_, first, count_,
                                       band_.data() + size_t(c - copyColumns_.first) * run) != 0;
}

bool CrossedSliceRows::ReadRows(int32_t i, PixelSpan rows) {
    const size_t at = size_t(rows.first) * pages_.stride;
    // The last row's stride is read whole: one read of adjacent bytes, never past the page.
    const size_t length =
        std::min(size_t(rows.Count()) * pages_.stride, size_t(pages_.pageSize) - at);
    return pages_.TransferBytes(i, at, length, page_.get() + at, 0, nullptr) != 0;
}

void CrossedSliceRows::PlaceColumns(int32_t i) {
    // The copy holds each column's rows one after another: turned over into the page's rows.
    const size_t pitch = size_t(count_) * size_t(height_);
    const size_t from = size_t(i - first_) * size_t(height_) + size_t(copyRows_.first);
    const size_t to = size_t(copyRows_.first) * pages_.stride / bytes_ + size_t(copyColumns_.first);
    if (bytes_ == 1)
        CopyTransposed(band_.data() + from, pitch, page_.get() + to, pages_.stride,
                       copyRows_.Count(), copyColumns_.Count(), 1);
    else
        CopyTransposed(reinterpret_cast<const uint16_t*>(band_.data()) + from, pitch,
                       reinterpret_cast<uint16_t*>(page_.get()) + to, pages_.stride / 2,
                       copyRows_.Count(), copyColumns_.Count(), 1);
}

uint8_t** CrossedSliceRows::Load(int32_t i) {
    for (const PixelSpan& rows : fromCopy_ ? pageRows_ : allRows_)
        if (!ReadRows(i, rows)) return nullptr;
    if (fromCopy_) PlaceColumns(i);
    return table_.data();
}
