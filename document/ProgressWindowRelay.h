#pragma once
// Lets an engine loop drive a progress window: each check handles the window's pending events,
// so the Stop button is seen between two steps. A loop that checks far more often than a person
// can see may space the checks that handle events (SetCheckInterval): the window is then painted
// a few dozen times a second rather than once a step, and a Stop is seen at most one interval
// late.
#include "document/engine/slice_block_reader.h"
#include <QLineEdit>
#include <QProgressBar>
#include <QString>
#include <chrono>

#include "platform/qt/CSimProgDlg.h"

class ProgressWindowRelay : public BlockReadProgress {
public:
    explicit ProgressWindowRelay(CSimProgDlg& window) : window_(window) {}
    bool Stopped() override {
        const auto now = std::chrono::steady_clock::now();
        if (checked_ && now - lastCheck_ < interval_) return window_.cancelled.load() != 0;
        checked_ = true;
        lastCheck_ = now;
        return window_.PumpMessages() != 0;
    }
    void SetCheckInterval(std::chrono::milliseconds interval) { interval_ = interval; }
    // The bar is painted with the text at the next check, in one pass: its own immediate repaint
    // would paint the window twice for every step shown.
    void SetPos(int percent) override {
        if (window_.progressBar != nullptr) window_.progressBar->setUpdatesEnabled(false);
        window_.SetPos(percent);
        if (window_.progressBar != nullptr) window_.progressBar->setUpdatesEnabled(true);
    }
    void SetText(const std::string& text) override {
        if (window_.textEdit != nullptr) window_.textEdit->setText(QString::fromStdString(text));
    }

private:
    CSimProgDlg& window_;
    std::chrono::milliseconds interval_{0};
    bool checked_ = false;
    std::chrono::steady_clock::time_point lastCheck_;
};
