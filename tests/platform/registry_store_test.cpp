#include "platform/registry_store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

struct Closer {
    HKEY key;
    ~Closer() { RegCloseKey(key); }
};

std::string Text(const std::optional<RegValue>& v) {
    return v ? v->data : std::string("<none>");
}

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

}  // namespace
