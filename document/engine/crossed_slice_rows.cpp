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

struct ThreadBuffers {
    std::vector<uint8_t> band, page;
};
thread_local ThreadBuffers buffers;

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
      band_(buffers.band),
      page_(buffers.page),
      table_(size_t(height)) {
    if (page_.size() < pages.pageSize) page_.resize(pages.pageSize);
    for (int32_t r = 0; r < height; ++r)
        table_[size_t(r)] = page_.data() + size_t(r) * pages.stride;
    const TurnedLineReach* lines[2] = {&row, &column};
    for (const TurnedLineReach* line : lines)
        if (!line->rows.Empty() && !line->columns.Empty()) AddSpan(allRows_, line->rows);
    // Each line from the pages (its rows, whole) or from the copy (its columns, whole): the
    // choice of the four that costs the least, lines that share rows or columns counted once.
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
        // The copy's bytes are turned over into the page as well: counted twice.
        int64_t cost = 2 * int64_t(columns.Count()) * height;
        for (const PixelSpan& span : rows) cost += int64_t(span.Count()) * pages.width;
        if (fewest >= 0 && cost >= fewest) continue;
        fewest = cost;
        pageRows_ = rows;
        copyColumns_ = columns;
        copyRows_ = columnRows;
    }
}

void CrossedSliceRows::BeginSlices(int32_t first, int32_t last) {
    first_ = count_ = 0;
    last_ = last;
    runEnd_ = first;
    fromCopy_ = false;
}

void CrossedSliceRows::ReadRun(int32_t i) {
    // Runs of slices small enough that a thread's buffer stays small beside a capped memory.
    constexpr size_t kRunBytes = size_t(8) << 20;
    const size_t slice = size_t(height_) * bytes_ * size_t(copyColumns_.Count());
    first_ = i;
    count_ = int32_t(std::clamp<size_t>(kRunBytes / slice, 1, size_t(last_ - i)));
    runEnd_ = i + count_;
    // A cache line past each column's run: runs a power of two apart would share the few cache
    // sets of their first line, and the transposing tiles would push each other out.
    constexpr size_t kLineBytes = 64;
    pitch_ = size_t(count_) * size_t(height_) * bytes_ + kLineBytes;
    if (band_.size() < pitch_ * size_t(copyColumns_.Count()))
        band_.resize(pitch_ * size_t(copyColumns_.Count()));
    fromCopy_ = true;
    for (int32_t c = copyColumns_.first; c <= copyColumns_.last && fromCopy_; ++c)
        fromCopy_ = pages_.ReadColumns(c, bytes_, first_, count_,
                                       band_.data() + size_t(c - copyColumns_.first) * pitch_) != 0;
}

bool CrossedSliceRows::ReadRows(int32_t i, PixelSpan rows) {
    const size_t at = size_t(rows.first) * pages_.stride;
    // The last row's stride is read whole: one read of adjacent bytes, never past the page.
    const size_t length =
        std::min(size_t(rows.Count()) * pages_.stride, size_t(pages_.pageSize) - at);
    return pages_.TransferBytes(i, at, length, page_.data() + at, 0, nullptr) != 0;
}

void CrossedSliceRows::PlaceColumns(int32_t i) {
    // The copy holds each column's rows one after another: turned over into the page's rows.
    const size_t pitch = pitch_ / bytes_;
    const size_t from = size_t(i - first_) * size_t(height_) + size_t(copyRows_.first);
    const size_t to = size_t(copyRows_.first) * pages_.stride / bytes_ + size_t(copyColumns_.first);
    if (bytes_ == 1)
        CopyTransposed(band_.data() + from, pitch, page_.data() + to, pages_.stride,
                       copyRows_.Count(), copyColumns_.Count(), 1);
    else
        CopyTransposed(reinterpret_cast<const uint16_t*>(band_.data()) + from, pitch,
                       reinterpret_cast<uint16_t*>(page_.data()) + to, pages_.stride / 2,
                       copyRows_.Count(), copyColumns_.Count(), 1);
}

uint8_t** CrossedSliceRows::Load(int32_t i) {
    if (!copyColumns_.Empty() && (i < first_ || i >= runEnd_)) ReadRun(i);
    for (const PixelSpan& rows : fromCopy_ ? pageRows_ : allRows_)
        if (!ReadRows(i, rows)) return nullptr;
    if (fromCopy_) PlaceColumns(i);
    return table_.data();
}
