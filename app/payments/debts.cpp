/*
 * Computes one device's maintenance debt. deviceDebt reads the terms from the current firm, client
 * and device records, selects the device's unpaid months in Dolg through unpaidFilter, and passes
 * them to debtOf. debtOf applies the rule and builds the share and the billable lines. The
 * remaining functions turn these results into texts for the status bar, the list and the letters.
 */
#include "debts.h"

#include "clock.h"
#include "dates.h"

#include <algorithm>

namespace mirav::payments {

QString modelPrefix(const QString &model)
{
    // A model "A-1 №7" gives "A-1", "A-1№7" also gives "A-1", and a model with neither a blank nor
    // "№" is returned whole.
    qsizetype end = model.indexOf(u' ');
    if (end < 0) end = model.indexOf(u'№');
    return end < 0 ? model : model.left(end);
}

QString debtLine(const QString &model, const QString &monthLabel)
{
    return QStringLiteral("ТО ") + modelPrefix(model) + QStringLiteral(" за ") + monthLabel;
}

QString unpaidFilter(const QDate &dateTO, const QDate &today, const QVariant &device)
{
    return QStringLiteral("[Оплата] = null  and [ДатаМ] > #") + formatDate(dateTO) + QStringLiteral("# and [ДатаМ] <= #") +
           formatDate(today) + QStringLiteral("#and [Код] = '") +
           (device.isNull() ? QString() : QString::number(device.toLongLong())) + u'\'';
}

DeviceDebt debtOf(const DebtTerms &terms, const QString &model, const QVector<MonthRow> &months, const QDate &today)
{
    DeviceDebt debt;
    // A device outside the rule comes back with counted false, no lines and a zero share.
    if (!terms.monthly || terms.onCall || !terms.dateTO.isValid()) return debt;
    debt.counted = true;
    const QDate thisMonth(today.year(), today.month(), 1);
    for (const MonthRow &m : months) {
        if (!m.open || !m.first.isValid() || m.first <= terms.dateTO || m.first > today) continue;
        // Example: ДатаТО in January, a day in April, and open rows for February, March and April.
        // February and March are owed, all three months get a line, and the share is twice the
        // tariff.
        if (m.first < thisMonth) debt.owed << m.first;
        debt.lines << debtLine(model, m.label);
    }
    std::sort(debt.owed.begin(), debt.owed.end());
    debt.share = terms.tariff * static_cast<qint64>(debt.owed.size());
    return debt;
}

Result<DeviceDebt> deviceDebt(DataModule &d)
{
    DebtTerms terms;
    terms.monthly = d.Rekvesit.value(QStringLiteral("ЕжемесячнаяОплата")).toBool();
    terms.onCall = d.Klient.value(QStringLiteral("ПоВызывам")).toBool();
    terms.dateTO = d.KKM.value(QStringLiteral("ДатаТО")).toDate();
    const QVariant tariff = d.Klient.value(QStringLiteral("Тариф"));
    terms.tariff = tariff.isNull() ? Money() : tariff.value<Money>();
    const QVariant device = d.KKM.value(QStringLiteral("№"));
    const QString model = d.KKM.text(QStringLiteral("Модель"));
    // Without a current device the result is an empty, uncounted debt, and Dolg keeps its filter.
    if (device.isNull()) return DeviceDebt();
    // Nothing to select for a device that owes nothing: Dolg keeps the payment list's rows.
    if (!terms.monthly || terms.onCall || !terms.dateTO.isValid()) return debtOf(terms, model, {}, Clock::today());

    // Today is read once, so the filter and debtOf agree on the same last month.
    const QDate today = Clock::today();
    if (Status st = d.Dolg.setFilter(unpaidFilter(terms.dateTO, today, device)); !st) return st;
    const int monthCol = d.Dolg.fieldIndex(QStringLiteral("Месяц"));
    const int dateCol = d.Dolg.fieldIndex(QStringLiteral("ДатаМ"));
    const int paidCol = d.Dolg.fieldIndex(QStringLiteral("Оплата"));
    QVector<MonthRow> months;
    for (int r = 0; r < d.Dolg.recordCount(); ++r)
        months << MonthRow{d.Dolg.valueAt(r, monthCol).toString(), d.Dolg.valueAt(r, dateCol).toDate(),
                           d.Dolg.valueAt(r, paidCol).isNull(), true};
    return debtOf(terms, model, months, today);
}

QString debtText(Money debt)
{
    return debt.isOutOfRange() ? Money::outOfRangeText() : debt.toShort() + QStringLiteral("р.");
}

int districtPanelWidth(Money debt) { return debt > Money() ? 190 : 250; }

QString debtMonthsText(QVector<QDate> months)
{
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    const auto label = [](const QDate &d) { return monthLabel(d.year(), d.month()); };
    QStringList runs;
    for (int i = 0; i < months.size();) {
        int j = i;
        while (j + 1 < months.size() && months[j + 1] == months[j].addMonths(1)) ++j;
        runs << (j == i ? label(months[i]) : label(months[i]) + QStringLiteral(" – ") + label(months[j]));
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

} // namespace mirav::payments
