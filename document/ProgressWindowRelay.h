#pragma once
// Lets an engine loop drive a progress window: each check handles the window's pending events,
// so the Stop button is seen between two steps.
//
// A paced relay handles the events and paints the bar and the text once per `paintEvery`, the
// first time that long after it began: a step of a fast loop can take less time than one repaint
// of the window, and a person sees no more than a few changes a second. A Stop already raised is
// still answered at the next check, and what was last set is shown when the relay goes.
#include <QLineEdit>
#include <QString>
#include <chrono>
#include <string>

#include "document/engine/slice_block_reader.h"
#include "platform/qt/CSimProgDlg.h"

class ProgressWindowRelay : public BlockReadProgress {
public:
    using Clock = std::chrono::steady_clock;
    // As often as a person can follow the bar; a loop whose steps are faster is paced to it.
    static constexpr Clock::duration kPaintEvery = std::chrono::milliseconds(30);

    explicit ProgressWindowRelay(CSimProgDlg& window, Clock::duration paintEvery = {})
        : window_(window), paintEvery_(paintEvery), lastPaint_(Clock::now()) {}
    ~ProgressWindowRelay() override { ShowPending(); }
    ProgressWindowRelay(const ProgressWindowRelay&) = delete;
    ProgressWindowRelay& operator=(const ProgressWindowRelay&) = delete;
    // Paces a relay made unpaced, from now on (a window that owns its relay).
    void PaceEvery(Clock::duration every) {
        paintEvery_ = every;
        lastPaint_ = Clock::now();
    }

    bool Stopped() override {
        if (Paced()) {
            if (window_.cancelled.load() != 0) return true;
            const Clock::time_point now = Clock::now();
            if (now - lastPaint_ < paintEvery_) return false;
            lastPaint_ = now;
            ShowPending();
        }
        return window_.PumpMessages() != 0;
    }
    void SetPos(int percent) override {
        if (!Paced()) return window_.SetPos(percent);
        pendingPos_ = percent;
        posPending_ = true;
    }
    void SetText(const std::string& text) override {
        if (!Paced()) return ShowText(text);
        pendingText_ = text;
        textPending_ = true;
    }

private:
    bool Paced() const { return paintEvery_ > Clock::duration::zero(); }
    void ShowText(const std::string& text) {
        if (window_.textEdit != nullptr) window_.textEdit->setText(QString::fromStdString(text));
    }
    void ShowPending() {
        if (posPending_) window_.SetPos(pendingPos_);
        if (textPending_) ShowText(pendingText_);
        posPending_ = textPending_ = false;
    }

    CSimProgDlg& window_;
    Clock::duration paintEvery_;
    Clock::time_point lastPaint_;
    bool posPending_ = false, textPending_ = false;
    int pendingPos_ = 0;
    std::string pendingText_;
};
