#pragma once
// The program's pictures, drawn in code: tool buttons, window icons, the splash. The colours and
// strokes below are what every drawn picture is made of (here, in the settings' page list and in
// the field windows), so that all of them look like one program.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <initializer_list>

class QPainter;
class QToolButton;

namespace mirav::pictures {

enum class Icon {
    First, Prior, Next, Last, Find, NewClient, NewDevice, Save, Delete, Restore, Database, Archive,
    LegalEntity, Edit, Contract, Bill, Payment, App, Preview, Print
};

QIcon icon(Icon which);
// A flat tool button showing only its picture; the text is its hint and what tests find it by.
QToolButton *toolButton(const QString &name, const QString &text, const QIcon &icon);
// The splash / about box background (355 × 250) and the three balls of its game (32 × 32).
QPixmap splash();
QPixmap ball(int which);
// The search pop-up's background (308 × 140): its non-white part is the window's outline.
QPixmap findsBackground();

// ---------------------------------------------------------------------------------------------
// Drawing

namespace colour {
inline const QColor ink(40, 40, 48);
inline const QColor blue(38, 92, 170);
inline const QColor green(40, 140, 60);
inline const QColor red(200, 40, 40);
inline const QColor gold(214, 160, 30);
inline const QColor paper(250, 250, 246);
inline const QColor rule(150, 150, 160);
} // namespace colour

using Paint = std::function<void(QPainter &)>;

// A 16 × 16 picture, sharp on screens of any density.
QIcon drawnIcon(const Paint &paint);
// A picture of `size` on `background` (transparent or not), antialiased.
QImage drawnImage(QSize size, const QColor &background, const Paint &paint);
QPixmap drawnPixmap(QSize size, const QColor &background, const Paint &paint);

// Straight lines through `corners`, closed back to the first unless `closed` is false.
QPainterPath outline(std::initializer_list<QPointF> corners, bool closed = true);
// A sheet of paper with its top right corner turned down, 10 wide from `left`.
void sheet(QPainter &p, const QColor &fill = Qt::white, qreal left = 3.5);
// Lines of writing on a sheet: every other pixel row from `top` to `bottom`.
void ruled(QPainter &p, const QColor &pen, qreal left, qreal right, int top, int bottom);
// An arrow going round: an arc and its head.
void turnArrow(QPainter &p, const QColor &c, qreal width, const QRectF &arc, int fromDegrees, int spanDegrees,
               std::initializer_list<QPointF> head);

} // namespace mirav::pictures
