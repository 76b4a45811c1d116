/*
 * Draws the field service's icons and pictures with QPainter, through the shared helpers
 * drawnIcon, drawnImage and drawnPixmap. Coordinates are in the picture's own pixels. The plans
 * icon is a ruled sheet with a green dot and refresh is a turning arrow. The notice is a gradient
 * panel with a caption band, and scales and fiscalDrive are 40 × 40 pictures on a transparent
 * ground.
 */
#include "fieldpictures.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace mirav::field::pictures {

using namespace mirav::pictures;
using namespace mirav::pictures::colour;

namespace {

void plansPicture(QPainter &p)
{
    sheet(p, Qt::white, 2.5);
    ruled(p, rule, 4.5, 10.5, 5, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawEllipse(QRectF(9, 9, 6, 6));
}

void refreshPicture(QPainter &p)
{
    turnArrow(p, green, 2, QRectF(2.5, 2.5, 11, 11), 30, 300, {{14.5, 2}, {14.5, 7.5}, {9, 7.5}});
}

} // namespace

QIcon plans() { return drawnIcon(plansPicture); }
QIcon refresh() { return drawnIcon(refreshPicture); }

QImage notice(const QString &caption)
{
    return drawnImage({306, 139}, Qt::white, [&caption](QPainter &p) {
        // The panel runs from 2.5 to 302.5 across and to 135.5 down. The 2 px pen reaches 1 px
        // beyond those edges, so the border stays inside the 306 × 139 image.
        const QRectF panel(2.5, 2.5, 300, 133);
        QLinearGradient g(panel.topLeft(), panel.bottomLeft());
        g.setColorAt(0, QColor(236, 244, 252));
        g.setColorAt(1, QColor(196, 216, 240));
        p.setPen(QPen(blue, 2));
        p.setBrush(g);
        p.drawRoundedRect(panel, 14, 14);
        // A band along the top, as a caption would be.
        QPainterPath top;
        // Shrinking by 1 and cutting the height to 24 puts the band between 3.5 and 26.5, so it is
        // 23 px tall. A radius of 13 inside the panel's 14 keeps it inside the border's rounding.
        top.addRoundedRect(panel.adjusted(1, 1, -1, -panel.height() + 24), 13, 13);
        p.fillPath(top, QColor(70, 120, 190));
        p.setPen(Qt::white);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        // The caption's box, from y 4 to 24, lies over the band, and the text is centred in it
        // vertically.
        p.drawText(QRectF(16, 4, 270, 20), Qt::AlignVCenter | Qt::AlignLeft, caption);
    });
}

QPixmap scales()
{
    return drawnPixmap({40, 40}, Qt::transparent, [](QPainter &p) {
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 7), QPointF(20, 33));
        p.drawLine(QPointF(7, 11), QPointF(33, 11));
        p.drawLine(QPointF(12, 34), QPointF(28, 34));
        p.setPen(QPen(ink, 1.2));
        for (double x : {9.0, 31.0}) {
            p.drawLine(QPointF(x, 11), QPointF(x - 5, 22));
            p.drawLine(QPointF(x, 11), QPointF(x + 5, 22));
            p.setBrush(QColor(230, 180, 60));
            // Qt measures angles in sixteenths of a degree, counter-clockwise from three o'clock.
            // Starting at 180° and turning 180° draws the lower half of the 14 × 12 rectangle, so
            // each pan hangs below its strings at y 22.
            p.drawChord(QRectF(x - 7, 16, 14, 12), 180 * 16, 180 * 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QRectF(16.5, 3.5, 7, 7));
    });
}

QPixmap fiscalDrive()
{
    // A small board with its chip and contacts, as the drive is seen inside a register.
    return drawnPixmap({40, 40}, Qt::transparent, [](QPainter &p) {
        p.setPen(QPen(ink, 1.5));
        p.setBrush(QColor(70, 140, 90));
        p.drawRoundedRect(QRectF(5.5, 8.5, 29, 23), 3, 3);
        p.setBrush(QColor(40, 40, 48));
        p.drawRect(QRectF(13.5, 13.5, 13, 13));
        p.setPen(QPen(QColor(230, 180, 60), 1.6));
        // Four gold contacts sit along the board's left edge, from its border to just short of the
        // chip.
        for (double y : {12.0, 17.0, 22.0, 27.0}) p.drawLine(QPointF(7.5, y), QPointF(11, y));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QRectF(29, 4, 8, 8));
    });
}

} // namespace mirav::field::pictures
