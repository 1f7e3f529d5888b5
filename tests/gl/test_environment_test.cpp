#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <string>

// OpenGL tests draw on the X display, and the GL drivers keep allocations to the end of the
// process that the leak checker would report: both settings must reach the program.
TEST(GlTestEnvironment, RunsOnTheXDisplayWithoutLeakChecks) {
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    const char* asan = std::getenv("ASAN_OPTIONS");
    ASSERT_NE(asan, nullptr);
    EXPECT_NE(std::string(asan).find("detect_leaks=0"), std::string::npos) << asan;
}
