// The session handshake between linked copies and the conversion of a peer's position.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "document/engine/DocumentState.h"
#include "document/engine/link_session.h"

namespace {

// A 3D record of a 512 x 512 x 300 volume for session `code`.
LinkViewState Record(int32_t code, uint8_t mode = 2) {
    // Only the fields that FillLinkRecord reads for a link are set here, so a row in the table
    // below can differ by code and mode alone.
    DocumentState s;
    s.iViewMode = mode;
    s.bVolumeLoaded = 1;
    s.imgHeader.biWidth = s.imgHeader.biHeight = 512;
    s.dsInfo.iTotalSeq = 300;
    s.nVolWidth = s.nVolHeight = 512;
    s.nVolSlicesTotal = 300;
    LinkViewState r;
    // A 2D record takes its size from nImageWidth and nImageHeight rather than from the volume
    // header, so mode 1 needs them set as well.
    if (mode == 1) {
        s.nImageWidth = s.nImageHeight = 512;
    }
    FillLinkRecord(s, code, r);
    return r;
}

// What the receiving frame does with the bytes: a record that does not decode is ignored.
LinkHandshake Receive(const LinkViewState& own, const LinkViewState& sent, int spoilTokenAt = -1) {
    // The record travels as raw bytes, as between two processes. Byte 0 is the lead byte and the
    // token starts at byte 1, hence the 1 + spoilTokenAt: index 47 spoils byte 48, the token's
    // last character. XOR with 0x20 flips one bit, so the character is sure to change; -1 leaves
    // the record whole.
    uint8_t bytes[sizeof(LinkViewState)];
    std::memcpy(bytes, &sent, sizeof bytes);
    if (spoilTokenAt >= 0) bytes[1 + spoilTokenAt] ^= 0x20;
    LinkViewState received;
    // A record that fails to decode must leave the session as it was, so the frame's own code is
    // handed back unchanged.
    if (!DecodeLinkRecord(bytes, sizeof bytes, received)) return {LinkReply::Ignore, own.sessionCode};
    return AnswerLinkRecord(own, received);
}

TEST(LinkHandshake, MembersJoinersAndWaitingCopies) {
    // Its sizes and view mode are zero too, so the rows that expect Join also show that a waiting
    // copy takes a code without its empty geometry having to match.
    LinkViewState waiting{};  // enable-and-wait clears the record and keeps code 0
    LinkViewState otherSize = Record(143015);
    otherSize.sourceWidth = 1024;
    otherSize.shownWidth = 1024;
    struct Case {
        const char* what;
        LinkViewState own;
        LinkViewState sent;
        int spoilTokenAt;
        LinkReply reply;
        int32_t ownAfter;
    };
    // A member holds the positive session code and a joiner the same number negated. A joiner that
    // hears 143015, or another joiner's -143015, turns its own -143015 into 143015. Codes up to
    // 100 name no session: a member relays its state to a peer sending 85 but ignores 100, and a
    // waiting copy joins at 101. INT32_MIN is listed because its negation does not fit in an
    // int32_t, so matching a joiner must not depend on negating the received code.
    const Case cases[] = {
        {"member answers a joiner", Record(143015), Record(-143015), -1, LinkReply::Relay, 143015},
        {"joiner takes the member's code and moves", Record(-143015), Record(143015), -1,
         LinkReply::Apply, 143015},
        {"member follows a member", Record(143015), Record(143015), -1, LinkReply::Apply, 143015},
        {"joiner meets another joiner", Record(-143015), Record(-143015), -1, LinkReply::Relay,
         143015},
        {"member answers a waiting peer", Record(143015), Record(85), -1, LinkReply::Relay,
         143015},
        {"member of another session", Record(143015), Record(120000), -1, LinkReply::Ignore,
         143015},
        {"member, code 100", Record(143015), Record(100), -1, LinkReply::Ignore, 143015},
        {"joiner, another session", Record(-143015), Record(120000), -1, LinkReply::Ignore,
         -143015},
        {"waiting copy joins without moving", waiting, Record(143015), -1, LinkReply::Join, 143015},
        {"waiting copy, code 85", waiting, Record(85), -1, LinkReply::Ignore, 0},
        {"waiting copy, a joiner", waiting, Record(-143015), -1, LinkReply::Ignore, 0},
        {"waiting copy, code 101", waiting, Record(101), -1, LinkReply::Join, 101},
        {"token off by one character", Record(143015), Record(143015), 47, LinkReply::Ignore,
         143015},
        {"token off in its first character", Record(-143015), Record(143015), 0, LinkReply::Ignore,
         -143015},
        {"2D beside 3D", Record(143015), Record(143015, 1), -1, LinkReply::Ignore, 143015},
        {"VOI viewing beside 3D", Record(143015), Record(143015, 3), -1, LinkReply::Apply, 143015},
        {"joiner, other image size", Record(-143015), otherSize, -1, LinkReply::Ignore, -143015},
        {"member, other image size", Record(143015), otherSize, -1, LinkReply::Ignore, 143015},
        {"most negative code", Record(143015), Record(INT32_MIN), -1, LinkReply::Ignore, 143015},
    };
    // The own code is checked on ignored rows too, since a refused record that still changed it
    // would move the copy into another session.
    for (const Case& c : cases) {
        const LinkHandshake h = Receive(c.own, c.sent, c.spoilTokenAt);
        EXPECT_EQ(h.reply, c.reply) << c.what;
        EXPECT_EQ(h.ownCode, c.ownAfter) << c.what;
    }
}

// A peer's coordinate is multiplied by the peer's factor and divided by the own one, dropping the
// fraction: 101 * 1 / 2 gives 50, and 127 * 4 / 2 gives 254. The bin is an index and is not
// scaled.
TEST(LinkHandshake, PositionScaledByTheResizeRatiosAndKeptInsideTheVolume) {
    DocumentState s;
    s.nVolWidth = 512;
    s.nVolHeight = 400;
    // The limit for z is nVolSlices, so 299 is the last slice accepted, while Record above fills
    // nVolSlicesTotal for the outgoing record.
    s.nVolSlices = 300;
    s.nBins = 2;
    s.linkState.downX = s.linkState.downY = s.linkState.downZ = 2;
    auto sent = [](uint16_t x, uint16_t y, uint16_t z, uint16_t bin, uint16_t factor) {
        LinkViewState r{};
        r.x = x;
        r.y = y;
        r.z = z;
        r.bin = bin;
        r.downX = r.downY = r.downZ = factor;
        return r;
    };
    struct Case {
        const char* what;
        LinkViewState received;
        bool inside;
        LinkPosition p;
    };
    // Range checks apply to the scaled value: z = 599 from a full-size peer becomes 299 and is
    // accepted. In the last row 65535 * 65535 is 4294836225, beyond a signed 32-bit int; wrapped,
    // it would turn negative, so the product needs a wider type.
    const Case cases[] = {
        {"same factors", sent(10, 20, 30, 1, 2), true, {10, 20, 30, 1}},
        {"peer at full size", sent(101, 21, 599, 0, 1), true, {50, 10, 299, 0}},
        {"peer down-sampled 4x", sent(127, 99, 74, 0, 4), true, {254, 198, 148, 0}},
        {"last voxel", sent(511, 399, 299, 1, 2), true, {511, 399, 299, 1}},
        {"x = 600 against width 512", sent(600, 0, 0, 0, 2), false, {}},
        {"y at the height", sent(0, 400, 0, 0, 2), false, {}},
        {"z beyond the slices held", sent(0, 0, 300, 0, 2), false, {}},
        {"bin beyond the bins", sent(0, 0, 0, 2, 2), false, {}},
        {"largest values", sent(65535, 65535, 65535, 0, 65535), false, {}},
    };
    for (const Case& c : cases) {
        const std::optional<LinkPosition> p = ConvertLinkPosition(s, c.received);
        ASSERT_EQ(p.has_value(), c.inside) << c.what;
        // A refused position holds no value, so reading its coordinates would be undefined.
        if (!p) continue;
        EXPECT_EQ(p->x, c.p.x) << c.what;
        EXPECT_EQ(p->y, c.p.y) << c.what;
        EXPECT_EQ(p->z, c.p.z) << c.what;
        EXPECT_EQ(p->bin, c.p.bin) << c.what;
    }
}

}  // namespace
