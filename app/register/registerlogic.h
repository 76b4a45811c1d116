#pragma once
// Rules of the register that need no window: new client numbers, the short device name on a
// device tab, and the per-client filter texts of the refresh.

#include "datamodule.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace mirav {

// The client number of a moment and a digit: day (two digits), month (two digits), hour (no
// leading zero), minutes (two digits) and the digit, read as one number. 15.03 09:05, digit 4
// gives 15039054.
int clientNumber(const QDateTime &moment, int digit);

// A new client number that `taken` does not know. The first digit is drawn from 0 … 8 by
// `randomBelow(n)` (0 … n-1); while the number is taken another free digit of the same minute is
// drawn; when all nine are taken the next minute is tried, and so on.
int newClientNumber(const QDateTime &now, const std::function<int(int)> &randomBelow,
                    const std::function<bool(int)> &taken);

// The caption of a device tab: the model text before "№" less the one character in front of it
// (the blank of "Касби-02Ф №01234"); without "№" the text before the first blank; else empty.
QString deviceTabName(const QString &model);

// The price-list service of a register's maintenance: "ТО ККМ", "ТО весов", "ТО счётчиков". Its
// price is a new client's tariff.
QString maintenanceService(BaseType base);

// "field = n" for the current client, or a filter that passes no row when there is no client.
QString perClientFilter(const QString &field, const QVariant &clientNumber);

} // namespace mirav
