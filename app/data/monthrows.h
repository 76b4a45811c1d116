#pragma once
// Month rows of `Оплата` for every device at once. The grid makes the rows of the device it
// shows and the status bar reads that device's debt; a list of all debts gives every working
// device its rows first and then reads what the debts need of all of them in one go.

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

// A working device as its debt needs it.
struct WorkingDevice {
    qint64 number = 0;    // №
    qint64 client = 0;    // №Заказчика
    int kind = -1;        // Тип
    QString model;
    QDate dateTO;
};
// Every working device with a number and a client, in the order of their numbers.
Result<QVector<WorkingDevice>> readWorkingDevices(Database &db);

// A month of a device whose payment is empty.
struct OpenMonth {
    qint64 device = 0;    // Код
    QString label;        // Месяц
    QDate first;          // ДатаМ
};
// Every month up to `until` whose payment is empty, of any device, in table order.
Result<QVector<OpenMonth>> readOpenMonths(Database &db, const QDate &until);

} // namespace mirav
