#include "platform/available_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace {

constexpr uint64_t kUnknown = std::numeric_limits<uint64_t>::max();
// Limits from here up are the kernels' way of writing "none" (v1 writes 2^63 less a page).
constexpr uint64_t kNoLimit = uint64_t{1} << 62;

uint64_t MemAvailableIn(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return 0;
    char line[256];
    unsigned long long kilobytes = 0;
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) break;
    std::fclose(file);
    return uint64_t(kilobytes) * 1024;
}

// The number in a control-group file; false for "max", a missing file or anything else.
bool ReadNumber(const std::string& path, uint64_t& value) {
    std::ifstream in(path);
    unsigned long long number = 0;
    if (!(in >> number)) return false;
    value = number;
    return true;
}

// One hierarchy the process lies in: the folder of its group and the hierarchy's mount point.
struct GroupFolder {
    std::string folder;
    std::string mountPoint;
    bool v2 = false;
};

// The mount point and root of the v2 hierarchy, or of the v1 one that holds "memory".
bool FindMount(const std::string& root, bool v2, std::string& mountPoint, std::string& mountRoot) {
    std::ifstream in(root + "/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional fields] - type source super
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream head(line.substr(0, dash)), tail(line.substr(dash + 3));
        std::string id, parent, device, groupRoot, point, type, source, super;
        head >> id >> parent >> device >> groupRoot >> point;
        tail >> type >> source >> super;
        const bool match =
            v2 ? type == "cgroup2"
               : type == "cgroup" && ("," + super + ",").find(",memory,") != std::string::npos;
        if (match) {
            mountPoint = point;
            mountRoot = groupRoot;
            return true;
        }
    }
    return false;
}

std::vector<GroupFolder> MemoryGroups(const std::string& root) {
    std::vector<GroupFolder> groups;
    std::ifstream in(root + "/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        // id:controllers:path; v2 is "0::path", v1 names its controllers
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
        if (!v2 && ("," + controllers + ",").find(",memory,") == std::string::npos) continue;
        std::string point, mountRoot;
        if (!FindMount(root, v2, point, mountRoot)) continue;
        if (mountRoot != "/" && path.compare(0, mountRoot.size(), mountRoot) == 0)
            path = path.substr(mountRoot.size());
        if (path == "/") path.clear();
        groups.push_back({root + point + path, root + point, v2});
    }
    return groups;
}

// The least room left under the limits of the group and of every group above it.
uint64_t RoomInGroup(const GroupFolder& group) {
    uint64_t room = kUnknown;
    std::string folder = group.folder;
    const char* limitFile = group.v2 ? "/memory.max" : "/memory.limit_in_bytes";
    const char* usageFile = group.v2 ? "/memory.current" : "/memory.usage_in_bytes";
    while (folder.size() >= group.mountPoint.size()) {
        uint64_t limit = 0, usage = 0;
        if (ReadNumber(folder + limitFile, limit) && limit < kNoLimit &&
            ReadNumber(folder + usageFile, usage))
            room = std::min(room, limit > usage ? limit - usage : 0);
        const size_t slash = folder.rfind('/');
        if (folder.size() == group.mountPoint.size() || slash == std::string::npos) break;
        folder.resize(slash);
    }
    return room;
}

}  // namespace

uint64_t AvailablePhysicalMemory() { return MemAvailableIn("/proc/meminfo"); }

uint64_t AvailableProcessMemory(const std::string& root) {
    uint64_t available = MemAvailableIn(root + "/proc/meminfo");
    if (available == 0) available = kUnknown;
    for (const GroupFolder& group : MemoryGroups(root))
        available = std::min(available, RoomInGroup(group));
    return available;
}
