/*
 * Hands out message ids from one table for the whole process, under a lock, in the order names are
 * first seen.
 */
#include "platform/registered_messages.h"

#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr uint32_t kFirstId = 0xC000;
constexpr uint32_t kLastId = 0xFFFF;

struct MessageTable {
    std::mutex lock;
    std::unordered_map<std::string, uint32_t> ids;
    uint32_t next = kFirstId;
};

// Built on first use, so registrations from other files' static initialisers find it ready.
MessageTable& Table() {
    static MessageTable table;
    return table;
}

}  // namespace

uint32_t RegisterWindowMessageA(const char* name) {
    if (!name || !*name) return 0;
    std::string key(name);
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    MessageTable& table = Table();
    std::lock_guard guard(table.lock);
    if (auto found = table.ids.find(key); found != table.ids.end()) return found->second;
    // Checked after the lookup, so names already registered keep their ids when the range is full.
    if (table.next > kLastId) return 0;
    uint32_t id = table.next++;
    table.ids.emplace(std::move(key), id);
    return id;
}
