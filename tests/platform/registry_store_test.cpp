#include "platform/registry_store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace {

struct Closer {
    HKEY key;
    ~Closer() { RegCloseKey(key); }
};

std::string Text(const std::optional<RegValue>& v) { return v ? v->data : std::string("<none>"); }

TEST(RegistryStore, LivesInOneFileUnderTheConfigHome) {
    const std::string expected =
        std::string(std::getenv("TARVEL_CONFIG_HOME")) + "/Korvane/Tarvel/registry.txt";
    EXPECT_EQ(RegistryFilePath(), expected);
    Closer key{RegCreateKey(HKEY_CURRENT_USER, "StoreFile")};
    ASSERT_NE(key.key, nullptr);
    EXPECT_TRUE(RegSetString(key.key, "Name", "text"));
    const std::string text = tq::test::ReadFileBytes(expected);
    EXPECT_NE(text.find("[StoreFile]\r\n\"Name\"=\"text\"\r\n"), std::string::npos) << text;
}

TEST(RegistryStore, KeepsTypedValuesAndAnyTextAcrossReads) {
    Closer key{RegCreateKey(HKEY_CURRENT_USER, "Typed")};
    const std::string odd = "a \"quoted\" back\\slash\r\nnew line\ttab ]=[ \x01 \xe9";
    ASSERT_TRUE(RegSetString(key.key, "Odd \"name\"", odd.c_str()));
    ASSERT_TRUE(RegSetDword(key.key, "Count", 0xfffffffeu));
    EXPECT_EQ(Text(RegQueryValue(key.key, "odd \"NAME\"")), odd + '\0');
    const std::optional<RegValue> count = RegQueryValue(key.key, "COUNT");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->type, REG_DWORD);
    EXPECT_EQ(count->data, std::string("\xfe\xff\xff\xff", 4));
    // A value of the other type replaces the first under the same name.
    ASSERT_TRUE(RegSetString(key.key, "count", ""));
    EXPECT_EQ(RegQueryValue(key.key, "Count")->type, REG_SZ);
    EXPECT_EQ(Text(RegQueryValue(key.key, "Count")), std::string(1, '\0'));
}

TEST(RegistryStore, OpensOnlyWhatExistsAndRefusesWritesThroughReadHandles) {
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "NeverMade", false), nullptr);
    Closer software{RegOpenKey(HKEY_CURRENT_USER, "software", false)};
    ASSERT_NE(software.key, nullptr);
    EXPECT_EQ(software.key->path, "Software");
    Closer made{RegCreateKey(HKEY_CURRENT_USER, "Made")};
    Closer child{RegCreateKey(made.key, "Child")};
    Closer reader{RegOpenKey(made.key, "CHILD", false)};
    ASSERT_NE(reader.key, nullptr);
    EXPECT_EQ(reader.key->path, "Made\\Child");
    EXPECT_FALSE(RegSetString(reader.key, "x", "y"));
    EXPECT_EQ(RegCreateKey(made.key, "a\\b"), nullptr);
    EXPECT_EQ(RegCreateKey(made.key, ""), nullptr);
}

TEST(RegistryStore, DeletesValuesAndLeafKeysOnly) {
    Closer made{RegCreateKey(HKEY_CURRENT_USER, "Del")};
    Closer child{RegCreateKey(made.key, "Child")};
    ASSERT_TRUE(RegSetString(child.key, "v", "1"));
    EXPECT_TRUE(RegDeleteValue(child.key, "V"));
    EXPECT_FALSE(RegDeleteValue(child.key, "v"));
    EXPECT_FALSE(RegDeleteKey(HKEY_CURRENT_USER, "Del"));  // it still holds Child
    EXPECT_TRUE(RegDeleteKey(made.key, "child"));
    // The handle outlives its key, but no longer reaches it.
    EXPECT_FALSE(RegSetString(child.key, "v", "1"));
    EXPECT_FALSE(RegQueryValue(child.key, "v"));
    EXPECT_EQ(RegCreateKey(child.key, "Grandchild"), nullptr);
    EXPECT_TRUE(RegDeleteKey(HKEY_CURRENT_USER, "Del"));
    EXPECT_FALSE(RegDeleteKey(HKEY_CURRENT_USER, "Del"));
}

// Reads are served from the file as last parsed; whatever another writer does to the file in
// between must still be seen: an edit in place within the same clock tick, an edit in place that
// keeps the file's time (as a copy that preserves times does), a new file renamed over it.
TEST(RegistryStore, SeesEveryChangeByAnotherWriter) {
    Closer key{RegCreateKey(HKEY_CURRENT_USER, "Shared")};
    ASSERT_TRUE(RegSetString(key.key, "Value", "first"));
    const std::string path = RegistryFilePath();
    const auto replaceText = [&](const std::string& from, const std::string& to) {
        std::string text = tq::test::ReadFileBytes(path);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string was = round % 2 ? "other" : "first";
        const std::string now = round % 2 ? "first" : "other";
        EXPECT_EQ(Text(RegQueryValue(key.key, "Value")), was + '\0');
        // Same size, same file: only the contents differ.
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        const std::string edited = replaceText("\"" + was + "\"", "\"" + now + "\"");
        std::ofstream(path, std::ios::binary | std::ios::in) << edited;
        if (round >= 10) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        EXPECT_EQ(Text(RegQueryValue(key.key, "Value")), now + '\0');
    }
    // A new file renamed over the old one, as another copy of the program writes it.
    const std::string renamed = replaceText("\"Value\"", "\"Moved\"");
    tq::test::WriteFileBytes(path + ".new", renamed);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    EXPECT_FALSE(RegQueryValue(key.key, "Value"));
    EXPECT_EQ(Text(RegQueryValue(key.key, "Moved")), std::string("first") + '\0');
    std::filesystem::remove(path);
    EXPECT_FALSE(RegQueryValue(key.key, "Moved"));
}

}  // namespace
