#pragma once
// Pictures of the field service windows, drawn in code.

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace mirav::field::pictures {

QIcon plans();
QIcon refresh();

// The notice's picture, 306 × 139: a rounded panel on white, which the window's shape cuts away.
QImage notice();
// The small scales beside the notice's message, 40 × 40.
QPixmap scales();

} // namespace mirav::field::pictures
