#include "platform/available_memory.h"

#include <cstdio>
#include <cstring>

uint64_t AvailablePhysicalMemory() {
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr) return 0;
    char line[256];
    unsigned long long kilobytes = 0;
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) break;
    std::fclose(file);
    return uint64_t(kilobytes) * 1024;
}
