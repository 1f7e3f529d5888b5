/*
 * Turns directory entries into the TifTags that the header and pixel readers work from.
 * ReadTifTags walks the entries once, sending tags below 0xF000 to TakeBaseline and looking up the
 * others in kPrivateTags. A row's place in that table is also its bit in seenPrivate, which Has
 * reads back. OwnKind then judges from the gathered values whether the layout is one the readers
 * handle without the picture decoder.
 */
#include "formats/tif_tags.h"

#include <iterator>

namespace {

// A shift fraction outside -1..1 is no fraction: it reads as 0.
float Fraction(float value) { return value > -1 && value < 1 ? value : 0; }

struct PrivateTag {
    uint16_t tag;
    bool floatOnly;  // the value is taken only from a FLOAT entry
    void (*take)(TifTags&, const TifDirectory&, const TifEntry&);
};

// Rows may be reordered freely, since setting and testing a bit both go by the index here, but 1u
// << i leaves room for 32 rows at most.
constexpr PrivateTag kPrivateTags[] = {
    {0xF001, false,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) {
         t.shift.rowShift = static_cast<int32_t>(d.Bits32(e));
     }},
    {0xF002, false,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) {
         t.shift.columnShift = static_cast<int32_t>(d.Bits32(e));
     }},
    {0xF003, false,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) { t.shiftState = d.Short(e); }},
    {0xF010, true,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) {
         // NaN fails both comparisons in Fraction and so reads as 0 as well; 0.75 is kept, 1.5 is
         // dropped.
         t.shift.rowFraction = Fraction(d.Float(e));
     }},
    {0xF011, true,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) {
         t.shift.columnFraction = Fraction(d.Float(e));
     }},
    {0xF012, true,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) { t.shift.value12 = d.Float(e); }},
    {0xF013, true,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) { t.shift.value13 = d.Float(e); }},
    {0xF014, true,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) { t.extraRow = d.Float(e); }},
    {0xF015, true,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) { t.extraColumn = d.Float(e); }},
    {0xF016, false,
     [](TifTags& t, const TifDirectory&, const TifEntry& e) {
         // Has(0xF016) is true for any entry type, while this flag needs a FLOAT; the callers
         // differ in which they ask.
         t.extraVoidByFloat |= e.type == kTifFloat;
     }},
    {0xFF00, false,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) {
         // The 32 bits are taken unconverted whatever the entry's type, so rangeIsFloat is needed
         // to interpret them.
         t.rangeLow = static_cast<int32_t>(d.Bits32(e));
         // Or-ing lets either range tag set the flag, and the other cannot clear it.
         t.rangeIsFloat |= e.type != kTifSlong;
     }},
    {0xFF01, false,
     [](TifTags& t, const TifDirectory& d, const TifEntry& e) {
         t.rangeHigh = static_cast<int32_t>(d.Bits32(e));
         t.rangeIsFloat |= e.type != kTifSlong;
     }},
};

// A tag that is absent leaves the TifTags default in place, and of repeated entries the last one
// wins.
void TakeBaseline(TifTags& t, const TifDirectory& d, const TifEntry& e) {
    switch (e.tag) {
    case 256:
        t.width = d.Number(e);
        break;
    case 257:
        t.height = d.Number(e);
        break;
    case 258:
        t.bits = d.Short(e);
        break;
    case 259:
        t.compression = d.Short(e);
        break;
    case 262:
        t.photometric = d.Short(e);
        break;
    case 273:
        // With one strip this is the offset of the pixels themselves; with more it is the offset
        // of a table of strip offsets, whose item width follows from stripType.
        t.stripOffsets = d.Number(e);
        t.stripCount = e.count;
        t.stripType = e.type;
        break;
    case 277:
        t.samples = d.Short(e);
        break;
    case 278:
        t.rowsPerStrip = d.Number(e);
        break;
    case 282:
        // A rational takes eight bytes, too many for the entry's value field, so this is the file
        // offset that ReadRational follows.
        t.xResolutionAt = d.Bits32(e);
        break;
    case 283:
        t.yResolutionAt = d.Bits32(e);
        break;
    case 296:
        t.resolutionUnit = d.Short(e);
        break;
    case 320:
        t.hasColourMap = true;
        t.mapCount = e.count;
        t.mapOffset = d.Bits32(e);
        break;
    default:
        break;
    }
}

}  // namespace

bool TifTags::Has(uint16_t tag) const {
    for (size_t i = 0; i < std::size(kPrivateTags); ++i)
        if (kPrivateTags[i].tag == tag) return (seenPrivate >> i) & 1;
    // A tag without a row in the table counts as absent, even if the file holds it.
    return false;
}

bool TifTags::OwnKind() const {
    return (photometric == 1 || photometric == 3) && compression == 1 && samples <= 1 &&
           (bits == 8 || bits == 16 || bits == 32);
}

TifTags ReadTifTags(const TifDirectory& directory) {
    TifTags tags;
    for (const TifEntry& e : directory.entries) {
        if (e.tag < 0xF000) {
            TakeBaseline(tags, directory, e);
            continue;
        }
        for (size_t i = 0; i < std::size(kPrivateTags); ++i) {
            const PrivateTag& row = kPrivateTags[i];
            if (row.tag != e.tag) continue;
            // Marked before the type check: a floatOnly tag stored as another type counts as
            // present, but its value keeps the default.
            tags.seenPrivate |= 1u << i;
            if (!row.floatOnly || e.type == kTifFloat) row.take(tags, directory, e);
        }
    }
    return tags;
}
