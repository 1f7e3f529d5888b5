#include <QApplication>

#include "document/CTarvelDoc.h"
#include "shell/CMainFrame.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CTarvelDoc document;
    document.LoadPreferences();
    CMainFrame frame(&document);
    frame.show();
    return app.exec();
}
