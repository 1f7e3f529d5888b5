#pragma once
// Moves a list of buffers to or from a file with preadv/writev-like calls, in batches of at most
// IOV_MAX buffers, resuming after partial transfers.
#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <sys/uio.h>

// `transfer(batch, n, done)` moves the n buffers of `batch`, `done` bytes into the whole transfer,
// and returns the bytes moved, 0 at the end of a file, or -1 with errno set. Returns 0 when all
// buffers were moved or the end was met (`done` tells how far it got), else the errno.
int TransferPieces(const iovec* pieces, size_t count, size_t& done,
                   const std::function<ssize_t(const iovec*, int, size_t)>& transfer);
