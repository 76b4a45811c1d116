#pragma once
// Pictures of the field service windows, drawn in code.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace mirav::field::pictures {

QIcon plans();
QIcon refresh();

// The notice's picture, 306 × 139: a rounded panel on white, which the window's shape cuts away,
// with the caption in its top band.
QImage notice(const QString &caption = QStringLiteral("Поверка весов"));
// The small scales beside the notice's message, 40 × 40.
QPixmap scales();
// A fiscal drive, the same size.
QPixmap fiscalDrive();

} // namespace mirav::field::pictures
