#pragma once
// The link record's rules: the session code, the record of this copy's view, the decoding of a
// peer's record and whether two records can be linked.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/engine/link_view_state.h"

struct DocumentState;

// Local time of day; a component that cannot be obtained is -1.
struct ClockTime {
    int hour = -1;
    int minute = -1;
    int second = -1;
};
using LinkClock = std::function<ClockTime()>;
ClockTime LocalClockTime();

// hhmmss of the clock. Codes up to 100 (the first minute after midnight) get 240000 added: a
// session code must be above 100 for positions to be sent at all.
int MakeLinkSessionCode(const LinkClock& clock = LocalClockTime);

// Fills the record of `state`'s view for session `code` (the record is cleared first): the 2D
// layout in view mode 1, the 3D layout for a loaded volume in view modes 2 and 3 (with the VOI
// origin in 3). False, with the record cleared, in any other state.
bool FillLinkRecord(const DocumentState& state, int code, LinkViewState& record);

// A peer's record from its bytes, refused (false, `record` untouched) unless it is exactly a
// record this program writes: reserved bytes 0, the token with its terminator, view mode 1 to
// 3, sizes and factors at least 1, a VOI origin only in view mode 3, finite axes, and the axes
// flag 0.0 with zero axes or 1.0 with two orthogonal unit axes (within 1e-3).
bool DecodeLinkRecord(const uint8_t* bytes, size_t size, LinkViewState& record);

// 1 when the records can be linked: 2D only with 2D, and the same source size, image count and
// bins; else 0 with the reason in `message`.
int CheckLinkCompatibility(std::string& message, const LinkViewState& a, const LinkViewState& b);

// What a copy does with a peer's decoded record. Session codes: above 100 a member of that
// session, -101 or below joining the session of its magnitude, anything between waiting for any
// session.
enum class LinkReply {
    Ignore,  // not this copy's session, or records that cannot be linked
    Apply,   // a member's position: move there
    Relay,   // a joiner or a waiting copy: answer with this copy's own record
    Join,    // a waiting copy takes the member's session, without moving
};
struct LinkHandshake {
    LinkReply reply = LinkReply::Ignore;
    int32_t ownCode = 0;  // this copy's code afterwards (a joiner becomes a member)
};
// `own` is this copy's record (its code included); compatibility is asked only where a
// session's records meet.
LinkHandshake AnswerLinkRecord(const LinkViewState& own, const LinkViewState& received);

// A peer's position in this copy's volume: scaled by the ratio of the resize factors (whole
// numbers), the bin as sent.
struct LinkPosition {
    int x = 0;
    int y = 0;
    int z = 0;
    int bin = 0;
};
// Nothing when the position lies outside the volume `state` holds (its width, height, slices
// loaded and bins).
std::optional<LinkPosition> ConvertLinkPosition(const DocumentState& state,
                                                const LinkViewState& received);
