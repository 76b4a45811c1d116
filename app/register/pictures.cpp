#include "pictures.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QToolButton>

namespace mirav::pictures {

namespace {

void triangle(QPainter &p, bool left, qreal x)
{
    const qreal tip = left ? x : x + 6, base = left ? x + 6 : x;
    p.fillPath(outline({{base, 3}, {tip, 8}, {base, 13}}), colour::blue);
}

void first(QPainter &p) { p.fillRect(QRectF(3, 3, 2, 10), colour::blue); triangle(p, true, 6); }
void prior(QPainter &p) { triangle(p, true, 5); }
void next(QPainter &p) { triangle(p, false, 5); }
void last(QPainter &p) { triangle(p, false, 4); p.fillRect(QRectF(11, 3, 2, 10), colour::blue); }

void find(QPainter &p)
{
    p.setPen(QPen(colour::ink, 1.6));
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.setPen(QPen(colour::ink, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
}

void plus(QPainter &p, qreal x, qreal y)
{
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(x - 1, y - 4, 3, 9), colour::green);
    p.fillRect(QRectF(x - 4, y - 1, 9, 3), colour::green);
}

void newClient(QPainter &p)
{
    sheet(p);
    ruled(p, colour::rule, 5, 11, 5, 9);
    plus(p, 11, 11);
}

void device(QPainter &p)
{
    p.setPen(QPen(colour::ink, 1));
    p.setBrush(QColor(225, 225, 230));
    p.drawRect(QRectF(1.5, 6.5, 11, 7));
    p.setBrush(QColor(120, 200, 140));
    p.drawRect(QRectF(3.5, 2.5, 6, 3));
    p.setPen(Qt::NoPen);
    for (int x = 3; x <= 9; x += 3)
        for (int y = 8; y <= 11; y += 3) p.fillRect(QRectF(x, y, 2, 2), colour::ink);
}

void newDevice(QPainter &p) { device(p); plus(p, 12, 12); }

void save(QPainter &p)
{
    p.setPen(QPen(colour::ink, 1));
    p.setBrush(colour::blue);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 5));
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
}

void deleteCross(QPainter &p)
{
    p.setPen(QPen(colour::red, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void restore(QPainter &p)
{
    turnArrow(p, colour::green, 2.2, QRectF(3, 3, 10, 10), 90, 270, {{8, 0.5}, {12, 3}, {8, 5.5}});
}

void database(QPainter &p)
{
    QLinearGradient g(0, 0, 16, 0);
    g.setColorAt(0, QColor(230, 200, 90));
    g.setColorAt(1, QColor(170, 130, 30));
    p.setPen(QPen(QColor(110, 80, 10), 1));
    p.setBrush(g);
    p.drawRect(QRectF(2.5, 3.5, 11, 9));
    p.drawEllipse(QRectF(2.5, 10, 11, 4));
    p.setBrush(QColor(245, 225, 140));
    p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
}

void archive(QPainter &p)
{
    p.setPen(QPen(QColor(90, 60, 20), 1));
    p.setBrush(QColor(200, 160, 100));
    p.drawRect(QRectF(2.5, 6.5, 11, 8));
    p.setBrush(QColor(170, 130, 70));
    p.drawRect(QRectF(1.5, 3.5, 13, 3));
    p.fillRect(QRectF(6, 8.5, 4, 2), QColor(90, 60, 20));
}

void legalEntity(QPainter &p)
{
    p.setPen(QPen(colour::ink, 1));
    p.setBrush(QColor(190, 200, 215));
    p.drawRect(QRectF(3.5, 3.5, 9, 11));
    p.setPen(Qt::NoPen);
    for (int y = 5; y <= 11; y += 3)
        for (int x = 5; x <= 9; x += 4) p.fillRect(QRectF(x, y, 2, 2), colour::blue);
    p.fillRect(QRectF(2, 2, 12, 1.5), colour::ink);
}

void edit(QPainter &p)
{
    p.setPen(QPen(colour::ink, 1));
    p.setBrush(QColor(250, 200, 60));
    p.drawPath(outline({{11, 1.5}, {14.5, 5}, {5.5, 14}, {2, 14}, {2, 10.5}}));
}

void contract(QPainter &p)
{
    sheet(p);
    ruled(p, QColor(120, 120, 130), 5, 12, 4, 10);
    p.setPen(QPen(colour::blue, 1.2));
    p.drawLine(QPointF(8, 12.5), QPointF(12, 12.5));
}

void bill(QPainter &p)
{
    sheet(p, QColor(255, 252, 225));
    QFont f;
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour::green);
    p.drawText(QRectF(3, 3, 11, 11), Qt::AlignCenter, QStringLiteral("₽"));
}

void payment(QPainter &p)
{
    p.setPen(QPen(QColor(130, 90, 0), 1));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(240, 200, 60));
        p.drawEllipse(QRectF(2.5 + i * 1.5, 9.5 - i * 3, 10, 4));
    }
}

void app(QPainter &p)
{
    database(p);
    p.setPen(QPen(colour::red, 1.4));
    QFont f;
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(2, 5, 12, 8), Qt::AlignCenter, QStringLiteral("М"));
}

