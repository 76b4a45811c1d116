#include "debts.h"

#include "clock.h"
#include "dates.h"

namespace mirav::payments {

QString modelPrefix(const QString &model)
{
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

Result<DeviceDebt> deviceDebt(DataModule &d)
{
    DeviceDebt debt;
    const QDate dateTO = d.KKM.value(QStringLiteral("ДатаТО")).toDate();
    const QVariant device = d.KKM.value(QStringLiteral("№"));
    if (!d.Rekvesit.value(QStringLiteral("ЕжемесячнаяОплата")).toBool() ||
        d.Klient.value(QStringLiteral("ПоВызывам")).toBool() || !dateTO.isValid() || device.isNull())
        return debt;
    debt.counted = true;

    const QDate today = Clock::today();
    if (Status st = d.Dolg.setFilter(unpaidFilter(dateTO, today, device)); !st) return st;
    const QDate thisMonth(today.year(), today.month(), 1);
    const QString model = d.KKM.text(QStringLiteral("Модель"));
    const int monthCol = d.Dolg.fieldIndex(QStringLiteral("Месяц"));
    const int dateCol = d.Dolg.fieldIndex(QStringLiteral("ДатаМ"));
    int owed = 0;
    for (int r = 0; r < d.Dolg.recordCount(); ++r) {
        if (d.Dolg.valueAt(r, dateCol).toDate() < thisMonth) ++owed;
        debt.lines << debtLine(model, d.Dolg.valueAt(r, monthCol).toString());
    }
    const QVariant tariff = d.Klient.value(QStringLiteral("Тариф"));
    debt.share = (tariff.isNull() ? Money() : tariff.value<Money>()) * owed;
    return debt;
}

QString debtText(Money debt)
{
    return debt.isOutOfRange() ? Money::outOfRangeText() : debt.toShort() + QStringLiteral("р.");
}

int districtPanelWidth(Money debt) { return debt > Money() ? 190 : 250; }

} // namespace mirav::payments
