#pragma once
// Physical memory the system can give without swapping.
#include <cstdint>

// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
uint64_t AvailablePhysicalMemory();
