#pragma once
// Memory the system, and the control groups the process runs in, can still give it.
#include <cstdint>
#include <string>

// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
uint64_t AvailablePhysicalMemory();

// What this process can still take without being killed for it: MemAvailable, lowered to the
// room left under the memory limit of every control group the process lies in and of their
// parents (cgroup v1 "memory" and v2). UINT64_MAX when none of it can be read. `root` is put
// before every system path (a test's own tree); "" reads the running system.
uint64_t AvailableProcessMemory(const std::string& root = "");
