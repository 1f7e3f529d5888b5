#pragma once
// The error codes every file function stores in its optional error out-argument, and the short
// texts the callers print for them ("\nPossible reason: %s ").
//
//  0      no error
//  -1     bad arguments
//  -2     a memory failure or another library exception
//  -3     any other exception
//  -4     corrupted or unreadable file content
//  -5     a JPEG decoding failure
//  -10    a file type that is not handled
//  1..13  the cause of a failed open, read, write or seek (platform/file_error_cause.h)

constexpr int kErrorNone = 0;
constexpr int kErrorBadArguments = -1;
constexpr int kErrorMemory = -2;
constexpr int kErrorOther = -3;
constexpr int kErrorCorruptFile = -4;
constexpr int kErrorJpeg = -5;
constexpr int kErrorFileType = -10;

// The text for an error code; codes outside -10 to 19 give "undefined".
const char* FailureReason(int code);
