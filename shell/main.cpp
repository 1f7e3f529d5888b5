/*
 * Runs the Qt event loop between InitInstance and ExitInstance, whose result is the exit code even
 * when InitInstance fails.
 */
#include <QApplication>

#include "shell/CTarvelApp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Declared after the QApplication, so it is destroyed before it.
    CTarvelApp tarvel;
    if (!tarvel.InitInstance(QCoreApplication::arguments())) return tarvel.ExitInstance();
    QApplication::exec();
    return tarvel.ExitInstance();
}
