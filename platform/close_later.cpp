#include "platform/close_later.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class Closer {
public:
    // False when kMostWaiting already wait: the caller closes it.
    bool Add(int fd) {
        {
            const std::lock_guard lock(mutex_);
            if (waiting_.size() >= size_t(kMostWaiting)) return false;
            waiting_.push_back(fd);
            if (!started_) {
                started_ = true;
                std::thread([this] { Run(); }).detach();
            }
        }
        wake_.notify_one();
        return true;
    }

private:
    [[noreturn]] void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !waiting_.empty(); });
            const int fd = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            close(fd);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<int> waiting_;
    bool started_ = false;
};

}  // namespace

void CloseLater(int fd) {
    if (fd < 0) return;
    // Never destroyed: the thread may still be closing when static objects go at exit, and the
    // process's end closes whatever is left.
    static Closer* const closer = new Closer;
    if (!closer->Add(fd)) close(fd);
}
