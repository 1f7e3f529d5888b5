#pragma once
// Closing the last descriptor of a file that has been replaced (renamed over) frees its blocks,
// and on ext4 mounted with discard the close waits for the disk to discard them: milliseconds
// on a busy disk, which a command that rewrites a few result files would spend on its caller's
// thread. CloseLater hands such a descriptor to one background thread that closes it instead.
// Only for descriptors whose closing changes nothing the caller relies on afterwards (a lock
// held on a file that has already been replaced, a file held across its replacement). While
// kMostWaiting descriptors already wait, the descriptor is closed at once on the caller's thread
// instead, so that a long series of replacements cannot use up the process's descriptors.
constexpr int kMostWaiting = 64;
void CloseLater(int fd);
