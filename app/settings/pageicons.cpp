#include "pageicons.h"
#include "pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mirav::settings {

namespace {

const QColor kInk(40, 40, 48);
const QColor kBlue(38, 92, 170);
const QColor kGreen(40, 140, 60);
const QColor kGold(214, 160, 30);
const QColor kPaper(250, 250, 246);

void sheet(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    QPainterPath s;
    s.moveTo(3.5, 1.5);
    s.lineTo(10.5, 1.5);
    s.lineTo(13.5, 4.5);
    s.lineTo(13.5, 14.5);
    s.lineTo(3.5, 14.5);
    s.closeSubpath();
    p.drawPath(s);
}

// A screen with a stand.
void system(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(190, 215, 245));
    p.drawRect(QRectF(1.5, 2.5, 13, 9));
    p.fillRect(QRectF(6, 12, 4, 2), kInk);
    p.fillRect(QRectF(4, 14, 8, 1), kInk);
}

// An arrow coming up out of a tray.
void startup(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    QPainterPath tray;
    tray.moveTo(1.5, 9.5);
    tray.lineTo(1.5, 14.5);
    tray.lineTo(14.5, 14.5);
    tray.lineTo(14.5, 9.5);
    p.drawPath(tray);
    QPainterPath arrow;
    arrow.moveTo(8, 1);
    arrow.lineTo(13, 6);
    arrow.lineTo(10, 6);
    arrow.lineTo(10, 12);
    arrow.lineTo(6, 12);
    arrow.lineTo(6, 6);
    arrow.lineTo(3, 6);
    arrow.closeSubpath();
    p.fillPath(arrow, kGreen);
}

// A percent sign.
void rates(QPainter &p)
{
    p.setPen(QPen(kBlue, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 4, 4));
    p.drawEllipse(QRectF(10, 10, 4, 4));
    p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13, 2.5), QPointF(3, 13.5));
}

// A price tag with its hole.
void prices(QPainter &p)
{
    QPainterPath tag;
    tag.moveTo(1.5, 8);
    tag.lineTo(7.5, 2);
    tag.lineTo(14, 2);
    tag.lineTo(14, 8.5);
    tag.lineTo(8, 14.5);
    tag.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGold);
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(10, 4, 2.5, 2.5));
}

// A card with lines of text.
void requisites(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(0.5, 2.5, 15, 11));
    p.fillRect(QRectF(2, 5, 4, 5), kBlue);
    for (int y : {5, 8, 11}) p.fillRect(QRectF(7.5, y, 6.5, 1), kInk);
}

// A framed landscape.
void logo(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(200, 230, 255));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    QPainterPath hills;
    hills.moveTo(2, 13);
    hills.lineTo(6, 7);
    hills.lineTo(9, 11);
    hills.lineTo(11, 9);
    hills.lineTo(14, 13);
    hills.closeSubpath();
    p.fillPath(hills, kGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawEllipse(QRectF(10, 4, 3, 3));
}

void person(QPainter &p, qreal x, const QColor &c)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(c);
    p.drawEllipse(QRectF(x + 1.5, 2, 4, 4));
    QPainterPath body;
    body.moveTo(x, 14.5);
    body.cubicTo(x, 8, x + 7, 8, x + 7, 14.5);
    body.closeSubpath();
    p.drawPath(body);
}

// Two people.
void staff(QPainter &p)
{
    person(p, 7.5, QColor(160, 190, 230));
    person(p, 1, QColor(120, 170, 120));
}

// A key.
void accounts(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGold);
    p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3.5, 6.5, 2, 2));
    p.fillRect(QRectF(7.5, 7, 7, 1.8), kGold.darker(130));
    p.fillRect(QRectF(11.5, 8.5, 1.5, 3), kGold.darker(130));
    p.fillRect(QRectF(13.5, 8.5, 1.5, 2.5), kGold.darker(130));
}

// A page of text.
void contract(QPainter &p)
{
    sheet(p);
    for (int y : {5, 7, 9, 11}) p.fillRect(QRectF(5, y, y == 11 ? 4 : 7, 1), kBlue);
}

} // namespace

QIcon pageIcon(int page)
{
    using Paint = void (*)(QPainter &);
    static const Paint kPaint[] = {system, startup, rates, prices, requisites, logo, staff, accounts, contract};
    if (page < 0 || page >= int(std::size(kPaint))) return {};
    return pictures::drawnIcon(kPaint[page]);
}

} // namespace mirav::settings
