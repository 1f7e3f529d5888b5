#include "shell/CMainFrame.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Korvane Tarvel");
    UpdateTitle(QString());
}

void CMainFrame::UpdateTitle(const QString& documentName) {
    setWindowTitle((documentName.isEmpty() ? QStringLiteral("Untitled") : documentName) +
                   QStringLiteral(" - Tarvel"));
}
