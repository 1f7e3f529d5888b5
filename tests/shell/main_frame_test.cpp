/*
 * Shows a frame made without a document, closes it from inside a running event loop and checks
 * that closing also destroys it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "shell/CMainFrame.h"

TEST(MainFrame, OpensWithUntitledCaptionAndClosesCleanly) {
    auto* frame = new CMainFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    bool destroyed = false;
    QObject::connect(frame, &QObject::destroyed, [&] { destroyed = true; });
    frame->show();
    EXPECT_EQ(frame->windowTitle().toStdString(), "Untitled - Tarvel");
    EXPECT_TRUE(frame->isVisible());

    QTimer::singleShot(0, frame, &QWidget::close);
    // Queued after the close, so the loop ends only once the close has been requested.
    QTimer::singleShot(0, qApp, &QApplication::quit);
    QApplication::exec();
    EXPECT_TRUE(destroyed);
}
