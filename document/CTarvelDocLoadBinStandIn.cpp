#include "document/CTarvelDoc.h"

// Until volumes are read into the VOI buffers, no bin can be: VOI viewing falls back to the
// whole volume.
int CTarvelDoc::LoadBin(int /*bin*/) { return 0; }
