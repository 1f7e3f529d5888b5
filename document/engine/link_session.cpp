/*
 * Builds, decodes and judges the fixed-size records by which linked copies follow one another's
 * view. FillLinkRecord turns the document's state into a record; a peer's bytes pass
 * DecodeLinkRecord, AnswerLinkRecord weighs the two session codes, and ConvertLinkPosition maps
 * the peer's position into this copy's volume. The sign of a session code carries the role:
 * positive for a member, negative for a copy still joining. s.linkState must hold this copy's
 * filled record before a position is converted.
 */
#include "document/engine/link_session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/window_messages.h"
#include "document/engine/DocumentState.h"

namespace {

// Keeps the low 16 bits only: 65536 becomes 0 and -1 becomes 65535.
uint16_t Field(int32_t value) { return static_cast<uint16_t>(value); }
// The clamp runs before the narrowing, so a negative count becomes 1 and not a large 16-bit value.
// DecodeLinkRecord refuses a 0 in these fields.
uint16_t AtLeastOne(int32_t value) { return Field(std::max(value, 1)); }

bool AllZero(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

bool Finite(const float (&axis)[3]) {
    return std::all_of(axis, axis + 3, [](float v) { return std::isfinite(v); });
}

double Dot(const float (&a)[3], const float (&b)[3]) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

// Without overflow for the most negative code a crafted record may carry.
int64_t Magnitude(int32_t code) { return code < 0 ? -int64_t{code} : int64_t{code}; }

// A NaN flag equals neither 0 nor 1, so it is refused too. With the flag at 1, an axis of length
// 1.0005 passes and one of 1.002 does not.
bool AxesValid(const LinkViewState& r) {
    if (!Finite(r.axis0) || !Finite(r.axis1)) return false;
    if (r.axesPresent == 0.0f) return Dot(r.axis0, r.axis0) == 0 && Dot(r.axis1, r.axis1) == 0;
    if (r.axesPresent != 1.0f) return false;
    return std::fabs(std::sqrt(Dot(r.axis0, r.axis0)) - 1) <= 1e-3 &&
           std::fabs(std::sqrt(Dot(r.axis1, r.axis1)) - 1) <= 1e-3 &&
           std::fabs(Dot(r.axis0, r.axis1)) <= 1e-3;
}

}  // namespace

ClockTime LocalClockTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local)) return {};
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

int MakeLinkSessionCode(const LinkClock& clock) {
    const ClockTime t = clock();
    // 09:05:07 gives 90507; 00:00:45 gives 45, raised to 240045. A failed clock gives -1 for each
    // part, so -10101, which becomes 229899 and is still above 100.
    const int code = t.hour * 10000 + t.minute * 100 + t.second;
    return code <= 100 ? code + 240000 : code;
}

bool FillLinkRecord(const DocumentState& s, int code, LinkViewState& r) {
    r = LinkViewState{};
    const bool twoD = s.iViewMode == kView2D;
    const bool threeD = s.bVolumeLoaded && (s.iViewMode == kView3D || s.iViewMode == kView3DVoi);
    if (!twoD && !threeD) return false;
    std::memcpy(r.token, linkToken, sizeof r.token);
    r.viewMode = static_cast<uint8_t>(s.iViewMode);
    r.sessionCode = code;
    r.imageCount = AtLeastOne(s.dsInfo.iTotalSeq);
    r.bins = r.binsAgain = AtLeastOne(s.nBins);
    r.one = 1;
    r.bin = Field(s.iCurBin);
    if (twoD) {
        r.sourceWidth = r.shownWidth = Field(s.nImageWidth);
        r.sourceHeight = r.shownHeight = Field(s.nImageHeight);
        r.shownDepth = r.imageCount;
        r.downX = AtLeastOne(s.iResizeX);
        r.downY = AtLeastOne(s.iResizeY);
        r.downZ = AtLeastOne(s.iResizeZ);
        r.z = Field(s.iCurImage);
        return true;
    }
    // The source size comes from the image header, the shown size from the volume.
    // CheckLinkCompatibility compares only the source size, so volumes of different shown sizes
    // can still link.
    r.sourceWidth = Field(s.imgHeader.biWidth);
    r.sourceHeight = Field(s.imgHeader.biHeight);
    r.shownWidth = Field(s.nVolWidth);
    r.shownHeight = Field(s.nVolHeight);
    r.shownDepth = Field(s.nVolSlicesTotal);
    r.downX = r.downY = r.downZ = 1;
    r.x = Field(s.iCurX);
    r.y = Field(s.iCurY);
    r.z = Field(s.iCurZ);
    if (s.iViewMode == kView3DVoi) {
        r.voiX = Field(s.voiOrigin[0]);
        r.voiY = Field(s.voiOrigin[1]);
        r.voiZ = Field(s.voiOrigin[2]);
    }
    return true;
}

