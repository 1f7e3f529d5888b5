#pragma once
// Marks a hot loop's function to be compiled twice, for AVX2 and for the baseline, and picked
// when the program loads.
//
// clang names the dispatcher of a clone apart from the declared function, so callers in other
// files never reach it; clang builds (the tests and the fuzzers, which only ever run where they
// are built) target AVX2 throughout instead, see CMakeLists.txt.
#if defined(__clang__)
#define TQ_VECTOR_CLONES
#else
#define TQ_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#endif
