#pragma once
// While one of these lives, the system refuses every new thread of the process: new threads ask
// for a stack no address space can hold, as when a loaded machine has no thread to give.
#include <pthread.h>

#include <cstddef>

class RefusedThreads {
public:
    RefusedThreads() {
        pthread_attr_t attr;
        pthread_getattr_default_np(&attr);
        pthread_attr_getstacksize(&attr, &saved_);
        pthread_attr_setstacksize(&attr, size_t{1} << 52);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
    ~RefusedThreads() {
        pthread_attr_t attr;
        pthread_getattr_default_np(&attr);
        pthread_attr_setstacksize(&attr, saved_);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;

private:
    size_t saved_ = 0;
};
