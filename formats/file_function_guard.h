#pragma once
// The error convention of the file functions: a body throws FileFailure with an error code, and
// GuardFileFunction turns that, a failed allocation (-2) or any other exception (-3) into the
// result 0 with the code in the optional out-argument; a body that returns gives 1.
#include <new>

#include "formats/failure_reasons.h"

struct FileFailure {
    int code;
};

template <class Body>
int GuardFileFunction(int* error, Body body) {
    int code = kErrorOther;
    try {
        body();
        return 1;
    } catch (const FileFailure& failure) {
        code = failure.code;
    } catch (const std::bad_alloc&) {
        code = kErrorMemory;
    } catch (...) {}
    if (error) *error = code;
    return 0;
}
