#pragma once
// The month rows of a device: month labels relative to today, the (device, month) row behind
// each of the twenty cells, stamping a paid month and emptying the months of a document.
// No window here; everything works on the main window's datasets.

#include "datamodule.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariant>

namespace mirav::payments {

constexpr int kCells = 20;
constexpr int kCurrentCell = 8;   // cell 8 is today's month; 0 … 7 before it, 9 … 19 after

// The label of month number `month` counted from January of the current year (1 … 12 this year,
// 13 and up next year, 0 and below last year), "Апрель-03". Today comes from Clock.
QString VuborMans(int month);
// The label of cell i (0 … 19) for today.
QString cellLabel(int cell);

// Filter texts, written exactly as the rest of the program reads them.
QString cellFilter(const QString &label, const QVariant &device);
QString documentFilter(const QVariant &device, const QVariant &number, const QDate &date);
QString paymentListFilter(const QDate &dateTO, const QVariant &device);

// Narrows `cell` (one of oplata0 … oplata19) to the row of (device, month) and creates that row,
// written at once, when it is missing. A missing device number (a device not yet written)
// narrows to no row and creates nothing. `read`, when given, holds every month row of the device
// (deviceMonthsFilter), read once for all the cells.
Status bindMonthRow(Dataset &cell, const QVariant &device, const QString &label, const QVector<DatasetRecord> *read = nullptr);
QString deviceMonthsFilter(const QVariant &device);

// Creates the rows of the twenty months of the grid that `device` lacks, written together;
// `scratch` (a batch dataset over Оплата) is left narrowed to the device's months of the grid.
// So every device of a client has its months before its debt is taken, shown or not.
Status ensureMonthRows(Dataset &scratch, const QVariant &device);

// What a payment document writes into every month it pays.
struct MonthStamp {
    QString label;      // the cell's month
    QVariant device;    // KKM.№
    QString kind;       // Документ
    QVariant number;    // Номер (null when not given)
    QVariant date;      // Дата (null when not given)
    QVariant mechanic;  // KKM.Механик
};
// Stamps the current row of `cell` (the typed amount stays) and writes it at once.
Status stampMonth(Dataset &cell, const MonthStamp &stamp);

// The months of a document for one device: narrows `select` (OplataSelect) to them and returns
// their labels. A document without number or date has no months: nothing is narrowed.
Result<QSet<QString>> documentMonths(Dataset &select, const QVariant &device, const QVariant &number,
                                     const QVariant &date);
// Empties every month `select` holds (the payment and the document that paid it) and writes
// them. The rows stay, so that every emptied month counts as unpaid again.
Status emptyMonths(Dataset &select);

} // namespace mirav::payments
