// "Adjust display range" over a document with a 16-bit 2D image or a 16-bit volume kept on disk:
// what the edits show, what typing, the histogram's edges and "Reset" apply, and when it beeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "core/message_params.h"
#include "document/CDataRangeDlg.h"
#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "tests/support/ScriptedUser.h"

namespace {

// One call of the dialog's apply callback: the two limits in grey values and the flag that comes
// with them.
struct Applied {
    float low, high;
    int force;
    bool operator==(const Applied&) const = default;
};

class DataRange : public testing::Test {
protected:
    // Set before Open(), because the dialog takes its first limits from the document as it is
    // built.
    DataRange() {
        doc.fWindowMin = 1000;
        doc.fWindowMax = 30000;
        doc.imgHeader.biBitCount = 16;
    }
    // A 2D 16-bit image (view mode 1) or a 16-bit volume on disk (view mode 2) with a histogram.
    void WithHistogram(int viewMode) {
        // The view mode decides which of the document's two histograms the dialog reads, so the
        // counts must go into the matching one. They run from 1000 to 1490 and leave no bin empty.
        doc.iViewMode = viewMode;
        auto& counts = viewMode == kView2D ? doc.pImageHistogram : doc.pVolumeHistogram;
        counts.reset(new uint32_t[256]);
        for (int i = 0; i < 256; ++i)
            counts[i] = static_cast<uint32_t>(1000 + 10 * ((i * 37) % 50));
    }
    // The callback writes into this fixture's list, so the dialog must not outlive the fixture;
    // the tests hold it in a local variable.
    std::unique_ptr<CDataRangeDlg> Open() {
        return std::make_unique<CDataRangeDlg>(doc, [this](float l, float h, int f) {
            applied.push_back({l, h, f});
        });
    }
    // The whole limit at once, as a paste over the old one: keystrokes would apply each prefix.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        edit->insert(text);
    }

    CTarvelDoc doc;
    ScriptedUser user;
    std::vector<Applied> applied;
};

TEST_F(DataRange, WithoutAHistogramTypingIsIgnoredAndResetOnlyWritesZeros) {
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), "Adjust display range");
    EXPECT_EQ(dlg->histogram->strNoCurve, "Histogram not available");
    EXPECT_TRUE(dlg->leftEdit->text().isEmpty());
    // Neither text may have an effect here. 70000 beeps once there is a histogram, so the silence
    // shows that typing is dropped before the limits are checked.
    Type(dlg->leftEdit, "5");
    Type(dlg->rightEdit, "70000");
    EXPECT_EQ(user.beeps(), 0);
    // The button is found by its object name. Without a histogram the click changes the two edits,
    // but no window is applied.
    QTest::mouseClick(dlg->findChild<QPushButton*>("1017"), Qt::LeftButton);
    EXPECT_EQ(dlg->leftEdit->text(), "0");
    EXPECT_EQ(dlg->rightEdit->text(), "0");
    EXPECT_TRUE(applied.empty());
}

TEST_F(DataRange, TypedLimitsOutsideTheDataOrNotOrderedBeep) {
    WithHistogram(kView2D);
    auto dlg = Open();
    EXPECT_EQ(dlg->leftEdit->text(), "1000");
    EXPECT_EQ(dlg->rightEdit->text(), "30000");
    // The selection counts in hundredths of the x extent 65280, rounded: 1000 is 1.53 and gives 2,
    // 30000 is 45.96 and gives 46.
    EXPECT_EQ(dlg->histogram->iSelLower, 2);
    EXPECT_EQ(dlg->histogram->iSelUpper, 46);
    EXPECT_FALSE(dlg->histogram->bXAxis);
    Type(dlg->rightEdit, "70000");
    const int beepsAfterTooHigh = user.beeps();
    // A lower bound, since replacing the text may raise more than one change; the next check
    // therefore compares with the count reached here.
    EXPECT_GE(beepsAfterTooHigh, 1);
    Type(dlg->rightEdit, "1000");  // equal to the left limit
    EXPECT_GT(user.beeps(), beepsAfterTooHigh);
    EXPECT_TRUE(applied.empty());
    Type(dlg->rightEdit, "40000");
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back(), (Applied{1000, 40000, 1}));
    // 40000 / 65280 is 61.27 hundredths, so an accepted limit also moves the edge in the
    // histogram.
    EXPECT_EQ(dlg->histogram->iSelUpper, 61);
}

