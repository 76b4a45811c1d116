#include "fieldpictures.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace mirav::field::pictures {

namespace {

const QColor kInk(40, 40, 48);
const QColor kBlue(38, 92, 170);
const QColor kGreen(40, 140, 60);

void sheet(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    QPainterPath s;
    s.moveTo(2.5, 1.5);
    s.lineTo(9.5, 1.5);
    s.lineTo(12.5, 4.5);
    s.lineTo(12.5, 14.5);
    s.lineTo(2.5, 14.5);
    s.closeSubpath();
    p.drawPath(s);
    p.setPen(QPen(QColor(150, 150, 160), 1));
    for (int y = 5; y <= 11; y += 2) p.drawLine(QPointF(4.5, y + 0.5), QPointF(10.5, y + 0.5));
}

void plansPicture(QPainter &p)
{
    sheet(p);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QRectF(9, 9, 6, 6));
}

void refreshPicture(QPainter &p)
{
    p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 300 * 16);
    QPainterPath head;
    head.moveTo(14.5, 2);
    head.lineTo(14.5, 7.5);
    head.lineTo(9, 7.5);
    head.closeSubpath();
    p.fillPath(head, kGreen);
}

} // namespace

QIcon plans() { return mirav::pictures::drawnIcon(plansPicture); }
QIcon refresh() { return mirav::pictures::drawnIcon(refreshPicture); }

QImage notice(const QString &caption)
{
    QImage image(306, 139, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(2.5, 2.5, 300, 133);
    QLinearGradient g(panel.topLeft(), panel.bottomLeft());
    g.setColorAt(0, QColor(236, 244, 252));
    g.setColorAt(1, QColor(196, 216, 240));
    p.setPen(QPen(kBlue, 2));
    p.setBrush(g);
    p.drawRoundedRect(panel, 14, 14);
    // A band along the top, as a caption would be.
    QPainterPath top;
    top.addRoundedRect(panel.adjusted(1, 1, -1, -panel.height() + 24), 13, 13);
    p.fillPath(top, QColor(70, 120, 190));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(16, 4, 270, 20), Qt::AlignVCenter | Qt::AlignLeft, caption);
    return image;
}

QPixmap scales()
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 7), QPointF(20, 33));
    p.drawLine(QPointF(7, 11), QPointF(33, 11));
    p.drawLine(QPointF(12, 34), QPointF(28, 34));
    p.setPen(QPen(kInk, 1.2));
    for (double x : {9.0, 31.0}) {
        p.drawLine(QPointF(x, 11), QPointF(x - 5, 22));
        p.drawLine(QPointF(x, 11), QPointF(x + 5, 22));
        p.setBrush(QColor(230, 180, 60));
        p.drawChord(QRectF(x - 7, 16, 14, 12), 180 * 16, 180 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QRectF(16.5, 3.5, 7, 7));
    return pm;
}

QPixmap fiscalDrive()
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A small board with its chip and contacts, as the drive is seen inside a register.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(70, 140, 90));
    p.drawRoundedRect(QRectF(5.5, 8.5, 29, 23), 3, 3);
    p.setBrush(QColor(40, 40, 48));
    p.drawRect(QRectF(13.5, 13.5, 13, 13));
    p.setPen(QPen(QColor(230, 180, 60), 1.6));
    for (double y : {12.0, 17.0, 22.0, 27.0}) p.drawLine(QPointF(7.5, y), QPointF(11, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QRectF(29, 4, 8, 8));
    return pm;
}

} // namespace mirav::field::pictures
