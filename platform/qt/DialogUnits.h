#pragma once
// Converts dialog-template coordinates (dialog units) to pixels for the dialog's font, the way
// dialog templates are laid out: x × cx / 4 and y × cy / 8, with cx the font's average character
// width and cy its height. Dialogs are built in code from their templates with it.
#include <QFont>
#include <QRect>

// A control's place in a dialog template, in dialog units.
struct DialogPlace {
    int x, y, width, height;
};

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int X(int x) const { return x * cx_ / 4; }
    int Y(int y) const { return y * cy_ / 8; }
    // A control's rectangle: its edges are converted, not its size, so that neighbours that touch
    // in the template touch on the screen.
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(QPoint(X(x), Y(y)), QPoint(X(x + width) - 1, Y(y + height) - 1));
    }
    QRect Rect(const DialogPlace& p) const { return Rect(p.x, p.y, p.width, p.height); }
    int cx() const { return cx_; }
    int cy() const { return cy_; }

private:
    int cx_;
    int cy_;
};
