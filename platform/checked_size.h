#pragma once
// Size arithmetic for buffers whose dimensions come from files or callers: a product that does
// not fit yields false instead of a short buffer.
#include <cstddef>

inline bool CheckedMultiply(size_t a, size_t b, size_t& product) {
    return !__builtin_mul_overflow(a, b, &product);
}

inline bool CheckedMultiply(size_t a, size_t b, size_t c, size_t& product) {
    size_t ab;
    return CheckedMultiply(a, b, ab) && CheckedMultiply(ab, c, product);
}
