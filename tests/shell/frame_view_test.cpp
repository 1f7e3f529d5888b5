// The frame over its own main view: the view is the centre and the document's active view, its
// commands sit in the menus and run through their update handlers, and animation ticks reach the
// document.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimerEvent>

#include "shell/CTarvelView.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace tq::test {
namespace {

QMenu* FindMenu(QWidget* parent, const QString& title) {
    // The comparison is exact, so the mnemonic ampersand belongs to the title, as in "&View".
    // findChildren searches the whole tree below the parent, so a submenu is found from its own
    // menu as well as from the menu bar.
    for (QMenu* menu : parent->findChildren<QMenu*>())
        if (menu->title() == title) return menu;
    return nullptr;
}

QStringList Ids(const QMenu& menu) {
    QStringList ids;
    // Submenus are tested first and give their title, separators give "-", and the rest give their
    // object name, so an expected list reads in the order of the menu.
    for (QAction* action : menu.actions())
        ids << (action->menu()          ? action->menu()->title()
                : action->isSeparator() ? "-"
                                        : action->objectName());
    return ids;
}

TEST(FrameView, TheFramesOwnViewIsTheCentreAndTheDocumentsActiveView) {
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    ASSERT_NE(frame.MainView(), nullptr);
    EXPECT_EQ(frame.centralWidget(), frame.MainView());
    EXPECT_EQ(doc.Frame(), &frame);
    EXPECT_EQ(frame.ActiveView(), static_cast<DocumentView*>(frame.MainView()));
}

TEST(FrameView, ZoomAndRotationSitInTheViewMenuAtTheirPlaces) {
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    QMenu* view = FindMenu(frame.menuBar(), "&View");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Ids(*view),
              (QStringList{"32777", "32778", "32779", "32780", "Rotate/Shift Operations ...",
                           "32893", "32924", "32846", "-", "32844", "32863", "32781", "-", "32774",
                           "32776", "32829", "32814", "32793", "32811", "-", "59393", "59392"}));
    QMenu* rotate = FindMenu(view, "Rotate/Shift Operations ...");
    ASSERT_NE(rotate, nullptr);
    // Only the first five entries are compared; entries after them can change without failing this
    // test.
    EXPECT_EQ(Ids(*rotate).mid(0, 5), (QStringList{"32865", "32866", "32944", "32867", "32869"}));
    EXPECT_EQ(frame.CommandAction(32866)->text(), "Rotate 90 Deg Left");
    // Opening the menu runs the view's update handlers: nothing shown, nothing to zoom.
    emit view->aboutToShow();
    EXPECT_FALSE(frame.CommandAction(CMainFrame::ID_ZOOM_IN)->isEnabled());
}

TEST(FrameView, ViewCommandsRunOnlyWhenTheirUpdateHandlerEnablesThem) {
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    doc.iZoomPercent = 250;
    // Without a dataset the command is refused and its handler does not run, so the zoom stays at
    // 250. After MakeSeries the same call is accepted and sets 100.
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_ACTUAL_SIZE));
    EXPECT_EQ(doc.iZoomPercent, 250);
    MakeSeries(doc);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ACTUAL_SIZE));
    EXPECT_EQ(doc.iZoomPercent, 100);
}

TEST(FrameView, AnImageTheDocumentCannotShowEndsTheAnimation) {
    ScriptedUser user;
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    // An empty sleep keeps the animation from really waiting during the test.
    frame.SetSleep([](int) {});
    MakeSeries(doc);
    doc.strFilePath = "/nonexistent/scan_0000.bmp";
    frame.StartAnimation();
    // The tick below must carry the id of a running timer, so a start that failed has to stop the
    // test here.
    ASSERT_NE(frame.AnimationTimer(), 0);
    QTimerEvent tick(frame.AnimationTimer());
    // sendEvent delivers the tick synchronously, so its effect can be checked at once without an
    // event loop.
    QCoreApplication::sendEvent(&frame, &tick);
    EXPECT_EQ(frame.AnimationTimer(), 0);
}

}  // namespace
}  // namespace tq::test
