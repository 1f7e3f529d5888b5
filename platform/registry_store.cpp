/*
 * Keeps a tree of keys and values in one text file that is parsed whole and written back whole.
 * Reads go through LoadHive, which reuses the last parse while the file's stamp is unchanged.
 * Changes go through ChangeHive, which parses the text again under the file lock, so they apply to
 * the current contents and not to the cached copy. Keys form a flat list, and the tree exists only
 * in their backslash-joined paths. A handle holds just a path and a write flag, so every query or
 * change looks its key up again.
 */
#include "platform/registry_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "platform/file_replace.h"

namespace {

struct StoredValue {
    std::string name;
    RegValue value;
};

struct StoredKey {
    std::string path;
    std::vector<StoredValue> values;
};

using Hive = std::vector<StoredKey>;

// The empty path marks the root. It is not writable, so values cannot be set on it, but
// RegCreateKey and RegDeleteKey do not look at the flag and accept it as a parent.
RegKey rootKey{"", false};

constexpr std::string_view kSoftware = "Software";
constexpr std::string_view kHeader = "; Tarvel settings: keys and values of the current user\r\n";

// Folds only the ASCII letters, whatever the locale: "SOFTWARE" equals "Software", while bytes
// from 0x80 up must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// --- the file's text form --------------------------------------------------------------------

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            // Room for four characters and the terminator: a tab becomes \x09. Escaping line
            // breaks this way keeps each value on one line.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at the front of `s` and removes it from `s`; false when malformed.
bool Unquote(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"') return false;
    out.clear();
    size_t i = 1;
    while (i < s.size() && s[i] != '"') {
        if (s[i] != '\\') {
            out += s[i++];
        } else if (i + 1 < s.size() && s[i + 1] == 'x') {
            // An escape cut short by the end of the text yields -1 and is refused. For \x41 the
            // digits give 4 * 16 + 1 = 65, the letter A.
            const int hi = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
            const int lo = i + 3 < s.size() ? HexDigit(s[i + 3]) : -1;
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 4;
        } else if (i + 1 < s.size()) {
            out += s[i + 1];
            i += 2;
        } else {
            return false;
        }
    }
    // The loop ran to the end without meeting a closing quote.
    if (i >= s.size()) return false;
    s.remove_prefix(i + 1);
    return true;
}

// Reads "Width"=dword:0000001f by taking off the quoted name and the equals sign; the remaining 14
// characters are the prefix and eight hex digits, giving 31. On failure `stored` may be half
// filled, so the caller must drop it.
bool ParseValueLine(std::string_view line, StoredValue& stored) {
    if (!Unquote(line, stored.name) || line.empty() || line.front() != '=') return false;
    line.remove_prefix(1);
    if (line.substr(0, 6) == "dword:" && line.size() == 14) {
        uint32_t v = 0;
        for (char c : line.substr(6)) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        stored.value.type = REG_DWORD;
        // The number is kept as its four bytes in memory order, the form RegSetDword stores and
        // FormatHive reads back.
        stored.value.data.assign(reinterpret_cast<const char*>(&v), 4);
        return true;
    }
    std::string text;
    if (!Unquote(line, text)) return false;
    stored.value.type = REG_SZ;
    // String data includes its terminator, which FormatHive cuts off again.
    stored.value.data = text + '\0';
    return true;
}

// Accepts lines ending in \n or \r\n. Comments, malformed values and values before the first key
// are skipped, so they are gone from the text the next time a change rewrites the file.
Hive ParseHive(const std::string& text) {
    Hive hive;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            hive.push_back({std::string(line.substr(1, line.size() - 2)), {}});
        } else if (!hive.empty() && !line.empty() && line.front() == '"') {
            StoredValue v;
            if (ParseValueLine(line, v)) hive.back().values.push_back(std::move(v));
        }
    }
    return hive;
}

std::string FormatHive(const Hive& hive) {
    std::string out(kHeader);
    for (const StoredKey& key : hive) {
        // The path is written without escapes; ValidName keeps control characters out of new
        // names, so no line break can split this line.
        out += "[" + key.path + "]\r\n";
        for (const StoredValue& v : key.values) {
            out += Quote(v.name) + "=";
            if (v.value.type == REG_DWORD) {
                uint32_t d = 0;
                std::copy_n(v.value.data.data(), 4, reinterpret_cast<char*>(&d));
                char hex[16];
                std::snprintf(hex, sizeof hex, "dword:%08x", d);
                out += hex;
            } else {
                out += Quote(std::string_view(v.value.data).substr(0, v.value.data.size() - 1));
            }
            out += "\r\n";
        }
    }
    return out;
}

