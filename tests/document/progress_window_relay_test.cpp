// The relay between an engine loop and a real progress window (offscreen): paced, the bar and the
// text are painted at most once per interval and the last step is shown at the end, while a Stop
// is still answered at the next check.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <chrono>
#include <thread>

#include "document/ProgressWindowRelay.h"
#include "platform/qt/CSimProgDlg.h"

namespace {

using namespace std::chrono_literals;

TEST(ProgressWindowRelay, PacedRelayPaintsOncePerIntervalAndShowsTheLastStepAtTheEnd) {
    CSimProgDlg window;
    ASSERT_TRUE(window.Create(CSimProgDlg::IDD, nullptr));
    const int barBefore = window.progressBar->value();
    const QString textBefore = window.textEdit->text();
    {
        ProgressWindowRelay relay(window, 1h);
        for (int step = 1; step <= 50; ++step) {
            relay.SetPos(step * 2);
            relay.SetText("step " + std::to_string(step));
            EXPECT_FALSE(relay.Stopped());
        }
        EXPECT_EQ(window.progressBar->value(), barBefore);
        EXPECT_EQ(window.textEdit->text(), textBefore);
        window.OnBnClickedCancel();
        EXPECT_TRUE(relay.Stopped());
    }
    EXPECT_EQ(window.progressBar->value(), 100);
    EXPECT_EQ(window.textEdit->text(), QStringLiteral("step 50"));

    CSimProgDlg quick;
    ASSERT_TRUE(quick.Create(CSimProgDlg::IDD, nullptr));
    ProgressWindowRelay paced(quick, 1ms);
    paced.SetPos(40);
    paced.SetText("later");
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(paced.Stopped());
    EXPECT_EQ(quick.progressBar->value(), 40);
    EXPECT_EQ(quick.textEdit->text(), QStringLiteral("later"));
}

TEST(ProgressWindowRelay, UnpacedRelayShowsEveryStepAtOnce) {
    CSimProgDlg window;
    ASSERT_TRUE(window.Create(CSimProgDlg::IDD, nullptr));
    ProgressWindowRelay relay(window);
    relay.SetPos(30);
    relay.SetText("now");
    EXPECT_EQ(window.progressBar->value(), 30);
    EXPECT_EQ(window.textEdit->text(), QStringLiteral("now"));
    window.OnBnClickedCancel();
    EXPECT_TRUE(relay.Stopped());
}

}  // namespace
