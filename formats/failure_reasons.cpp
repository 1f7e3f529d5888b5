/*
 * Turns an error code into its text by direct lookup in a table shifted by 10, so code -10 is at
 * index 0, 0 at index 10 and 19 at index 29.
 */
#include "formats/failure_reasons.h"

#include <iterator>

namespace {

// Codes -10 to 19, at index code + 10.
constexpr const char* kReasons[] = {
    "Invalid file type",
    "Undefined",
    "Undefined",
    "Undefined",
    "Undefined",
    "Jpeg file error",
    "invalid or corrupted file",
    "run time error (unspecified)",
    "memory violation/failure",
    "run-time check: possible programming error",
    "no error",
    "generic error",
    "file not found",
    "bad path",
    "too many open files",
    "access denied",
    "invalid file",
    "remove current dir (not allowed)",
    "directory full",
    "bad seek",
    "hardware IO error",
    "sharing violation",
    "lock violation",
    "disk full",
    "undefined",
    "undefined",
    "undefined",
    "undefined",
    "undefined",
    "undefined",
};
// The position of a text is its meaning, so an entry added or dropped would shift the later codes;
// 30 covers -10 to 19.
static_assert(std::size(kReasons) == 30);

}  // namespace

const char* FailureReason(int code) {
    if (code < -10 || code > 19) return "undefined";
    return kReasons[code + 10];
}