TEST_F(DataRange, HounsfieldLimitsShowAndConvertBack) {
    WithHistogram(kView2D);
    doc.dsInfo.iType = DatasetKind(20);
    doc.recInfo.huSlope = 2;
    doc.recInfo.huIntercept = -1000;
    doc.iImageUnit = 2;
    float scale = 0, offset = 0;
    // The expected texts use the document's own scale and offset, so the test checks the dialog's
    // conversion and not how the two numbers are derived.
    ASSERT_EQ(doc.GetHounsfieldScale(&scale, &offset), 1);
    auto dlg = Open();
    EXPECT_EQ(dlg->leftEdit->text().toStdString(), FormatC("%.6f", 1000 * scale + offset));
    EXPECT_EQ(dlg->rightEdit->text().toStdString(), FormatC("%.6f", 30000 * scale + offset));
    Type(dlg->leftEdit, "2000");
    ASSERT_EQ(applied.size(), 1u);
    // The typed value goes back through the inverse, (value - offset) / scale, while the untouched
    // upper limit stays at its grey value.
    EXPECT_NEAR(applied[0].low, (2000 - offset) / scale, 0.01);
    EXPECT_FLOAT_EQ(applied[0].high, 30000);
}

TEST_F(DataRange, EdgeNoticesDecode) {
    WithHistogram(kView2D);
    const float d = 65280;  // the histogram's x extent: 256 bins of 256 grey values
    // A notice carries edge positions in units of 1/100000000 of the x extent, w for the lower
    // edge and l for the upper. -1 means no change, so 25000000 and -1 move the lower edge to a
    // quarter. In an l below -1 the size is the position and the sign marks a reset, which also
    // moves the selection: -80000000 is 0.8. The far right stands for the data maximum 65535, not
    // 65280.
    const struct {
        const char* name;
        int32_t w, l;
        float low, high;
        bool selectionMoves;
    } cases[] = {
        {"lower edge dragged", 25000000, -1, 0.25f * d, 30000, false},
        {"lower edge dragged to the far left: the data minimum", 0, -1, 0, 30000, false},
        {"upper edge dragged", -1, 50000000, 1000, 0.5f * d, false},
        {"lower edge reset", 0, -80000000, 0, 0.8f * d, true},
        {"upper edge reset: the data maximum", 20000000, -100000000, 0.2f * d, 65535, true},
        {"SetSelection's notice", -1, -1, 1000, 30000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = Open();
        applied.clear();
        // 50 is a marker: the two reset rows put the edges elsewhere, and the other rows must
        // leave both where they are.
        dlg->histogram->iSelLower = dlg->histogram->iSelUpper = 50;
        dlg->OnCwUpdateMinmax(WParamOf(c.w), static_cast<LPARAM>(c.l));
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_NEAR(applied[0].low, c.low, 0.01);
        EXPECT_NEAR(applied[0].high, c.high, 0.01);
        EXPECT_EQ(dlg->histogram->iSelLower != 50 || dlg->histogram->iSelUpper != 50,
                  c.selectionMoves);
        EXPECT_EQ(dlg->leftEdit->text().toStdString(),
                  FormatC("%d", static_cast<int>(applied[0].low)));
    }
}

TEST_F(DataRange, DiskVolumeEdgeDraggedAppliesTheWindowAndDoubleClickTogglesLogY) {
    WithHistogram(kView3D);
    auto dlg = Open();
    // The widget needs its real size before edge positions are turned into pixels.
    dlg->show();
    CCurveWin& h = *dlg->histogram;
    // Both points are worked out before the drag, because dragging changes iSelLower.
    const QPoint lower(h.EdgeX(h.iSelLower), h.height() / 2), target(h.EdgeX(10), h.height() / 2);
    // Follows Qt's convention: a move names no button of its own, and a release no longer lists
    // the released button among those held.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), h.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&h, &e);
    };
    send(QEvent::MouseMove, lower, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, lower, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
    // Lets a notice that was posted rather than sent reach the dialog before the list is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(applied.size(), 1u);
    // Computed from where the edge came to rest, as the pixel position may round to a neighbour of
    // 10.
    EXPECT_NEAR(applied[0].low, h.iSelLower / 100.0f * 65280, 0.01);
    EXPECT_FLOAT_EQ(applied[0].high, 30000);
    send(QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(h.bLogY);
    send(QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(h.bLogY);
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        dlg->grab().save(QString(out) + "/data_range.png");
}

}  // namespace
