#pragma once
// The small pictures of the settings dialog's page list, drawn in code.

#include <QIcon>

namespace mirav::settings {

// 0 "Система" … 8 "Текст договора"; a null icon for any other number.
QIcon pageIcon(int page);

} // namespace mirav::settings
