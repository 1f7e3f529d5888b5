#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <string>

#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace {

// A Qt warning in a test is a failure: it usually means a widget was misused.
void FailOnQtWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    // The offscreen platform says so for window calls it leaves out (raise, size hints).
    if (type == QtWarningMsg && message.startsWith("This plugin does not support")) return;
    // The main frame holds the 3D view; without OpenGL (offscreen) it stays without a scene.
    if (type == QtWarningMsg && message == "QOpenGLWidget is not supported on this platform.")
        return;
    ADD_FAILURE() << "Qt reported: " << message.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the program at build time, where there may be no display.
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    tq::test::MakeHermetic();
    QApplication app(argc, argv);
    qInstallMessageHandler(FailOnQtWarning);
    // Nobody sits at the screen: a box that a test did not script fails the test instead of
    // waiting for an answer.
    ScriptedUser nobody;
    return RUN_ALL_TESTS();
}
