#pragma once
// The word a worker thread reports through: its state in the high 16 bits (100 + the end code,
// 0 before it starts, 100 while it runs) and the slices it has handled in the low 16 bits. The
// worker writes the whole word at once; the thread that started it only reads.
#include <atomic>
#include <cstdint>

class WorkerStatus {
public:
    static constexpr int kNotStarted = 0;
    static constexpr int kRunning = 100;
    static constexpr int kEndFinished = -8;   // state 92
    static constexpr int kEndStopped = -9;    // state 91
    static constexpr int kEndException = -3;  // state 97
    static constexpr int kEndNotReady = 1;    // state 101: no destination, or a read without a code

    static constexpr int32_t Pack(int state, uint32_t done) {
        return static_cast<int32_t>((static_cast<uint32_t>(state) << 16) | (done & 0xFFFFu));
    }
    static constexpr int32_t Running(uint32_t done) { return Pack(kRunning, done); }
    static constexpr int32_t Ended(int code, uint32_t done) { return Pack(kRunning + code, done); }

    static constexpr int State(int32_t word) {
        return static_cast<int>(static_cast<uint32_t>(word) >> 16);
    }
    static constexpr uint32_t Done(int32_t word) { return static_cast<uint32_t>(word) & 0xFFFFu; }

    // How the starter reads a state: still running, ended without failure, or failed.
    static constexpr bool IsRunning(int state) { return state == kNotStarted || state == kRunning; }
    static constexpr bool IsCleanEnd(int state) {
        return state == kRunning + kEndFinished || state == kRunning + kEndStopped;
    }
};

// What one worker reports to the thread that started it: its status word. The loader's record is
// the document's workerStatus[0] with strWorkerMsg[0]; the reslicing worker has a record of its
// own, so that starting one worker never clears what the other reports. The stop request
// (bStopWorkers) stays shared: raising it stops whichever worker runs.
struct WorkerReport {
    std::atomic<int32_t> status{0};
};
