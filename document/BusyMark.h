#pragma once
// The document's busy mark for the length of one operation that pumps events (a progress
// window's, a check's): the panels, the view's input and file drops wait until the scope ends.
// A mark inside another is a no-op, so the outer operation keeps the document busy to its end.
#include "document/CTarvelDoc.h"

class BusyMark {
public:
    explicit BusyMark(CTarvelDoc& doc) : doc_(doc), outer_(doc.bBusy.load() != 0) {
        if (!outer_) doc_.SetBusy(1);
    }
    ~BusyMark() {
        if (!outer_) doc_.SetBusy(0);
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    CTarvelDoc& doc_;
    const bool outer_;
};