void preview(QPainter &p)
{
    sheet(p);
    ruled(p, colour::rule, 5, 11, 4, 8);
    p.setPen(QPen(colour::ink, 1.4));
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(QRectF(6, 7, 5.5, 5.5));
    p.setPen(QPen(colour::ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 12), QPointF(14, 15));
}

void print(QPainter &p)
{
    p.setPen(QPen(colour::ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(190, 195, 205));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.fillRect(QRectF(11, 8, 2, 1.5), colour::green);
}

} // namespace

QToolButton *toolButton(const QString &name, const QString &text, const QIcon &icon)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(text);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    return b;
}

QIcon icon(Icon which)
{
    static QHash<int, QIcon> cache;
    auto it = cache.constFind(int(which));
    if (it != cache.cend()) return *it;
    void (*paint)(QPainter &) = nullptr;
    switch (which) {
    case Icon::First: paint = first; break;
    case Icon::Prior: paint = prior; break;
    case Icon::Next: paint = next; break;
    case Icon::Last: paint = last; break;
    case Icon::Find: paint = find; break;
    case Icon::NewClient: paint = newClient; break;
    case Icon::NewDevice: paint = newDevice; break;
    case Icon::Save: paint = save; break;
    case Icon::Delete: paint = deleteCross; break;
    case Icon::Restore: paint = restore; break;
    case Icon::Database: paint = database; break;
    case Icon::Archive: paint = archive; break;
    case Icon::LegalEntity: paint = legalEntity; break;
    case Icon::Edit: paint = edit; break;
    case Icon::Contract: paint = contract; break;
    case Icon::Bill: paint = bill; break;
    case Icon::Payment: paint = payment; break;
    case Icon::App: paint = app; break;
    case Icon::Preview: paint = preview; break;
    case Icon::Print: paint = print; break;
    }
    const QIcon ic = drawnIcon(paint);
    cache.insert(int(which), ic);
    return ic;
}

QPixmap splash()
{
    return drawnPixmap({355, 250}, Qt::white, [](QPainter &p) {
        // A band across the top with the name.
        QLinearGradient band(0, 0, 355, 0);
        band.setColorAt(0, QColor(30, 70, 140));
        band.setColorAt(1, QColor(80, 140, 210));
        p.fillRect(QRect(0, 0, 355, 78), band);
        QFont title(QStringLiteral("Arial"));
        title.setPixelSize(40);
        title.setBold(true);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRect(20, 8, 320, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Мирав"));
        QFont sub(QStringLiteral("Arial"));
        sub.setPixelSize(12);
        p.setFont(sub);
        p.drawText(QRect(22, 52, 320, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("учёт центра технического обслуживания"));

        // A cash register, a pair of scales and a banknote counter.
        const QColor ink(50, 55, 70);
        p.setPen(QPen(ink, 1.5));
        p.setBrush(QColor(225, 228, 235));
        p.drawRoundedRect(QRectF(30, 120, 80, 50), 4, 4);
        p.setBrush(QColor(120, 200, 140));
        p.drawRect(QRectF(45, 100, 50, 18));
        p.setBrush(ink);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c) p.drawRect(QRectF(38 + c * 14, 128 + r * 13, 8, 7));

        p.setBrush(QColor(235, 235, 240));
        p.drawRect(QRectF(140, 160, 80, 10));
        p.drawLine(QPointF(180, 160), QPointF(180, 115));
        p.drawLine(QPointF(150, 115), QPointF(210, 115));
        p.drawArc(QRectF(140, 115, 24, 18), 180 * 16, 180 * 16);
        p.drawArc(QRectF(196, 115, 24, 18), 180 * 16, 180 * 16);

        p.setBrush(QColor(210, 215, 225));
        p.drawRoundedRect(QRectF(250, 125, 75, 45), 6, 6);
        p.setBrush(QColor(150, 200, 150));
        for (int i = 0; i < 4; ++i) p.drawRect(QRectF(262 + i * 3, 104 + i * 3, 46, 22));

        p.setPen(QPen(QColor(200, 205, 215), 1));
        p.drawLine(QPointF(20, 190), QPointF(335, 190));
    });
}

QPixmap ball(int which)
{
    static const QColor colours[3] = {QColor(220, 50, 50), QColor(40, 110, 220), QColor(40, 170, 80)};
    return drawnPixmap({32, 32}, Qt::transparent, [which](QPainter &p) {
        QRadialGradient g(QPointF(12, 11), 18);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, colours[std::clamp(which, 0, 2)]);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(1, 1, 30, 30));
    });
}

