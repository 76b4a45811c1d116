#pragma once
// What a client owes for maintenance: each device's share of the debt and the billable debt
// lines, from the device's month rows. No window here.

#include "datamodule.h"
#include "money.h"

#include <QDate>
#include <QStringList>
#include <QVector>

namespace mirav::payments {

// The model up to its first blank, or, without a blank, up to its first "№": "Астра-100Ф".
QString modelPrefix(const QString &model);
// "ТО Касби-03Ф за Апрель-03".
QString debtLine(const QString &model, const QString &monthLabel);

// The unpaid months of a device up to and including today's month.
QString unpaidFilter(const QDate &dateTO, const QDate &today, const QVariant &device);

// A device's month as the debt and the spreading of a payment read it.
struct MonthRow {
    QString label;          // Месяц
    QDate first;            // ДатаМ
    bool open = true;       // Оплата is empty: neither paid nor marked as owing nothing
    bool stored = true;     // false: a month of the grid the device has no row for yet
};

// What decides whether a device owes a monthly fee at all, and how much a month is.
struct DebtTerms {
    bool monthly = true;    // the firm keeps monthly payments (ЕжемесячнаяОплата)
    bool onCall = false;    // the client is serviced on call (ПоВызывам)
    QDate dateTO;           // the device's ДатаТО
    Money tariff;           // the client's Тариф
};

struct DeviceDebt {
    bool counted = false;   // the device owes a monthly fee at all
    Money share;            // unpaid months before this month × tariff
    QStringList lines;      // one per unpaid month, this month included
    QVector<QDate> owed;    // the months of the share, oldest first
};

// The debt rule, the one the status bar and the list of debtors both take. A device owes when
// the firm keeps monthly payments, the client is not serviced on call and the device has its
// ДатаТО. Its unpaid months are its rows after ДатаТО up to today with an empty payment: a month
// holding 0 owes nothing, a month without a row is not counted. The current month is billable
// but not yet owed, so the share counts the months before it only. Lines follow `months`' order.
DeviceDebt debtOf(const DebtTerms &terms, const QString &model, const QVector<MonthRow> &months, const QDate &today);

// The debt of the current device of `KKM` for the current client of `Klient`, selected in `Dolg`.
Result<DeviceDebt> deviceDebt(DataModule &d);

// Status panel 3: "300р.", "0р.".
QString debtText(Money debt);
// Width of status panel 1: narrower while there is a debt to show.
int districtPanelWidth(Money debt);

// Months owed as a letter names them: runs of consecutive months joined by " – ", the runs by
// ", ": "Сентябрь-26 – Ноябрь-26, Январь-27". The dates are first days, in any order.
QString debtMonthsText(QVector<QDate> months);

} // namespace mirav::payments
