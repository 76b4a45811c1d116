#include "debtors.h"

#include "clock.h"
#include "dates.h"
#include "monthrows.h"
#include "months.h"

#include <QHash>
#include <algorithm>

namespace mirav::payments {

void DebtShare::add(const DebtShare &other)
{
    debt += other.debt;
    devices += other.devices;
    deviceMonths += other.deviceMonths;
    months += other.months;
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
}

const RowSourceDef &DebtorList::clientTable() { return *Catalogue::instance().find(Catalogue::clientTable()); }

QVariant Debtor::value(const QString &field) const { return client.value(DebtorList::clientTable().indexOf(field)); }

Status DebtorList::read()
{
    m_debtors.clear();
    m_rowsMade = 0;
    const QDate today = Clock::today();

    Dataset firm(m_db, QStringLiteral("debtorsFirm"), QStringLiteral("Фирма"), Dataset::Writes::Batch);
    if (Status st = firm.open(); !st) return st;
    firm.first();
    m_monthly = firm.value(QStringLiteral("ЕжемесячнаяОплата")).toBool();
    firm.close();
    if (!m_monthly) return {};

    // The months up to today that the grid would give a device when shown.
    QVector<MonthKey> keys;
    for (int i = 0; i <= kCurrentCell; ++i) {
        const QString label = cellLabel(i);
        keys << MonthKey{label, *monthLabelDate(label)};
    }
    auto made = addMissingMonthRows(m_db, keys);
    if (!made) return made.status();
    m_rowsMade = *made;

    Transaction snapshot(m_db);
    if (!snapshot) return snapshot.status();
    Dataset clients(m_db, QStringLiteral("debtorsClients"), Catalogue::clientTable(), Dataset::Writes::Batch);
    Dataset devices(m_db, QStringLiteral("debtorsDevices"), Catalogue::deviceTable(), Dataset::Writes::Batch);
    Dataset months(m_db, QStringLiteral("debtorsMonths"), QStringLiteral("Оплата"), Dataset::Writes::Batch);
    for (Dataset *ds : {&clients, &devices, &months})
        if (Status st = ds->open(); !st) return st;
    // Only an empty month up to today can be owed; the rule looks at the rest itself.
    if (Status st = months.setFilter(QStringLiteral("[Оплата] = null and [ДатаМ] <= #%1#").arg(formatDate(today))); !st) return st;

    QHash<qint64, QVector<MonthRow>> open;
    {
        const int code = months.fieldIndex(QStringLiteral("Код")), label = months.fieldIndex(QStringLiteral("Месяц")),
                  first = months.fieldIndex(QStringLiteral("ДатаМ"));
        const int rows = months.recordCount();
        for (int r = 0; r < rows; ++r) {
            const QVariant device = months.valueAt(r, code);
            if (device.isNull()) continue;
            open[device.toLongLong()] << MonthRow{months.valueAt(r, label).toString(), months.valueAt(r, first).toDate(), true, true};
        }
        months.close();
    }

    QHash<qint64, int> clientRow;
    {
        const int no = clients.fieldIndex(QStringLiteral("№"));
        const int rows = clients.recordCount();
        for (int r = 0; r < rows; ++r)
            if (const QVariant n = clients.valueAt(r, no); !n.isNull()) clientRow.insert(n.toLongLong(), r);
    }

    QHash<qint64, int> debtorOf;   // client № → index into m_debtors
    const int owner = devices.fieldIndex(QStringLiteral("№Заказчика")), no = devices.fieldIndex(QStringLiteral("№")),
              kindCol = devices.fieldIndex(QStringLiteral("Тип")), model = devices.fieldIndex(QStringLiteral("Модель")),
              dateTO = devices.fieldIndex(QStringLiteral("ДатаТО")), archive = devices.fieldIndex(QStringLiteral("Архив"));
    const int tariffCol = clients.fieldIndex(QStringLiteral("Тариф")), onCallCol = clients.fieldIndex(QStringLiteral("ПоВызывам"));
    const int fieldCount = clients.fieldCount();
    const int rows = devices.recordCount();
    for (int r = 0; r < rows; ++r) {
        if (devices.valueAt(r, archive).toBool()) continue;
        const QVariant kindValue = devices.valueAt(r, kindCol), client = devices.valueAt(r, owner);
        const int kind = kindValue.isNull() ? -1 : kindValue.toInt();
        if (kind < 0 || kind > 2 || client.isNull()) continue;
        const auto c = clientRow.constFind(client.toLongLong());
        if (c == clientRow.cend()) continue;

        auto d = debtorOf.constFind(client.toLongLong());
        if (d == debtorOf.cend()) {
            Debtor debtor;
            debtor.client.reserve(fieldCount);
            for (int f = 0; f < fieldCount; ++f) debtor.client << clients.valueAt(*c, f);
            d = debtorOf.insert(client.toLongLong(), int(m_debtors.size()));
            m_debtors << debtor;
        }
        Debtor &debtor = m_debtors[*d];
        debtor.working[kind] = true;

        DebtTerms terms;
        terms.monthly = m_monthly;
        terms.onCall = clients.valueAt(*c, onCallCol).toBool();
        terms.dateTO = devices.valueAt(r, dateTO).toDate();
        const QVariant tariff = clients.valueAt(*c, tariffCol);
        terms.tariff = tariff.isNull() ? Money() : tariff.value<Money>();
        const QString modelText = devices.valueAt(r, model).toString();
        const QVariant device = devices.valueAt(r, no);
        const DeviceDebt owed = debtOf(terms, modelText, device.isNull() ? QVector<MonthRow>() : open.value(device.toLongLong()), today);
        if (owed.owed.isEmpty()) continue;
        DebtShare share;
        share.debt = owed.share;
        share.devices << modelPrefix(modelText);
        share.months = owed.owed;
        share.deviceMonths = int(owed.owed.size());
        debtor.shares[kind].add(share);
    }
    return snapshot.commit();
}

QVector<DebtorLine> DebtorList::lines(std::optional<BaseType> base, BaseType preferred) const
{
    QVector<DebtorLine> out;
    static const BaseType order[] = {BaseType::KKM, BaseType::Vesy, BaseType::Schetchiki};
    for (int i = 0; i < m_debtors.size(); ++i) {
        const Debtor &d = m_debtors[i];
        DebtorLine line;
        line.debtor = i;
        if (base) {
            line.base = *base;
            line.share = d.shares[int(deviceKindOf(*base))];
        } else {
            std::optional<BaseType> shown;
            if (d.working[int(deviceKindOf(preferred))]) shown = preferred;
            for (BaseType b : order) {
                const DebtShare &s = d.shares[int(deviceKindOf(b))];
                line.share.add(s);
                if (!shown && s.debt > Money()) shown = b;
            }
            line.base = shown.value_or(preferred);
        }
        if (line.share.debt > Money()) out << line;
    }
    return out;
}

} // namespace mirav::payments
