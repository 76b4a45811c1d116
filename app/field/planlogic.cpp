/*
 * Helpers for a mechanic's plan that need no window: the six month columns and their labels, the
 * filter and caption for a mechanic, the visiting order of rows, and the fill of the month columns
 * from Оплата. planMonthFields and planMonthLabels pair by index, so label k lands in column k.
 * planMonthValues reads one device's months, and fillPlanMonths walks every plan row, writing and
 * posting all six columns of each.
 */
#include "planlogic.h"

#include "dates.h"

#include <algorithm>

namespace mirav::field {

const QStringList &planMonthFields()
{
    // Column j holds the month at offset j - 3 from the current one, matching label j of
    // planMonthLabels.
    static const QStringList fields = {QStringLiteral("tM-3"), QStringLiteral("tM-2"), QStringLiteral("tM-1"),
                                       QStringLiteral("tM0"),  QStringLiteral("tM1"),  QStringLiteral("tM2")};
    return fields;
}

// Example: planFilter(3) gives "[Механик] = 3".
QString planFilter(int mechanic) { return QStringLiteral("[Механик] = ") + QString::number(mechanic); }

QString planCaption(int mechanic)
{
    return mechanic == 0 ? QStringLiteral("Буфер планов Механиков") : QStringLiteral("План Механика - ") + QString::number(mechanic);
}

QStringList planMonthLabels(const QDate &today)
{
    // The month offsets are taken from the first day of the current month; k runs from -3 to 2,
    // giving exactly kPlanMonths labels. For 15.03.2024 they are Декабрь-23 to Май-24.
    const QDate first(today.year(), today.month(), 1);
    QStringList out;
    for (int k = -3; k <= 2; ++k) {
        const QDate m = first.addMonths(k);
        out << monthLabel(m.year(), m.month());
    }
    return out;
}

QString planMonthTitle(const QDate &today)
{
    return monthName(today.month()) + u' ' + QString::number(today.year()) + QStringLiteral(" г.");
}

void PlanRows::sort()
{
    const int n = m_ds.recordCount();
    // Without a Порядок column every key is empty and the rows keep the dataset's order.
    const int col = m_ds.fieldIndex(QStringLiteral("Порядок"));
    struct Key {
        bool empty;
        qint64 order;
        int row;
    };
    QVector<Key> keys;
    keys.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QVariant v = col < 0 ? QVariant() : m_ds.valueAt(r, col);
        // Both a null value and an invalid one count as no place in the route.
        const bool empty = v.isNull() || !v.isValid();
        keys.append({empty, empty ? 0 : v.toLongLong(), r});
    }
    // The stable sort keeps equal keys in dataset order. Example: Порядок 3, null, 1, 1 for rows 0
    // to 3 sorts to rows 2, 3, 0, 1.
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.empty != b.empty) return !a.empty;
        return a.order < b.order;
    });
    m_order.resize(n);
    // m_order maps each grid position to a 0-based dataset row.
    for (int i = 0; i < n; ++i) m_order[i] = keys[i].row;
}

Result<std::array<QVariant, kPlanMonths>> planMonthValues(Dataset &months, const QVariant &device, const QStringList &labels)
{
    std::array<QVariant, kPlanMonths> out;
    // A null device yields six null months without touching the months filter.
    if (device.isNull()) return out;
    // The months dataset stays narrowed to this device after the call; a failed filter is returned
    // as its status.
    if (Status st = months.setFilter(QStringLiteral("[Код] = ") + QString::number(device.toLongLong())); !st) return st;
    const int month = months.fieldIndex(QStringLiteral("Месяц"));
    const int paid = months.fieldIndex(QStringLiteral("Оплата"));
    const int rows = months.recordCount();
    for (int r = 0; r < rows; ++r) {
        const qsizetype k = labels.indexOf(months.valueAt(r, month).toString());
        // Months whose label is not among the six give -1 and are skipped. If two rows share a
        // label, the later one wins.
        if (k >= 0 && k < kPlanMonths) out[k] = months.valueAt(r, paid);
    }
    return out;
}

Result<bool> fillPlanMonths(Dataset &plans, Dataset &months, const QStringList &labels,
                            const std::function<bool(int row, int rows)> &beforeRow)
{
    const int rows = plans.recordCount();
    const QStringList &fields = planMonthFields();
    for (int r = 1; r <= rows; ++r) {
        // The callback runs before the row is touched, so stopping before row r leaves rows 1 to
        // r-1 written and posted.
        if (beforeRow && !beforeRow(r, rows)) return false;
        // The rows may have been read again meanwhile (a refresh while events ran).
        if (!plans.setRecNo(r)) return false;
        auto values = planMonthValues(months, plans.value(QStringLiteral("KKMn")), labels);
        if (!values) return values.status();
        for (int j = 0; j < kPlanMonths; ++j)
            if (Status st = plans.setValue(fields[j], (*values)[j]); !st) {
                // The pending edit is dropped so the row is not left half written.
                plans.cancel();
                return st;
            }
        // Every month is written, also one equal to what was read: another desk may have left
        // something else there since.
        if (Status st = plans.postOverwriting(fields); !st) {
            plans.cancel();
            return st;
        }
    }
    return true;
}

} // namespace mirav::field
