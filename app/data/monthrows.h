#pragma once
// Month rows of `Оплата` made for every device at once. The grid makes the rows of the device it
// shows; a list of all debts needs them for every working device before it reads a debt.

#include "database.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace mirav {

struct MonthKey {
    QString label;   // Месяц, "Апрель-26"
    QDate first;     // ДатаМ, the first day of that month
};

// For each month, one empty row (Код, Месяц, ДатаМ) for every working device that has no row of
// that month yet, all in one transaction; the number of rows made. Archived devices owe nothing
// and get none.
Result<int> addMissingMonthRows(Database &db, const QVector<MonthKey> &months);

} // namespace mirav
