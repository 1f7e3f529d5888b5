#pragma once
// Whether a window's texts fit their controls in the font they are shown in: dialogs are laid
// out from template units, and the fonts here are wider than the ones the templates were made
// for. Each visible static text, read-only edit, check box, radio button, push button and group
// title is measured; a wrapped text must fit the control's height at its width.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace tq::test {

inline int WidestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

inline std::string Describe(const QWidget* w, const QString& text, int need, int have) {
    return (w->objectName() + " \"" + text + "\" needs " + QString::number(need) + ", has " +
            QString::number(have))
        .toStdString();
}

// The controls of `window` whose text does not fit them; empty when every text fits.
inline std::vector<std::string> TextsThatDoNotFit(const QWidget& window) {
    std::vector<std::string> out;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window)) continue;
        const QFontMetrics metrics(w->font());
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            const QString text = label->text();
            if (text.isEmpty() || label->textFormat() == Qt::RichText) continue;
            const int have = label->contentsRect().width() - 2 * label->margin();
            if (label->wordWrap()) {
                const int need = label->heightForWidth(label->width());
                if (need > label->height())
                    out.push_back(Describe(w, text, need, label->height()) + " (height)");
            } else if (WidestLine(metrics, text) > have) {
                out.push_back(Describe(w, text, WidestLine(metrics, text), have));
            }
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            // Read-only edits stand for static text; typed values may scroll.
            if (!edit->isReadOnly() || edit->text().isEmpty()) continue;
            const QMargins m = edit->textMargins();
            const int have = edit->width() - m.left() - m.right() - (edit->hasFrame() ? 4 : 0) - 4;
            const int need = metrics.horizontalAdvance(edit->text());
            if (need > have) out.push_back(Describe(w, edit->text(), need, have));
        } else if (const auto* text = qobject_cast<const QPlainTextEdit*>(w)) {
            if (!text->isReadOnly() || text->toPlainText().isEmpty()) continue;
            const int margin = static_cast<int>(text->document()->documentMargin());
            const QRect area = text->viewport()->rect().adjusted(margin, margin, -margin, -margin);
            const int flags =
                text->lineWrapMode() == QPlainTextEdit::NoWrap ? 0 : int(Qt::TextWordWrap);
            const QRect need =
                metrics.boundingRect(QRect(0, 0, area.width(), 100000), flags, text->toPlainText());
            if (need.width() > area.width() || need.height() > area.height())
                out.push_back(Describe(w, text->toPlainText(), need.height(), area.height()) +
                              " (width " + std::to_string(need.width()) + " of " +
                              std::to_string(area.width()) + ")");
        } else if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
            if (box->title().isEmpty()) continue;
            const int need = metrics.horizontalAdvance(box->title()) + 16;
            if (need > box->width()) out.push_back(Describe(w, box->title(), need, box->width()));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            if (button->text().isEmpty()) continue;
            int need = WidestLine(metrics, button->text());
            if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
                const bool check = qobject_cast<const QCheckBox*>(w) != nullptr;
                need += button->style()->pixelMetric(
                            check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                            nullptr, w) +
                        button->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                                           : QStyle::PM_RadioButtonLabelSpacing,
                                                     nullptr, w);
            } else {
                need += 6;  // the push button's frame
            }
            if (need > button->width())
                out.push_back(Describe(w, button->text(), need, button->width()));
        }
    }
    return out;
}

}  // namespace tq::test
