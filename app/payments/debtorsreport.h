#pragma once
// The list of debtors on paper: "Задолженность по техническому обслуживанию на дд.мм.гггг", A4
// landscape, one line per client in the order the window shows them, the totals and the page
// numbers.

#include "debtors.h"
#include "layout.h"
#include "reportsource.h"

namespace mirav::payments {

// Rows of `DolzhnikiRows`: Имя, Договор, Контакты, Аппараты, МесяцыДолга, Долг (all texts).
report::MemorySource debtorRows(const DebtorList &list, const QVector<DebtorLine> &lines);

report::Layout dolzhnikiLayout();

// The heading's date and register, the firm, and the totals of the lines printed.
struct DebtorsHeading {
    QDate today;
    QString registers;   // "ККМ", or "все реестры"
    QString firm;
    int count = 0;
    Money total;
};
void prepareDolzhniki(report::Layout &layout, const DebtorsHeading &heading);

// "Задолженность по техническому обслуживанию на 20.03.2026".
QString debtorsTitle(const QDate &today);
// "Должников: 12, долг 4500,00 р."
QString debtorsTotalText(int count, Money total);

} // namespace mirav::payments
