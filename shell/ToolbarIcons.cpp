#include "shell/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

void Magnifier(QPainter& p, const QString& sign) {
    p.setPen(QPen(QColor(40, 40, 40), 2.5));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QRectF(4, 4, 17, 17));
    p.setPen(QPen(QColor(120, 80, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(QColor(20, 20, 20));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(13);
    p.setFont(font);
    p.drawText(QRectF(4, 4, 17, 17), Qt::AlignCenter, sign);
}

void Draw(QPainter& p, int id) {
    switch (id) {
    case 57601:  // open: a folder
        p.setPen(QPen(QColor(120, 90, 20), 1.5));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(3, 9, 24, 17));
        p.setBrush(QColor(250, 220, 120));
        p.drawPolygon(
            QPolygonF({QPointF(7, 14), QPointF(30, 14), QPointF(26, 26), QPointF(3, 26)}));
        break;
    case 32799:  // animation: a film strip with a play mark
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 50, 50));
        p.drawRect(QRectF(3, 6, 26, 20));
        p.setBrush(Qt::white);
        for (int x = 5; x < 28; x += 5) {
            p.drawRect(QRectF(x, 7, 2.5, 2.5));
            p.drawRect(QRectF(x, 22.5, 2.5, 2.5));
        }
        p.setBrush(QColor(60, 200, 60));
        p.drawPolygon(QPolygonF({QPointF(12, 11), QPointF(21, 16), QPointF(12, 21)}));
        break;
    case 32826:  // load for 3D: a cube
        p.setPen(QPen(QColor(30, 60, 120), 1.5));
        p.setBrush(QColor(120, 170, 230));
        p.drawPolygon(
            QPolygonF({QPointF(4, 11), QPointF(20, 11), QPointF(20, 27), QPointF(4, 27)}));
        p.setBrush(QColor(160, 200, 245));
        p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(11, 4), QPointF(27, 4), QPointF(20, 11)}));
        p.setBrush(QColor(80, 130, 200));
        p.drawPolygon(
            QPolygonF({QPointF(20, 11), QPointF(27, 4), QPointF(27, 20), QPointF(20, 27)}));
        break;
    case 32814:  // 3D navigator: three crossing slice planes
        p.setPen(QPen(QColor(200, 40, 40), 2));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        p.setPen(QPen(QColor(40, 160, 40), 2));
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.setPen(QPen(QColor(40, 60, 200), 2));
        p.drawLine(QPointF(7, 25), QPointF(25, 7));
        break;
    case 32844:  // 3D-distance point: a pin
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.drawLine(QPointF(16, 14), QPointF(16, 29));
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QRectF(9, 3, 14, 14));
        break;
    case 32777:
        Magnifier(p, QStringLiteral("+"));
        break;
    case 32778:
        Magnifier(p, QStringLiteral("-"));
        break;
    case 32779:  // fit: four corner arrows
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.drawRect(QRectF(9, 9, 14, 14));
        for (const QPointF& c : {QPointF(4, 4), QPointF(28, 4), QPointF(4, 28), QPointF(28, 28)})
            p.drawLine(c, QPointF(c.x() < 16 ? 9 : 23, c.y() < 16 ? 9 : 23));
        break;
    case 32780:
        Magnifier(p, QStringLiteral("1"));
        break;
    case 32846: {  // hand-mode scrolling: an open hand
        p.setPen(QPen(QColor(90, 60, 30), 1.5));
        p.setBrush(QColor(245, 210, 170));
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(8 + i * 4.5, 4 + (i == 0 || i == 3 ? 3 : 0), 4, 14), 2, 2);
        p.drawRoundedRect(QRectF(8, 14, 18, 14), 4, 4);
        p.drawRoundedRect(QRectF(3, 14, 7, 4), 2, 2);
        break;
    }
    case 32811:  // about dataset: an information mark
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 200));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 7, 4, 4));
        p.drawRect(QRectF(14, 13, 4, 12));
        break;
    case 57669: {  // context help: an arrow with a question mark
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(4, 22), QPointF(8.5, 17.5), QPointF(12, 25),
                                 QPointF(15, 23.5), QPointF(11.5, 16.5), QPointF(17, 16.5)}));
        p.setPen(QColor(30, 90, 200));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(16);
        p.setFont(font);
        p.drawText(QRectF(16, 8, 14, 20), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    default:
        break;
    }
}

}  // namespace

QIcon ToolbarIcon(int commandId) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    Draw(painter, commandId);
    painter.end();
    return QIcon(picture);
}
