#pragma once
// The cause codes 1 to 13 that the file functions report for a failed open, read, write or seek
// (generic error, file not found, bad path, too many open files, access denied, invalid file,
// remove current dir, directory full, bad seek, hardware IO error, sharing violation, lock
// violation, disk full), from the errno the system gave.

// Returns the cause for errnoValue; an errno with no closer cause, 0 included, is 1 (generic).
int FileErrorCause(int errnoValue);
