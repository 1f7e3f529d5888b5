#include "document/VoiBinRead.h"

// Until the threaded loader is joined to the document, nothing is read.
int ReadVoiBinSlices(CTarvelDoc&, int, int, int) { return 0; }
