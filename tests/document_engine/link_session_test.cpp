// The link record byte for byte, the refusals of a peer's record, compatibility and the code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/window_messages.h"
#include "document/engine/DocumentState.h"
#include "document/engine/link_session.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Comparing whole objects as bytes also covers the reserved gaps, which a field by field
// comparison would miss.
Bytes BytesOf(const LinkViewState& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return Bytes(p, p + sizeof r);
}

// 176 zero bytes with the token, the view mode, 16-bit values from offset 96 and the code.
Bytes Golden(uint8_t mode, const std::vector<uint16_t>& from96, int32_t code) {
    // The expected bytes are built without the struct, so a moved or resized field shows up as a
    // difference. Values are little-endian: 1000 is 0x03E8 and becomes E8 at byte 96 and 03 at
    // byte 97.
    Bytes b(176, 0);
    std::memcpy(&b[1], linkToken, 48);
    b[65] = mode;
    for (size_t i = 0; i < from96.size(); ++i) {
        b[96 + 2 * i] = static_cast<uint8_t>(from96[i]);
        b[97 + 2 * i] = static_cast<uint8_t>(from96[i] >> 8);
    }
    // The code goes through uint32_t so that a joiner's negative code is shifted as its two's
    // complement bits: -123456 is 0xFFFE1DC0, stored as C0 1D FE FF.
    for (int i = 0; i < 4; ++i)
        b[172 + i] = static_cast<uint8_t>(static_cast<uint32_t>(code) >> (8 * i));
    return b;
}

TEST(LinkRecord, TwoDAndThreeDLayoutsByteForByte) {
    DocumentState s;
    s.iViewMode = kView2D;
    s.nImageWidth = 1000;
    s.nImageHeight = 500;
    s.dsInfo.iTotalSeq = 300;
    // A bin count or resize factor of 0 is written as 1, because the decoder refuses zero in these
    // fields. In 2D the image index, here 7, travels in the z position.
    s.nBins = 0;
    s.iResizeX = 0;
    s.iResizeY = 2;
    s.iResizeZ = 3;
    s.iCurImage = 7;
    LinkViewState r;
    ASSERT_TRUE(FillLinkRecord(s, 123456, r));
    EXPECT_EQ(BytesOf(r),
              Golden(1, {1000, 500, 300, 1, 1000, 500, 300, 1, 1, 2, 3, 1, 0, 0, 7, 0}, 123456));

    // The state is reused on purpose: iResizeY and iResizeZ still hold 2 and 3, yet the 3D record
    // carries factors of 1, so it does not take them from there. The source size now comes from
    // imgHeader and the shown size from the volume, and an iTotalSeq of 0 is written as 1.
    s.iViewMode = kView3DVoi;
    s.bVolumeLoaded = 1;
    s.imgHeader.biWidth = 2000;
    s.imgHeader.biHeight = 1800;
    s.dsInfo.iTotalSeq = 0;
    s.nBins = 2;
    s.nVolWidth = 1000;
    s.nVolHeight = 900;
    s.nVolSlicesTotal = 750;
    s.iCurX = 10;
    s.iCurY = 20;
    s.iCurZ = 30;
    s.iCurBin = 1;
    s.voiOrigin[0] = 5;
    s.voiOrigin[1] = 6;
    s.voiOrigin[2] = 7;
    ASSERT_TRUE(FillLinkRecord(s, -123456, r));
    EXPECT_EQ(BytesOf(r),
              Golden(3, {2000, 1800, 1, 2, 1000, 900, 750, 2, 1, 1, 1, 1, 10, 20, 30, 1, 5, 6, 7},
                     -123456));
    // Whole-volume viewing carries no VOI origin; without a volume nothing can be linked.
    s.iViewMode = kView3D;
    ASSERT_TRUE(FillLinkRecord(s, 200000, r));
    // The fields are unsigned, so a sum of 0 means that each is 0, although voiOrigin still holds
    // 5, 6 and 7.
    EXPECT_EQ(r.voiX + r.voiY + r.voiZ, 0);
    s.bVolumeLoaded = 0;
    EXPECT_FALSE(FillLinkRecord(s, 200000, r));
    // On failure the output is cleared completely, token included, so the record left from the
    // previous call cannot be sent by mistake.
    EXPECT_EQ(BytesOf(r), Bytes(176, 0));
}

LinkViewState Valid3D() {
    DocumentState s;
    s.iViewMode = kView3D;
    s.bVolumeLoaded = 1;
    s.imgHeader.biWidth = s.imgHeader.biHeight = 64;
    s.nVolWidth = s.nVolHeight = s.nVolSlicesTotal = 64;
    LinkViewState r;
    FillLinkRecord(s, 120000, r);
    return r;
}

