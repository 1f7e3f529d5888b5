/*
 * Looks up a version resource stored as text lines behind a tag, either in the program's own
 * constant or in the bytes of a file. FindResource locates the tag and returns a view of the
 * lines, Query picks single values from it, and ReadFixedInfo packs the file and product versions
 * into words. GetVersionInfo runs these in turn, then uses the translation entry to build the
 * prefix under which the product texts are found. The views point into the searched bytes, which
 * must stay alive until the last Query.
 */
#include "core/version_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/version_resource.h"
#include "platform/file_replace.h"

namespace {

// Kept in the program file, so that the reader also finds it there.
[[gnu::used]] constexpr char kOwnResource[] = TARVEL_VERSION_RESOURCE;

constexpr std::string_view kTag = TARVEL_VERSION_RESOURCE_TAG;

// The resource's lines "path=value", from after the tag to the zero byte that ends it.
class Resource {
public:
    explicit Resource(std::string_view body) : body_(body) {}

    // The path must match exactly, case included, with '=' right after it, and the first such line
    // wins. A line with nothing after '=' yields an empty string, distinct from the nullopt of a
    // missing line.
    std::optional<std::string> Query(std::string_view path) const {
        size_t start = 0;
        while (start < body_.size()) {
            size_t end = body_.find('\n', start);
            if (end == std::string_view::npos) end = body_.size();
            const std::string_view line = body_.substr(start, end - start);
            if (line.size() > path.size() && line.substr(0, path.size()) == path &&
                line[path.size()] == '=')
                return std::string(line.substr(path.size() + 1));
            start = end + 1;
        }
        return std::nullopt;
    }

private:
    std::string_view body_;
};

// A tag followed by the lines of a resource; the tag alone (as in the reader's own text) is
// not one.
std::optional<Resource> FindResource(std::string_view bytes) {
    // After a rejected hit the search resumes one byte later, so a bare tag does not hide a real
    // resource further on.
    for (size_t at = bytes.find(kTag); at != std::string_view::npos;
         at = bytes.find(kTag, at + 1)) {
        std::string_view body = bytes.substr(at + kTag.size());
        body = body.substr(0, body.find('\0'));
        const Resource resource(body);
        if (resource.Query("ProductVersion")) return resource;
    }
    return std::nullopt;
}

// "a.b.c.d" as the two 32-bit words of a fixed version.
bool ParseVersion(const std::string& text, uint32_t& high, uint32_t& low) {
    unsigned v[4];
    char tail;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4)
        return false;
    for (unsigned x : v)
        if (x > 0xffff) return false;
    high = v[0] << 16 | v[1];
    low = v[2] << 16 | v[3];
    return true;
}

bool ReadFixedInfo(const Resource& resource, VS_FIXEDFILEINFO& fixed) {
    const std::optional<std::string> file = resource.Query("FileVersion");
    const std::optional<std::string> product = resource.Query("ProductVersion");
    fixed = {};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileFlagsMask = 0x3F;
    fixed.dwFileType = 1;  // an application
    return file && product && ParseVersion(*file, fixed.dwFileVersionMS, fixed.dwFileVersionLS) &&
           ParseVersion(*product, fixed.dwProductVersionMS, fixed.dwProductVersionLS);
}

// Keeps at most 259 bytes and the closing zero. A missing text leaves the field untouched, so the
// caller has to clear it first.
void CopyText(char (&field)[260], const std::optional<std::string>& text) {
    if (!text) return;
    const size_t n = std::min<size_t>(text->size(), sizeof field - 1);
    std::memcpy(field, text->data(), n);
    field[n] = '\0';
}

}  // namespace

int GetVersionInfo(FileVersionInfo* info, const char* path, int components) {
    if (!info) return 0;
    info->versionText[0] = info->productName[0] = info->legalNotice[0] = info->comments[0] = 0;
    std::string fileBytes;
    std::optional<Resource> resource;
    if (!path)
        resource = FindResource(std::string_view(kOwnResource, sizeof kOwnResource));
    else if (ReadWholeFile(path, fileBytes))
        resource = FindResource(fileBytes);
    // Once this passes, the fixed part stays filled, and so does the version text, even if the
    // translation below fails and 0 is returned.
    if (!resource || !ReadFixedInfo(*resource, info->fixedInfo)) return 0;

    const uint32_t high = info->fixedInfo.dwProductVersionMS;
    const uint32_t low = info->fixedInfo.dwProductVersionLS;
    const unsigned major = high >> 16, minor = high & 0xffff, build = low >> 16,
                   revision = low & 0xffff;
    if (components >= 4)
        std::snprintf(info->versionText, sizeof info->versionText, "Version: %u.%u.%u.%u", major,
                      minor, build, revision);
    else if (components == 3)
        std::snprintf(info->versionText, sizeof info->versionText, "Version: %u.%u.%u", major,
                      minor, build);
    else
        std::snprintf(info->versionText, sizeof info->versionText, "Version: %u.%u", major, minor);

    const std::optional<std::string> translation = resource->Query("\\VarFileInfo\\Translation");
    unsigned language = 0, codePage = 0;
    if (!translation || std::sscanf(translation->c_str(), "%4x %4x", &language, &codePage) != 2)
        return 0;
    char table[64];
    // A translation of "0409 04b0" becomes "\StringFileInfo\040904b0\". Query compares exactly, so
    // the resource must spell these digits in lower case with leading zeros.
    std::snprintf(table, sizeof table, "\\StringFileInfo\\%04x%04x\\", language, codePage);
    CopyText(info->productName, resource->Query(std::string(table) + "ProductName"));
    CopyText(info->legalNotice, resource->Query(std::string(table) + "LegalCopyright"));
    CopyText(info->comments, resource->Query(std::string(table) + "Comments"));
    return 1;
}
