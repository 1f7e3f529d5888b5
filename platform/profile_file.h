#pragma once
// Ini ("profile") files with the semantics the scanner's software and its files rely on:
// "[section]" and "key=value" lines; section and key names compared without regard to case;
// blanks around names and values ignored, and one pair of matching quotes around a value
// dropped; the first section and the first key of a name win. Reading accepts CRLF and LF line
// ends; written lines end in CRLF. Writing keeps every line it does not own byte for byte.
#include <cstdint>

// Copies the value of `key` in `section` (else `defaultText` without its trailing blanks, or an
// empty text when that is null) into `buffer`, cut to `size` - 1 characters and terminated.
// Returns the number of characters copied; 0 without a buffer, a size, a section or a key.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                                  char* buffer, uint32_t size, const char* fileName);

// The signed decimal value of `key` in `section`; `defaultValue` when the key is missing or its
// value is empty. A value that does not begin with a number gives 0.
int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                          const char* fileName);

// Sets `key` in `section` to `text`, adding the section at the end of the file and the key at
// the end of its section when they are missing (the file is created when missing). A null
// `text` deletes the key, a null `key` the whole section. Returns 1 on success, 0 on failure.
int WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                               const char* fileName);

// Replaces the whole of `section` by `pairs`, "key=value" texts each ended by a NUL and the list
// by a second NUL, in one replacement of the file: the section moves to the end of the file, and
// a failure leaves the file as it was. Returns 1 on success, 0 on failure.
int WritePrivateProfileSectionA(const char* section, const char* pairs, const char* fileName);
