/*
 * Builds the debtor list in one pass over the database. read first adds the month rows the grid
 * would create. It then loads the open months, the working devices and the client table inside one
 * transaction, and asks debtOf for each device's debt, collecting shares per client and per device
 * kind. lines only reshapes the stored Debtors for one register or for all of them, so it gives
 * nothing until read has run. A firm without monthly payments leaves the list empty.
 */
#include "debtors.h"

#include "clock.h"
#include "dates.h"
#include "monthrows.h"
#include "months.h"

#include <QHash>
#include <algorithm>

namespace mirav::payments {

// Sums debt and deviceMonths and appends the devices as they come, but merges the months into a
// sorted distinct list: adding {Jan, Feb} with 2 device-months to {Feb, Mar} with 2 gives months
// {Jan, Feb, Mar} and deviceMonths 4.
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
    // Earlier results are dropped before anything is read, so nothing from a previous read
    // survives a failed one.
    m_debtors.clear();
    m_rowsMade = 0;
    const QDate today = Clock::today();

    Dataset firm(m_db, QStringLiteral("debtorsFirm"), QStringLiteral("Фирма"), Dataset::Writes::Batch);
    if (Status st = firm.open(); !st) return st;
    firm.first();
    // Only the first Фирма row is read. When it does not ask for monthly payments, the list stays
    // empty and no month rows are made.
    m_monthly = firm.value(QStringLiteral("ЕжемесячнаяОплата")).toBool();
    firm.close();
    if (!m_monthly) return {};

    // The months up to today that the grid would give a device when shown.
    QVector<MonthKey> keys;
    // Every grid cell from 0 to kCurrentCell gives one month key, labelled the way the grid labels
    // it.
    for (int i = 0; i <= kCurrentCell; ++i) {
        const QString label = cellLabel(i);
        keys << MonthKey{label, *monthLabelDate(label)};
    }
    // These rows are written before the read transaction opens, and m_rowsMade counts them.
    auto made = addMissingMonthRows(m_db, keys);
    if (!made) return made.status();
    m_rowsMade = *made;

    // The remaining reads share one transaction that is committed at the end, and its status is
    // what read returns.
    Transaction snapshot(m_db);
    if (!snapshot) return snapshot.status();
    // Only an empty month up to today can be owed; the rule looks at the rest itself.
    auto months = readOpenMonths(m_db, today);
    if (!months) return months.status();
    QHash<qint64, QVector<MonthRow>> open;
    // Open months are grouped by device number, to be handed to debtOf.
    for (const OpenMonth &m : *months) open[m.device] << MonthRow{m.label, m.first, true, true};
    auto devices = readWorkingDevices(m_db);
    if (!devices) return devices.status();

    Dataset clients(m_db, QStringLiteral("debtorsClients"), Catalogue::clientTable(), Dataset::Writes::Batch);
    if (Status st = clients.open(); !st) return st;
    QHash<qint64, int> clientRow;
    {
        // Maps each client's № to its row; a client with a null № can never be matched by a
        // device.
        const int no = clients.fieldIndex(QStringLiteral("№"));
        const int rows = clients.recordCount();
        for (int r = 0; r < rows; ++r)
            if (const QVariant n = clients.valueAt(r, no); !n.isNull()) clientRow.insert(n.toLongLong(), r);
    }

    QHash<qint64, int> debtorOf;   // client № → index into m_debtors
    const int tariffCol = clients.fieldIndex(QStringLiteral("Тариф")), onCallCol = clients.fieldIndex(QStringLiteral("ПоВызывам"));
    const int fieldCount = clients.fieldCount();
    for (const WorkingDevice &device : std::as_const(*devices)) {
        // Devices of a kind outside 0..2, or whose client is not in the table, are skipped.
        if (device.kind < 0 || device.kind > 2) continue;
        const auto c = clientRow.constFind(device.client);
        if (c == clientRow.cend()) continue;

        auto d = debtorOf.constFind(device.client);
        // A client gets its Debtor, with its whole row copied, at its first working device, even
        // if none of its devices later owes anything.
        if (d == debtorOf.cend()) {
            Debtor debtor;
            debtor.client.reserve(fieldCount);
            for (int f = 0; f < fieldCount; ++f) debtor.client << clients.valueAt(*c, f);
            d = debtorOf.insert(device.client, int(m_debtors.size()));
            m_debtors << debtor;
        }
        Debtor &debtor = m_debtors[*d];
        // working is set whether or not this device owes; lines uses it to pick the register the
        // client is shown in.
        debtor.working[device.kind] = true;

        DebtTerms terms;
        terms.monthly = m_monthly;
        terms.onCall = clients.valueAt(*c, onCallCol).toBool();
        terms.dateTO = device.dateTO;
        const QVariant tariff = clients.valueAt(*c, tariffCol);
        // A null tariff gives a default-constructed Money.
        terms.tariff = tariff.isNull() ? Money() : tariff.value<Money>();
        const DeviceDebt owed = debtOf(terms, device.model, open.value(device.number), today);
        // A device that owes no month adds nothing; otherwise its debt, model prefix and months
        // join the client's share for its kind.
        if (owed.owed.isEmpty()) continue;
        DebtShare share;
        share.debt = owed.share;
        share.devices << modelPrefix(device.model);
        share.months = owed.owed;
        share.deviceMonths = int(owed.owed.size());
        debtor.shares[device.kind].add(share);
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
        // With a register given, the line is that kind's share alone.
        if (base) {
            line.base = *base;
            line.share = d.shares[int(deviceKindOf(*base))];
        } else {
            // Over all registers the three shares are summed in the order KKM, Vesy, Schetchiki.
            // The client is shown in preferred when it works there, otherwise in the first
            // register in that order with debt above zero.
            std::optional<BaseType> shown;
            if (d.working[int(deviceKindOf(preferred))]) shown = preferred;
            for (BaseType b : order) {
                const DebtShare &s = d.shares[int(deviceKindOf(b))];
                line.share.add(s);
                if (!shown && s.debt > Money()) shown = b;
            }
            // A line left with no shown register has no share above zero, so its total is not
            // above zero and it is dropped below.
            line.base = shown.value_or(preferred);
        }
        // Only totals above zero are listed; m_debtors keeps the rest, and each line's debtor is
        // an index into it.
        if (line.share.debt > Money()) out << line;
    }
    return out;
}

} // namespace mirav::payments
