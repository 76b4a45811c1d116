#pragma once
// The register's pictures, drawn in code: tool buttons, window icons, the splash.

#include <QIcon>
#include <QPixmap>

class QPainter;
class QToolButton;

namespace mirav::pictures {

enum class Icon {
    First, Prior, Next, Last, Find, NewClient, NewDevice, Save, Delete, Restore, Database, Archive,
    LegalEntity, Edit, Contract, Bill, Payment, App, Preview, Print
};

QIcon icon(Icon which);
// A 16 × 16 picture painted in code, sharp on screens of any density.
QIcon drawnIcon(void (*paint)(QPainter &));
// A flat tool button showing only its picture; the text is its hint and what tests find it by.
QToolButton *toolButton(const QString &name, const QString &text, const QIcon &icon);
// The splash / about box background (355 × 250) and the three balls of its game (32 × 32).
QPixmap splash();
QPixmap ball(int which);
// The search pop-up's background (308 × 140): its non-white part is the window's outline.
QPixmap findsBackground();

} // namespace mirav::pictures