// --- keys ------------------------------------------------------------------------------------

// What identifies one state of the file: writers rename a new file over it, so its inode
// changes; an edit in place changes its size or times.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

bool Earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The hive as parsed from the file, parsed again only when the file has changed since: one
// settings read opens several keys, and each used to read and parse the whole file.
std::shared_ptr<const Hive> LoadHive() {
    static std::mutex mutex;
    static std::string cachedPath;
    static FileStamp cachedStamp;
    static std::shared_ptr<const Hive> cached;

    const std::string path = RegistryFilePath();
    struct stat info;
    // A file that cannot be examined, such as one not created yet, reads as a hive without keys.
    if (stat(path.c_str(), &info) != 0) return std::make_shared<const Hive>();
    const FileStamp stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    // Held through the read and parse, so threads arriving together wait for one parse and can
    // then share it.
    std::lock_guard<std::mutex> lock(mutex);
    if (cached && path == cachedPath && SameStamp(stamp, cachedStamp)) return cached;
    // File times come from the kernel's coarse clock: an edit in place within the same tick
    // as this read could leave every part of the stamp as it is. A file changed in the
    // current tick is therefore read again next time.
    timespec now{};
    // Taken before the read, so an edit made during or after it cannot carry a change time earlier
    // than this.
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    std::string text;
    auto hive = std::make_shared<const Hive>(ReadWholeFile(path, text) ? ParseHive(text) : Hive{});
    const bool settled = Earlier(info.st_ctim, now);
    // Null makes the next call miss the cache. Callers holding the old hive are unaffected, as
    // each shares ownership of an immutable copy.
    cached = settled ? hive : nullptr;
    cachedPath = path;
    cachedStamp = stamp;
    return hive;
}

// Gives a const pointer for a const hive and a mutable one inside ChangeHive. It points into the
// vector, so adding or erasing keys invalidates it.
template <typename HiveType>
auto FindKey(HiveType& hive, std::string_view path) -> decltype(&hive.front()) {
    for (auto& key : hive)
        if (SameName(key.path, path)) return &key;
    return nullptr;
}

// The stored spelling of an existing key's path; nullopt when it does not exist.
std::optional<std::string> ExistingPath(const Hive& hive, std::string_view path) {
    // The root and Software exist without an entry in the file, so the first key can be created
    // under them when the file is still empty.
    if (path.empty() || SameName(path, kSoftware))
        return path.empty() ? "" : std::string(kSoftware);
    if (const StoredKey* key = FindKey(hive, path)) return key->path;
    return std::nullopt;
}

// A name is a single path component: a backslash would silently reach another level of the tree.
bool ValidName(const char* name) {
    if (!name || !*name) return false;
    for (const char* c = name; *c; ++c)
        if (*c == '\\' || static_cast<unsigned char>(*c) < 0x20) return false;
    return true;
}

std::string ChildPath(HKEY parent, const char* name) {
    return parent->path.empty() ? std::string(name) : parent->path + "\\" + name;
}

// Runs `change` on the hive under the file lock; `change` returns false when it fails.
bool ChangeHive(const std::function<bool(Hive&)>& change) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(RegistryFilePath()).parent_path(),
                                        ec);
    bool ok = false;
    const bool written = EditFileLocked(RegistryFilePath(), [&](std::string& text) {
        Hive hive = ParseHive(text);
        // Carries the outcome out of the callback, since success needs both the change and the
        // file edit to succeed.
        ok = change(hive);
        if (!ok) return false;
        std::string updated = FormatHive(hive);
        if (updated == text) return false;
        text.swap(updated);
        return true;
    });
    return ok && written;
}

// Replaces type and data together but keeps the name's first spelling. A key deleted since the
// handle was opened makes this fail; it is not created again.
bool SetValue(HKEY key, const char* name, RegValue value) {
    if (!key || !key->writable || !name) return false;
    return ChangeHive([&](Hive& hive) {
        StoredKey* stored = FindKey(hive, key->path);
        if (!stored) return false;
        for (StoredValue& v : stored->values)
            if (SameName(v.name, name)) {
                v.value = value;
                return true;
            }
        stored->values.push_back({name, value});
        return true;
    });
}

}  // namespace

