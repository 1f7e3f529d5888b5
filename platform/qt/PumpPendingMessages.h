#pragma once
// Lets the user-interface thread handle what is waiting while a caller's long operation runs:
// every pending event until none is left, then the deferred work (deleteLater and the like)
// once.
void PumpPendingMessages();
