#pragma once
// The folder where Tarvel keeps its temporary files when the user has chosen none.
#include <string>

// A private folder under $TMPDIR (else /tmp), created with mode 0700 on first use. A folder of
// that name that is not ours (another owner, a link, open to others) is never used: the
// result is then empty. Ends without a slash.
std::string TarvelTempFolder();