TEST(LinkRecord, DecoderTakesOnlyRecordsThisProgramWrites) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(Bytes&);
    };
    // Each entry breaks one rule in a fresh copy of a good record. A reserved entry is named after
    // the first byte of its gap but spoils the last one, such as 64 for the gap from 50, so a
    // check that stops one byte short is noticed.
    const Case refused[] = {
        {"lead byte", [](Bytes& b) { b[0] = 1; }},
        {"token", [](Bytes& b) { b[10] ^= 1; }},
        {"terminator", [](Bytes& b) { b[49] = 'x'; }},
        {"reserved 50", [](Bytes& b) { b[64] = 1; }},
        {"reserved 66", [](Bytes& b) { b[95] = 1; }},
        {"reserved 134", [](Bytes& b) { b[135] = 1; }},
        {"reserved 164", [](Bytes& b) { b[171] = 1; }},
        {"view mode 0", [](Bytes& b) { b[65] = 0; }},
        {"view mode 4", [](Bytes& b) { b[65] = 4; }},
        {"zero width", [](Bytes& b) { b[96] = b[97] = 0; }},
        {"zero bins again", [](Bytes& b) { b[110] = b[111] = 0; }},
        {"zero factor z", [](Bytes& b) { b[116] = b[117] = 0; }},
        {"VOI origin outside VOI viewing", [](Bytes& b) { b[130] = 1; }},
        {"flag 0.5",
         [](Bytes& b) {
             // The flag is a float at byte 148 that may only be 0 or 1. The copy by memcpy avoids
             // writing a float through a byte pointer.
             const float f = 0.5f;
             std::memcpy(&b[148], &f, 4);
         }},
        {"flag 0 with an axis",
         [](Bytes& b) {
             // Byte 136 starts axis0, so this gives an axis while the flag still says there is
             // none.
             const float f = 1;
             std::memcpy(&b[136], &f, 4);
         }},
    };
    // The unspoiled record has to decode and come back identical first; otherwise the refusals
    // below would prove nothing about the spoiled byte.
    const Bytes good = BytesOf(Valid3D());
    LinkViewState out{};
    ASSERT_TRUE(DecodeLinkRecord(good.data(), good.size(), out));
    EXPECT_EQ(BytesOf(out), good);
    EXPECT_FALSE(DecodeLinkRecord(good.data(), 175, out));
    for (const Case& c : refused) {
        Bytes b = good;
        c.spoil(b);
        LinkViewState kept = Valid3D();
        kept.x = 99;
        EXPECT_FALSE(DecodeLinkRecord(b.data(), b.size(), kept)) << c.what;
        EXPECT_EQ(kept.x, 99) << c.what;  // a refused record changes nothing
    }
    // Axes: unit and orthogonal pass; a NaN, a long axis or a slanted pair do not.
    auto withAxes = [&](float a0x, float a0y, float a1x, float a1y, float flag) {
        LinkViewState r = Valid3D();
        r.axis0[0] = a0x;
        r.axis0[1] = a0y;
        r.axis1[0] = a1x;
        r.axis1[1] = a1y;
        r.axesPresent = flag;
        const Bytes b = BytesOf(r);
        return DecodeLinkRecord(b.data(), b.size(), out);
    };
    // A rotation by 0.3 gives unit, orthogonal axes whose float lengths need not be exactly 1, so
    // the check needs a tolerance. That tolerance must still refuse a length of 1.01 and a dot
    // product of 0.01. Comparisons with NaN are false, so the test has to be one that a NaN fails.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    EXPECT_TRUE(withAxes(c, s, -s, c, 1.0f));
    EXPECT_FALSE(withAxes(nan, 0, 0, 1, 1.0f));
    EXPECT_FALSE(withAxes(1.01f, 0, 0, 1, 1.0f));
    EXPECT_FALSE(withAxes(1, 0, 0.01f, 1, 1.0f));
    EXPECT_FALSE(withAxes(0, 0, 0, 0, 1.0f));
    // VOI viewing may carry its origin.
    LinkViewState voi = Valid3D();
    // The same voiY field is refused in the table above when the view mode is 2.
    voi.viewMode = 3;
    voi.voiY = 4;
    const Bytes v = BytesOf(voi);
    EXPECT_TRUE(DecodeLinkRecord(v.data(), v.size(), out));
}

// Whole-volume and VOI viewing count as the same mode here, while 2D pairs with neither record of
// a volume. Success returns 1 and leaves the message alone.
TEST(LinkRecord, Compatibility) {
    const LinkViewState threeD = Valid3D();
    LinkViewState voi = threeD, twoD = threeD, other = threeD;
    voi.viewMode = 3;
    twoD.viewMode = 1;
    std::string message;
    EXPECT_EQ(CheckLinkCompatibility(message, threeD, voi), 1);
    EXPECT_EQ(message, "");
    EXPECT_EQ(CheckLinkCompatibility(message, twoD, threeD), 0);
    EXPECT_EQ(message, "Link: View mode mismatch.");
    // Pointers to members let one loop raise each compared field by 1 in turn. The record is reset
    // and the message cleared on each pass, since an earlier change or text would satisfy the
    // checks by itself.
    for (uint16_t LinkViewState::*field :
         {&LinkViewState::sourceWidth, &LinkViewState::sourceHeight, &LinkViewState::imageCount,
          &LinkViewState::bins}) {
        other = threeD;
        other.*field += 1;
        message.clear();
        EXPECT_EQ(CheckLinkCompatibility(message, threeD, other), 0);
        EXPECT_EQ(message, "Link: Dimension mismatch.");
    }
    other = threeD;
    other.shownDepth = 3;  // only the source geometry has to agree
    EXPECT_EQ(CheckLinkCompatibility(message, threeD, other), 1);
}

// The code is the time read as the decimal number hhmmss: 13:45:09 gives 134509. Numbers up to 100
// do not name a session, so 00:01:00, which would give 100, has 240000 added and becomes 240100,
// while 00:01:01 stays at 101.
TEST(LinkRecord, SessionCodeJustAfterMidnightStillAboveOneHundred) {
    const struct {
        ClockTime time;
        int code;
    } cases[] = {
        {{13, 45, 9}, 134509}, {{0, 1, 1}, 101},     {{0, 1, 0}, 240100},
        {{0, 0, 0}, 240000},   {{0, 0, 59}, 240059}, {{23, 59, 59}, 235959},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeLinkSessionCode([&] { return c.time; }), c.code) << c.code;
    // The result depends on the time of the run, so only the lower bound can be checked.
    EXPECT_GT(MakeLinkSessionCode(), 100);  // the real clock
}

}  // namespace
