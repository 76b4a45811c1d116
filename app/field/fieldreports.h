#pragma once
// The three printed forms of the field service: a mechanic's route sheet `Plan`, the call act
// `Vizovs` and the list of scales past their verification `ReportPoverka`, with the fill-in
// steps that set what they print.

#include "layout.h"

#include <QDate>
#include <QString>

namespace mirav::field {

// A4 landscape, Arial 8: one line per row of `EditMehanik`.
report::Layout planLayout();
// Title, month headings and footer of mechanic k's sheet for today (PlanBeforePrint).
void preparePlan(report::Layout &plan, int mechanic, const QDate &today);

// What the call act prints besides the client and the device.
struct CallAct {
    QString firm;        // `Фирма`.`Название`
    QString user;        // the operator who took the call
    QString reason;
    QString mechanic;
    QString date;        // as typed in the dialog
    QString time;
    QString price;       // "350,00 р." or "Договор ТО"
};

// A4 portrait, Times New Roman 9: no rows; reads `Klient` and `KKM`.
report::Layout vizovsLayout();
void prepareVizovs(report::Layout &act, const CallAct &call);

// A4 portrait, Arial 8: one line per row of `PoverkaVesi`.
report::Layout poverkaLayout();

// A4 landscape, Arial 8: one line per cash register of the source `SpisokFN` (fnColumns()), and
// a line of totals.
report::Layout fnLayout();
// The source's columns: Имя, Контакты, Модель, Рег№, НомерФН, Окончание (a date), Дней (text),
// Механик.
QStringList fnColumns();
// The date and warning days in the title, and the totals: how many in all, expired, ending,
// without a drive.
void prepareFn(report::Layout &list, const QDate &today, int days, int expired, int expiring, int missing);

} // namespace mirav::field
