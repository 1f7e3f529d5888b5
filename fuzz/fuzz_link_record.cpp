// A peer's link record as it arrives from another running copy.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/engine/link_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LinkViewState record{};
    if (!DecodeLinkRecord(data, size, record)) return 0;
    // What the receiver relies on for every record the decoder lets through.
    if (record.viewMode < 1 || record.viewMode > 3 || record.sourceWidth < 1 || record.bins < 1 ||
        record.tokenEnd != 0 || !std::isfinite(record.axis0[0]) ||
        (record.axesPresent != 0.0f && record.axesPresent != 1.0f))
        std::abort();
    std::string message;
    if (CheckLinkCompatibility(message, record, record) != 1) std::abort();
    return 0;
}