QPixmap findsBackground()
{
    return drawnPixmap({308, 140}, Qt::white, [](QPainter &p) {
        // A rounded card with a pointer down towards the "Поиск" button of the tool bar. The card is
        // drawn off-white: pure white is what the outline cuts away.
        QPainterPath card;
        card.addRoundedRect(QRectF(1.5, 1.5, 303, 124), 14, 14);
        const QPainterPath shape = card.united(outline({{22, 124}, {34, 138}, {48, 124}}));
        QLinearGradient fill(0, 0, 0, 126);
        fill.setColorAt(0, QColor(236, 242, 252));
        fill.setColorAt(0.35, QColor(250, 251, 253));
        fill.setColorAt(1, QColor(244, 247, 252));
        p.setPen(QPen(colour::blue, 2));
        p.setBrush(fill);
        p.drawPath(shape);

        // A faint magnifier in the free corner beside the title.
        p.setPen(QPen(QColor(196, 210, 232), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(268, 9, 15, 15));
        p.drawLine(QPointF(281.5, 22.5), QPointF(289, 30));
    });
}

// ---------------------------------------------------------------------------------------------
// Drawing

QImage drawnImage(QSize size, const QColor &background, const Paint &paint)
{
    QImage image(size, background.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return image;
}

QPixmap drawnPixmap(QSize size, const QColor &background, const Paint &paint)
{
    return QPixmap::fromImage(drawnImage(size, background, paint));
}

QIcon drawnIcon(const Paint &paint)
{
    QIcon ic;
    for (int scale : {1, 2, 3})
        ic.addPixmap(drawnPixmap(QSize(16, 16) * scale, Qt::transparent, [&](QPainter &p) {
            p.scale(scale, scale);
            paint(p);
        }));
    return ic;
}

QPainterPath outline(std::initializer_list<QPointF> corners, bool closed)
{
    QPainterPath path;
    for (const QPointF &c : corners) {
        if (path.elementCount() == 0) path.moveTo(c);
        else path.lineTo(c);
    }
    if (closed) path.closeSubpath();
    return path;
}

void sheet(QPainter &p, const QColor &fill, qreal left)
{
    p.setPen(QPen(colour::ink, 1));
    p.setBrush(fill);
    p.drawPath(outline({{left, 1.5}, {left + 7, 1.5}, {left + 10, 4.5}, {left + 10, 14.5}, {left, 14.5}}));
}

void ruled(QPainter &p, const QColor &pen, qreal left, qreal right, int top, int bottom)
{
    p.setPen(QPen(pen, 1));
    for (int y = top; y <= bottom; y += 2) p.drawLine(QPointF(left, y + 0.5), QPointF(right, y + 0.5));
}

void turnArrow(QPainter &p, const QColor &c, qreal width, const QRectF &arc, int fromDegrees, int spanDegrees,
               std::initializer_list<QPointF> head)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(arc, fromDegrees * 16, spanDegrees * 16);
    p.fillPath(outline(head), c);
}

} // namespace mirav::pictures
