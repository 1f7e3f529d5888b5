/*
 * Loads a step button's three pictures from the program's resources and swaps its icon on the
 * pressed and released signals, as QIcon has no mode for a held button.
 */
#include "registration2d/StepButtonPictures.h"

#include <QIcon>
#include <QPixmap>
#include <QToolButton>

// Q_INIT_RESOURCE must be used outside any namespace, hence a static function here.
static void RegisterRegistrationPictures() { Q_INIT_RESOURCE(registration); }

namespace {

QPixmap Picture(int id) {
    // The static initialiser registers the resources once, before the first lookup.
    static const bool registered = (RegisterRegistrationPictures(), true);
    (void)registered;
    return QPixmap(QStringLiteral(":/registration/%1.png").arg(id));
}

QIcon Icon(const QPixmap& face, const QPixmap& disabled) {
    QIcon icon;
    icon.addPixmap(face, QIcon::Normal);
    icon.addPixmap(disabled, QIcon::Disabled);
    return icon;
}

}  // namespace

void SetStepButtonPictures(QToolButton* button, int normal, int pressed, int disabled) {
    const QPixmap rest = Picture(normal), held = Picture(pressed), off = Picture(disabled);
    const QIcon atRest = Icon(rest, off), heldDown = Icon(held, off);
    button->setIcon(atRest);
    button->setIconSize(rest.size());
    button->setFixedSize(rest.size() + QSize(2, 2));
    // The icons are captured by value and so outlive this call.
    QObject::connect(button, &QToolButton::pressed, button,
                     [button, heldDown] { button->setIcon(heldDown); });
    QObject::connect(button, &QToolButton::released, button,
                     [button, atRest] { button->setIcon(atRest); });
}
