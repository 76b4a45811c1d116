/*
 * Draws the nine icons of the settings dialog's page list, one painting function per page, with
 * shapes whose coordinates stay between 0 and 16. `pageIcon` picks a function by page number from
 * a table and hands it to `drawnIcon` from `pictures`. The colours `ink`, `blue`, `green`, `gold`
 * and `paper` and the helpers `outline` and `sheet` also come from `pictures`.
 */
#include "pageicons.h"
#include "pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mirav::settings {

using namespace pictures;
using namespace pictures::colour;

namespace {

// A screen with a stand.
void system(QPainter &p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(190, 215, 245));
    // The half-unit offsets put a 1-wide outline on the centres of whole pixels, so the border
    // stays sharp rather than smeared over two pixels.
    p.drawRect(QRectF(1.5, 2.5, 13, 9));
    p.fillRect(QRectF(6, 12, 4, 2), ink);
    p.fillRect(QRectF(4, 14, 8, 1), ink);
}

// An arrow coming up out of a tray.
void startup(QPainter &p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::NoBrush);
    // The four points trace only the left, bottom and right sides of the tray, so the arrow
    // appears to rise out of an open top.
    p.drawPath(outline({{1.5, 9.5}, {1.5, 14.5}, {14.5, 14.5}, {14.5, 9.5}}, false));
    p.fillPath(outline({{8, 1}, {13, 6}, {10, 6}, {10, 12}, {6, 12}, {6, 6}, {3, 6}}), green);
}

// A percent sign.
void rates(QPainter &p)
{
    p.setPen(QPen(blue, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 4, 4));
    p.drawEllipse(QRectF(10, 10, 4, 4));
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    // The round-capped stroke runs from the upper right to the lower left, passing between the two
    // circles to form the slash of the sign.
    p.drawLine(QPointF(13, 2.5), QPointF(3, 13.5));
}

// A price tag with its hole.
void prices(QPainter &p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(gold);
    p.drawPath(outline({{1.5, 8}, {7.5, 2}, {14, 2}, {14, 8.5}, {8, 14.5}}));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(10, 4, 2.5, 2.5));
}

// A card with lines of text.
void requisites(QPainter &p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(paper);
    p.drawRect(QRectF(0.5, 2.5, 15, 11));
    p.fillRect(QRectF(2, 5, 4, 5), blue);
    // Three text lines sit at y 5, 8 and 11, to the right of the blue block.
    for (int y : {5, 8, 11}) p.fillRect(QRectF(7.5, y, 6.5, 1), ink);
}

// A framed landscape.
void logo(QPainter &p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(200, 230, 255));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillPath(outline({{2, 13}, {6, 7}, {9, 11}, {11, 9}, {14, 13}}), green);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawEllipse(QRectF(10, 4, 3, 3));
}

void person(QPainter &p, qreal x, const QColor &c)
{
    p.setPen(QPen(ink, 0.8));
    p.setBrush(c);
    p.drawEllipse(QRectF(x + 1.5, 2, 4, 4));
    QPainterPath body;
    body.moveTo(x, 14.5);
    // The curve starts and ends on the baseline at y 14.5 and bulges upward into shoulders;
    // closing the subpath seals it along the bottom. With x = 1 the body spans 1 to 8.
    body.cubicTo(x, 8, x + 7, 8, x + 7, 14.5);
    body.closeSubpath();
    p.drawPath(body);
}

// Two people.
void staff(QPainter &p)
{
    // The right-hand person is drawn first, so the left one, painted afterwards, overlaps it and
    // stands in front.
    person(p, 7.5, QColor(160, 190, 230));
    person(p, 1, QColor(120, 170, 120));
}

// A key.
void accounts(QPainter &p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(gold);
    p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3.5, 6.5, 2, 2));
    // A darker gold draws the shaft and its two teeth, so they read apart from the bow.
    p.fillRect(QRectF(7.5, 7, 7, 1.8), gold.darker(130));
    p.fillRect(QRectF(11.5, 8.5, 1.5, 3), gold.darker(130));
    p.fillRect(QRectF(13.5, 8.5, 1.5, 2.5), gold.darker(130));
}

// A page of text.
void contract(QPainter &p)
{
    sheet(p, paper);
    // The last line at y 11 is 4 wide instead of 7, ending the paragraph short.
    for (int y : {5, 7, 9, 11}) p.fillRect(QRectF(5, y, y == 11 ? 4 : 7, 1), blue);
}

} // namespace

QIcon pageIcon(int page)
{
    using Paint = void (*)(QPainter &);
    // The table's order is the page numbering 0 to 8, so a page inserted in the list needs its
    // painter inserted at the same place.
    static const Paint kPaint[] = {system, startup, rates, prices, requisites, logo, staff, accounts, contract};
    // Any number outside the table, negative or 9 and up, gets a null icon.
    if (page < 0 || page >= int(std::size(kPaint))) return {};
    return drawnIcon(kPaint[page]);
}

} // namespace mirav::settings
