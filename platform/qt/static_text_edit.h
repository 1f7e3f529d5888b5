#pragma once
// Read-only edits that a dialog uses as text (status lines, messages, labels) are drawn on the
// dialog's own background, as a read-only edit control is, rather than as a white entry field.
class QWidget;

void BlendIntoDialog(QWidget* readOnlyEdit);
