#pragma once
// Lets an engine loop drive a progress window: each check handles the window's pending events,
// so the Stop button is seen between two steps.
#include "document/engine/slice_block_reader.h"
#include <QLineEdit>
#include <QString>

#include "platform/qt/CSimProgDlg.h"

class ProgressWindowRelay : public BlockReadProgress {
public:
    explicit ProgressWindowRelay(CSimProgDlg& window) : window_(window) {}
    bool Stopped() override { return window_.PumpMessages() != 0; }
    void SetPos(int percent) override { window_.SetPos(percent); }
    void SetText(const std::string& text) override {
        if (window_.textEdit != nullptr) window_.textEdit->setText(QString::fromStdString(text));
    }

private:
    CSimProgDlg& window_;
};
