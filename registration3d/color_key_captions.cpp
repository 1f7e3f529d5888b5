/*
 * Computes the geometry of the colour key and its captions without painting anything.
 * PlaceKeyCaptions fixes the square from the control's size, then lays the captions out at 8, 7
 * and 6 points and takes the first size at which no two crowd each other. If none fits, GiveWay
 * shortens or drops captions from the 6-point layout, favouring those earlier in the list, so the
 * order in which Place adds them is their priority.
 */
#include "registration3d/color_key_captions.h"

#include <QFontMetrics>
#include <algorithm>

#include "display/gdi_text.h"

namespace {

constexpr int kUsualPoints = 8, kSmallestPoints = 6;
// Captions on one line need two empty columns between them to read as two.
constexpr int kGap = 2;

// QRect::right() is the last column inside, hence the + 1. A box over columns 10 to 39 with
// right-aligned text 20 wide gives ink from 20 to 39. Text wider than its box counts as the box's
// width.
QRect InkOf(const QRect& box, int width, int alignment) {
    const int w = std::min(width, box.width());
    const int left = (alignment & Qt::AlignRight) ? box.right() + 1 - w : box.left();
    return QRect(left, box.top(), w, box.height());
}

// Each ink grows by one column per side. Ink ending at column 20 and ink starting at 22 meet at 21
// and are crowded; starting at 23 leaves two empty columns and passes. Heights are not grown, so
// lines may touch.
bool Crowded(const KeyCaption& a, const KeyCaption& b) {
    return a.ink.adjusted(-kGap / 2, 0, kGap / 2, 0)
        .intersects(b.ink.adjusted(-kGap / 2, 0, kGap / 2, 0));
}

bool AnyCrowded(const std::vector<KeyCaption>& captions) {
    for (size_t i = 0; i < captions.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (Crowded(captions[i], captions[j])) return true;
    return false;
}

// The captions where the key's design puts them, the numbers first and the axis names last,
// so that giving way can go down the list.
std::vector<KeyCaption> Place(const std::string caption[6], bool vertical, bool horizontal,
                              const QRect& square, const QFontMetrics& fm) {
    const int line = fm.height();
    const int x0 = square.left(), y0 = square.top(), side = square.width();
    const int top = y0 + side + 4, textRight = x0 - 2;
    const int right = Qt::AlignRight | Qt::AlignVCenter, left = Qt::AlignLeft | Qt::AlignVCenter;
    std::vector<KeyCaption> out;
    auto add = [&](const std::string& text, const RECT& r, int alignment) {
        // An empty caption takes no place and so cannot crowd another.
        if (text.empty()) return;
        KeyCaption c;
        c.text = QString::fromStdString(text);
        c.box = RectOf(r);
        c.alignment = alignment;
        c.ink = InkOf(c.box, fm.horizontalAdvance(c.text), alignment);
        out.push_back(c);
    };
    if (horizontal) {
        // The box is wider when caption 4 is joined to the end number.
        const int boxWidth = caption[4].empty() ? 60 : 90;
        add(caption[1] + caption[4], RECT{x0 + side - boxWidth, top, x0 + side, top + line}, right);
        add(caption[0], RECT{x0, top, x0 + 30, top + line}, left);
    }
    if (vertical) {
        add(caption[3], RECT{0, y0, textRight, y0 + line}, right);
        add(caption[2], RECT{0, y0 + side - line, textRight, y0 + side}, right);
        add(caption[5], RECT{0, y0 + line, textRight, y0 + 2 * line}, right);
    }
    if (horizontal) add("Ref", RECT{x0 + side / 2, top, x0 + side / 2 + 30, top + line}, left);
    if (vertical)
        add("Tar", RECT{0, y0 + side / 2 - line / 2, textRight, y0 + side / 2 + line / 2 + 1},
            right);
    return out;
}

// A caption that runs into one placed before it is cut short at the one on its right when it
// starts on the left of that one, and left out otherwise.
std::vector<KeyCaption> GiveWay(const std::vector<KeyCaption>& placed, const QFontMetrics& fm) {
    std::vector<KeyCaption> kept;
    for (KeyCaption c : placed) {
        for (const KeyCaption& k : kept) {
            if (!Crowded(c, k)) continue;
            const bool shortenable = (c.alignment & Qt::AlignLeft) && k.ink.left() > c.ink.left();
            // With this ink starting at 40 and the kept one at 70, 28 columns remain.
            const int room = k.ink.left() - kGap - c.ink.left();
            QString shorter =
                shortenable && room > 0 ? fm.elidedText(c.text, Qt::ElideRight, room) : QString();
            // A lone ellipsis says nothing.
            if (shorter.size() < 2 && c.text.size() > 1) shorter.clear();
            c.text = shorter;
            c.ink = InkOf(c.box, fm.horizontalAdvance(shorter), c.alignment);
            if (shorter.isEmpty()) break;
        }
        // Checked again against all kept captions, since the shortened text may have changed after
        // some were compared.
        bool clear = !c.text.isEmpty();
        for (const KeyCaption& k : kept) clear = clear && !Crowded(c, k);
        if (clear) kept.push_back(c);
    }
    return kept;
}

}  // namespace

KeyCaptionLayout PlaceKeyCaptions(const std::string caption[6], QSize client) {
    // One number is enough to open an axis and its margin; captions 4 and 5 alone do not.
    const bool vertical = !caption[2].empty() || !caption[3].empty();
    const bool horizontal = !caption[0].empty() || !caption[1].empty();
    const int left = vertical ? 38 : 4, right = 4, bottom = horizontal ? 28 : 8;
    const int spaceX = client.width() - left - right, spaceY = client.height() - bottom;
    const int side = std::max(0, std::min(spaceX, spaceY));
    KeyCaptionLayout layout;
    // For a 200 x 150 control with both axes, the space is 158 x 122, so the side is 122 and the
    // square starts at column 56, row 0.
    layout.square = QRect(left + (spaceX - side) / 2, (spaceY - side) / 2, side, side);
    for (int points = kUsualPoints; points >= kSmallestPoints; --points) {
        const QFontMetrics fm(PointFont("Arial", points));
        layout.points = points;
        layout.captions = Place(caption, vertical, horizontal, layout.square, fm);
        if (!AnyCrowded(layout.captions)) return layout;
    }
    // After the loop, points holds the smallest size, the one the captions were measured with.
    layout.captions = GiveWay(layout.captions, QFontMetrics(PointFont("Arial", layout.points)));
    return layout;
}
