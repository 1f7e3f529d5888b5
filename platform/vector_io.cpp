/*
 * Drives a caller's transfer function over a list of buffers until every buffer is moved, the
 * function returns 0 or it fails, keeping its place as a buffer index and the bytes done within
 * that buffer.
 */
#include "platform/vector_io.h"

#include <cerrno>
#include <climits>

int TransferPieces(const iovec* pieces, size_t count, size_t& done,
                   const std::function<ssize_t(const iovec*, int, size_t)>& transfer) {
    done = 0;
    size_t index = 0;
    size_t doneInFirst = 0;  // bytes of pieces[index] already moved
    while (index < count) {
        // Stepping over empty buffers here means a 0 from transfer cannot come from a batch with
        // nothing in it.
        if (pieces[index].iov_len == doneInFirst) {
            ++index;
            doneInFirst = 0;
            continue;
        }
        iovec batch[IOV_MAX];
        int n = 0;
        for (size_t i = index; i < count && n < IOV_MAX; ++i, ++n) {
            batch[n] = pieces[i];
            if (i == index) {
                batch[n].iov_base = static_cast<char*>(batch[n].iov_base) + doneInFirst;
                batch[n].iov_len -= doneInFirst;
            }
        }
        const ssize_t moved = transfer(batch, n, done);
        if (moved < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (moved == 0) return 0;
        done += static_cast<size_t>(moved);
        size_t left = static_cast<size_t>(moved);
        // With buffers of 4 and 6 bytes, moved = 7 finishes the first and leaves doneInFirst = 3
        // in the second.
        while (left > 0) {
            const size_t room = pieces[index].iov_len - doneInFirst;
            if (left < room) {
                doneInFirst += left;
                left = 0;
            } else {
                left -= room;
                ++index;
                doneInFirst = 0;
            }
        }
    }
    return 0;
}
