#pragma once
// Window messages that Tarvel's windows send one another, identified by name. A name gives one id
// for the whole process, whoever asks and in whatever order, so every source file may register
// the names it uses during static initialisation and still agree with every other file.
#include <cstdint>

// The two message parameters and a handler's result, as wide as the Windows types they stand for:
// numbers travel as 32-bit signed values widened with their sign.
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;

// The id of the named message: 0xC000 and up, the same for the same name (compared without regard
// to case); 0 when the name is empty or the id range 0xC000..0xFFFF is used up. Safe to call
// during static initialisation and from any thread.
uint32_t RegisterWindowMessageA(const char* name);
