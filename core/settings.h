#pragma once
// Named settings of the current user, below Software\Korvane\<application>\<section> of the
// settings store, and in ini files. Readers give the default when a setting is missing or
// unreadable; writers give 0 on failure. No helper keeps state or shows a message.
//
// Where a buffer and a length are passed, the registry readers fill length + 1 bytes (the
// buffer must hold that many) and the ini readers `size` bytes, as the callers' files expect.
#include <cstdint>
#include <string>

#include "platform/registry_store.h"

HKEY CreateRegAppKey(HKEY root, const char* application);
HKEY CreateRegSectionKey(HKEY root, const char* application, const char* section);
HKEY OpenRegAppKey(HKEY root, const char* application);
HKEY OpenRegSectionKey(HKEY root, const char* application, const char* section);

// Returns the number of characters placed in the buffer; without a buffer, the stored size in
// bytes including the terminating zero.
int ReadRegStringEx(HKEY root, const char* application, const char* section, const char* name,
                    const char* defaultText, char* buffer, int length);
int ReadRegString(const char* application, const char* section, const char* name,
                  const char* defaultText, char* buffer, int length);
int32_t ReadRegInt(const char* application, const char* section, const char* name,
                   int32_t defaultValue);
float ReadRegFloat(const char* application, const char* section, const char* name,
                   float defaultValue);

// A null name deletes the whole section, a null text the value.
int WriteRegStringEx(HKEY root, const char* application, const char* section, const char* name,
                     const char* text);
int WriteRegString(const char* application, const char* section, const char* name,
                   const char* text);
int WriteRegInt(const char* application, const char* section, const char* name, int32_t value);
// Written as text with 1 to 6 decimals; any other count gives six.
int WriteRegFloat(const char* application, const char* section, const char* name, float value,
                  int decimals);

uint32_t ReadIniString(const char* file, const char* section, const char* key,
                       const char* defaultText, char* buffer, uint32_t size);
// The value of `key`, at most `maxLength` characters; empty when the key or the file is missing.
std::string ReadIniText(const char* file, const char* section, const char* key, uint32_t maxLength);
int ReadIniInt(const char* file, const char* section, const char* key, int defaultValue);
float ReadIniFloat(const char* file, const char* section, const char* key, float defaultValue);
int WriteIniString(const char* file, const char* section, const char* key, const char* text);
int WriteIniInt(const char* file, const char* section, const char* key, int value);
int WriteIniFloat(const char* file, const char* section, const char* key, float value,
                  int decimals);
int DeleteIniKey(const char* file, const char* section, const char* key);
int DeleteIniSection(const char* file, const char* section);

// The number text of `value` with `decimals` decimals as the writers above store it ("%.1f" to
// "%.6f"; any other count gives "%f"), in the C locale.
std::string FormatDecimals(double value, int decimals);
