// The "3D navigation" panel where no OpenGL window can be made: the view's place carries the
// notice, and the buttons still work on the view's state.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>

#include "navigation/CImgGLwin.h"
#include "navigation/CNavGLdlg.h"

namespace {

TEST(NavGLPanelWithoutOpenGL, TheViewsPlaceSaysSoAndTheButtonsStillTurnTheView) {
    CNavGLdlg panel(nullptr, nullptr);
    panel.resize(400, 300);
    panel.show();
    const QRect place = panel.view->geometry();
    const QImage shown = panel.grab().toImage();

    // The notice as the panel writes it, drawn alone on the panel's background.
    QImage expected(shown.size(), shown.format());
    expected.fill(panel.palette().color(QPalette::Window));
    {
        QPainter painter(&expected);
        painter.setFont(panel.font());
        painter.drawText(QPoint((place.left() + place.right()) / 2 - 20,
                                (place.top() + place.bottom()) / 2 + 10),
                         QStringLiteral("failed to enable GL window"));
    }
    int inked = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) {
            ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            inked += shown.pixel(x, y) != expected.pixel(place.left(), place.top());
        }
    EXPECT_GT(inked, 20);

    panel.preset2Button->click();
    const float turned = panel.View().ball.current.w;
    panel.undoButton->click();
    EXPECT_NE(panel.View().ball.current.w, turned);
}

}  // namespace
