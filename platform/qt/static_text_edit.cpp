/*
 * Gives an edit its window colour as base colour in all three colour groups, so it blends in even
 * when disabled.
 */
#include "platform/qt/static_text_edit.h"

#include <QPalette>
#include <QWidget>

void BlendIntoDialog(QWidget* readOnlyEdit) {
    QPalette palette = readOnlyEdit->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
    readOnlyEdit->setPalette(palette);
}