bool DecodeLinkRecord(const uint8_t* bytes, size_t size, LinkViewState& record) {
    if (!bytes || size != sizeof(LinkViewState)) return false;
    // Decoding into a local copy asks no alignment of the bytes and leaves the caller's record as
    // it was on refusal.
    LinkViewState r;
    std::memcpy(&r, bytes, sizeof r);
    if (r.lead != 0 || r.tokenEnd != 0 || std::memcmp(r.token, linkToken, sizeof r.token) != 0 ||
        !AllZero(r.unused50, sizeof r.unused50) || !AllZero(r.unused66, sizeof r.unused66) ||
        r.unused134 != 0 || !AllZero(r.unused164, sizeof r.unused164))
        return false;
    if (r.viewMode < 1 || r.viewMode > 3) return false;
    for (uint16_t v : {r.sourceWidth, r.sourceHeight, r.imageCount, r.bins, r.shownWidth,
                       r.shownHeight, r.shownDepth, r.binsAgain, r.downX, r.downY, r.downZ})
        if (v < 1) return false;
    if (r.viewMode != 3 && (r.voiX || r.voiY || r.voiZ)) return false;
    if (!AxesValid(r)) return false;
    record = r;
    return true;
}

int CheckLinkCompatibility(std::string& message, const LinkViewState& a, const LinkViewState& b) {
    if ((a.viewMode == 1) != (b.viewMode == 1)) {
        message = "Link: View mode mismatch.";
        return 0;
    }
    if (a.sourceWidth != b.sourceWidth || a.sourceHeight != b.sourceHeight ||
        a.imageCount != b.imageCount || a.bins != b.bins) {
        message = "Link: Dimension mismatch.";
        return 0;
    }
    return 1;
}

LinkHandshake AnswerLinkRecord(const LinkViewState& own, const LinkViewState& received) {
    const int32_t a = own.sessionCode, b = received.sessionCode;
    const LinkHandshake ignore{LinkReply::Ignore, a};
    const LinkReply answer = b > 0 ? LinkReply::Apply : LinkReply::Relay;
    std::string message;
    // For member 101530, a compatible 101530 is applied and -101530 relayed; a waiting copy's 0 is
    // relayed without the compatibility check, and another session's 93000 is ignored.
    if (a >= 101) {
        if (Magnitude(b) != a) return Magnitude(b) < 100 ? LinkHandshake{LinkReply::Relay, a} : ignore;
        if (!CheckLinkCompatibility(message, own, received)) return ignore;
        return {answer, a};
    }
    // Joiner -101530 accepts either sign of its session's code and comes out as member 101530.
    if (a <= -101) {
        if (Magnitude(b) != Magnitude(a) || !CheckLinkCompatibility(message, own, received))
            return ignore;
        return {answer, -a};
    }
    // A waiting copy takes up only a member's positive code, and does so before any compatibility
    // check.
    return b >= 101 ? LinkHandshake{LinkReply::Join, b} : ignore;
}

std::optional<LinkPosition> ConvertLinkPosition(const DocumentState& s,
                                                const LinkViewState& received) {
    const LinkViewState& own = s.linkState;
    // These are the divisors below, and a cleared record holds 0 in them.
    if (own.downX == 0 || own.downY == 0 || own.downZ == 0) return std::nullopt;
    // 64 bits: the product of two 16-bit values does not fit an int.
    auto scale = [](uint16_t v, uint16_t from, uint16_t to) { return int64_t{v} * from / to; };
    // An x of 101 sent at factor 2 becomes 101 * 2 / 4 = 50 for an own factor of 4, the fraction
    // dropped.
    const int64_t x = scale(received.x, received.downX, own.downX);
    const int64_t y = scale(received.y, received.downY, own.downY);
    const int64_t z = scale(received.z, received.downZ, own.downZ);
    // Upper bounds are enough, since the record's fields are unsigned.
    if (x >= s.nVolWidth || y >= s.nVolHeight || z >= s.nVolSlices || received.bin >= s.nBins)
        return std::nullopt;
    return LinkPosition{static_cast<int>(x), static_cast<int>(y), static_cast<int>(z),
                        received.bin};
}