const HKEY HKEY_CURRENT_USER = &rootKey;

// Reads the environment on every call, treating an empty override as unset. LoadHive compares the
// resulting path too, so a changed variable takes effect at the next read.
std::string RegistryFilePath() {
    std::filesystem::path base;
    if (const char* own = std::getenv("TARVEL_CONFIG_HOME"); own && *own) {
        base = own;
    } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : "") / ".config";
    }
    return (base / "Korvane" / "Tarvel" / "registry.txt").string();
}

HKEY RegOpenKey(HKEY parent, const char* name, bool forWriting) {
    if (!parent || !ValidName(name)) return nullptr;
    const std::shared_ptr<const Hive> hive = LoadHive();
    // The parent may have been deleted since its handle was opened.
    if (!ExistingPath(*hive, parent->path)) return nullptr;
    const std::optional<std::string> path = ExistingPath(*hive, ChildPath(parent, name));
    // The caller owns the handle and releases it with RegCloseKey. It records the stored spelling
    // of the path, not the one asked for.
    return path ? new RegKey{*path, forWriting} : nullptr;
}

// Opens the key if it exists, else adds it; either way the handle is writable. Missing ancestors
// are not created, so a deep path has to be built one level at a time.
HKEY RegCreateKey(HKEY parent, const char* name) {
    if (!parent || !ValidName(name)) return nullptr;
    std::string path = ChildPath(parent, name);
    const bool ok = ChangeHive([&](Hive& hive) {
        const std::optional<std::string> parentPath = ExistingPath(hive, parent->path);
        if (!parentPath) return false;
        // Rebuilt from the parent's stored spelling, so a new key's path begins exactly as its
        // parent's does.
        path = *parentPath + (parentPath->empty() ? "" : "\\") + name;
        if (const std::optional<std::string> existing = ExistingPath(hive, path)) {
            path = *existing;
            return true;
        }
        hive.push_back({path, {}});
        return true;
    });
    return ok ? new RegKey{path, true} : nullptr;
}

void RegCloseKey(HKEY key) {
    // The root is a static object and must never be deleted; deleting null does nothing.
    if (key != HKEY_CURRENT_USER) delete key;
}

// A missing key and a missing value look the same to the caller. The value is returned as a copy,
// independent of the cached hive.
std::optional<RegValue> RegQueryValue(HKEY key, const char* name) {
    if (!key || !name) return std::nullopt;
    const std::shared_ptr<const Hive> hive = LoadHive();
    if (const StoredKey* stored = FindKey(*hive, key->path))
        for (const StoredValue& v : stored->values)
            if (SameName(v.name, name)) return v.value;
    return std::nullopt;
}

bool RegSetString(HKEY key, const char* name, const char* text) {
    if (!text) return false;
    return SetValue(key, name, {REG_SZ, std::string(text) + '\0'});
}

bool RegSetDword(HKEY key, const char* name, uint32_t value) {
    return SetValue(key, name, {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4)});
}

bool RegDeleteValue(HKEY key, const char* name) {
    if (!key || !key->writable || !name) return false;
    return ChangeHive([&](Hive& hive) {
        StoredKey* stored = FindKey(hive, key->path);
        if (!stored) return false;
        const auto gone =
            std::remove_if(stored->values.begin(), stored->values.end(),
                           [&](const StoredValue& v) { return SameName(v.name, name); });
        // Deleting a value that is not there counts as failure.
        if (gone == stored->values.end()) return false;
        stored->values.erase(gone, stored->values.end());
        return true;
    });
}

// Removes a key with its values, but only when it has no subkeys, so no key is left without its
// parent.
bool RegDeleteKey(HKEY parent, const char* name) {
    if (!parent || !ValidName(name)) return false;
    const std::string path = ChildPath(parent, name);
    return ChangeHive([&](Hive& hive) {
        const auto it = std::find_if(hive.begin(), hive.end(),
                                     [&](const StoredKey& k) { return SameName(k.path, path); });
        if (it == hive.end()) return false;
        // The trailing backslash limits the match to real descendants: for Software\A it finds
        // Software\A\B but not Software\AB.
        const std::string prefix = it->path + "\\";
        for (const StoredKey& k : hive)
            if (k.path.size() > prefix.size() &&
                SameName(std::string_view(k.path).substr(0, prefix.size()), prefix))
                return false;
        hive.erase(it);
        return true;
    });
}
