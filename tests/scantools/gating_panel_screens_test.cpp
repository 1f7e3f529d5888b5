// The gating panel's pictures in its steps and sizes, kept in the build folder for a look, and
// the layout rules checked on them: the controls that follow the right and bottom edges.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPushButton>

#include "tests/scantools/gating_panel_fixture.h"

namespace {

using tq::test::GatingPanelFixture;

// The id must name a control of the panel, because the pointer found is dereferenced unchecked.
// The rectangle is in the parent's coordinates, so two results compare directly only for controls
// with the same parent.
QRect Place(GatingPanelFixture& f, int id) { return f.Control<QWidget>(id)->geometry(); }

// A failed ASSERT here leaves only this function; the calling test runs on and still reports the
// failure.
void Save(CGatingDlg& panel, const char* name) {
    const QImage picture = panel.grab().toImage();
    ASSERT_TRUE(picture.save(QStringLiteral(TARVEL_BINARY_DIR "/gating_%1.png").arg(name)));
}

TEST(GatingPanelScreens, StepsAndSizes) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    CGatingDlg& p = *f.panel;
    p.show();
    Save(p, "roi_step");

    f.doc.bEngineeringMode = 1;
    p.UpdateControls();
    EXPECT_FALSE(f.Control<QWidget>(1054)->isHidden());
    EXPECT_FALSE(f.Control<QWidget>(1255)->isHidden());
    Save(p, "engineering");
    // Engineering mode is switched off again so that the later pictures show the ordinary set of
    // controls.
    f.doc.bEngineeringMode = 0;
    p.UpdateControls();
    EXPECT_TRUE(f.Control<QWidget>(1054)->isHidden());

    f.Control<QAbstractButton>(1229)->click();
    ASSERT_EQ(p.iCurveState, 3);
    Save(p, "curve_step");

    for (const QSize size : {QSize(900, 700), QSize(380, 560)}) {
        p.resize(size);
        p.ArrangeControls(size.width(), size.height());
        // QRect::right() and bottom() name the last pixel inside, hence the extra 1: at width 900
        // the last column is 899, and a margin of 5 puts right() at 894.
        const QRect sort = Place(f, 1236), plot = Place(f, 1230), frames = Place(f, 1253);
        EXPECT_EQ(sort.right(), size.width() - 1 - 5);
        EXPECT_EQ(sort.bottom(), size.height() - 1 - 5);
        EXPECT_EQ(plot.right(), size.width() - 1 - 5);
        EXPECT_EQ(plot.bottom(), frames.top() - 1 - 5);
        EXPECT_EQ(Place(f, 1227).right(), size.width() - 1 - 10);
        EXPECT_EQ(Place(f, 1242).right(), size.width() - 1 - 10);
        EXPECT_EQ(Place(f, 1248).right(), Place(f, 1250).left() - 1 - 5);
        EXPECT_EQ(Place(f, 1260).top(), sort.top());
        Save(p, size.width() > 500 ? "wide" : "narrow");
    }
}

}  // namespace
