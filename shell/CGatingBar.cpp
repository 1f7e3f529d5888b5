/*
 * Lays the gating panel out again whenever it is resized and switches the VOI display off when the
 * bar is hidden.
 */
#include "shell/CGatingBar.h"

#include <QEvent>

#include "document/VoiDisplayOff.h"
#include "scantools/CGatingDlg.h"

// The base class receives the new panel first, so widget() can already return it when panel_ is
// set.
CGatingBar::CGatingBar(CTarvelDoc* document)
    : CSizingControlBar(QStringLiteral("Image-based sorting"), kId, new CGatingDlg(document)),
      doc_(document),
      panel_(static_cast<CGatingDlg*>(widget())) {
    panel_->installEventFilter(this);
}

void CGatingBar::OnBarHidden(bool) {
    if (doc_ != nullptr) TurnVoiDisplayOff(*doc_);
}

bool CGatingBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::Resize)
        panel_->ArrangeControls(panel_->width(), panel_->height());
    return CSizingControlBar::eventFilter(watched, event);
}
