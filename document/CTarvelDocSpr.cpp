#include "document/CTarvelDoc.h"

// Until the navigation panel's image is built, no dataset gets a side view: callers treat 0 as
// "not written" and go on.
int CTarvelDoc::CreateSprFile(const std::string& /*path*/, void* /*none*/, int /*digits*/) {
    return 0;
}
