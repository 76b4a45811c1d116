#include "months.h"

#include "clock.h"
#include "dates.h"

namespace mirav::payments {

namespace {
QString numberText(const QVariant &v) { return v.isNull() ? QString() : QString::number(v.toLongLong()); }
} // namespace

QString VuborMans(int month)
{
    // The year moves with the month; done on the full year so that the labels stay right across
    // a century as well.
    int year = Clock::today().year();
    if (month > 12) {
        month -= 12;
        ++year;
    }
    if (month < 1) {
        month += 12;
        --year;
    }
    return monthLabel(year, month);
}

QString cellLabel(int cell) { return VuborMans(Clock::today().month() + cell - kCurrentCell); }

QString cellFilter(const QString &label, const QVariant &device)
{
    return QStringLiteral("[Месяц] = '") + label + QStringLiteral("' And [Код] = '") + numberText(device) + u'\'';
}

QString documentFilter(const QVariant &device, const QVariant &number, const QDate &date)
{
    return QStringLiteral("[Код] = '") + numberText(device) + QStringLiteral("' and [№] = '") + numberText(number) +
           QStringLiteral("' and [Дата] = #") + formatDate(date) + u'#';
}

QString paymentListFilter(const QDate &dateTO, const QVariant &device)
{
    if (device.isNull()) return QStringLiteral("[Код] = 0");
    // Without ДатаТО the list shows every month of the device rather than another device's.
    if (!dateTO.isValid()) return QStringLiteral("[Код] = '") + numberText(device) + u'\'';
    return QStringLiteral("[ДатаМ] > #") + formatDate(dateTO) + QStringLiteral("# and [Код] = '") + numberText(device) + u'\'';
}

QString deviceMonthsFilter(const QVariant &device) { return QStringLiteral("[Код] = '") + numberText(device) + u'\''; }

Status bindMonthRow(Dataset &cell, const QVariant &device, const QString &label, const QVector<DatasetRecord> *read)
{
    if (device.isNull()) return cell.setFilter(QStringLiteral("[Код] = 0"));
    if (Status st = read ? cell.setFilterFrom(cellFilter(label, device), *read) : cell.setFilter(cellFilter(label, device)); !st)
        return st;
    if (cell.recordCount() > 0) return {};
    const std::optional<QDate> first = monthLabelDate(label);
    Status st = cell.insert();
    if (st) st = cell.setValue(QStringLiteral("Месяц"), label);
    if (st) st = cell.setValue(QStringLiteral("Код"), device);
    if (st && first) st = cell.setValue(QStringLiteral("ДатаМ"), *first);
    if (st) st = cell.post();
    if (!st) cell.cancel();
    // Another desk showing the same device wrote the month first: its row is the one.
    if (st.kind() == ErrorKind::Duplicate) return cell.refresh();
    return st;
}

namespace {
Status addMissingMonths(Dataset &scratch, const QVariant &device)
{
    const QDate first = *monthLabelDate(cellLabel(0));
    if (Status st = scratch.setFilter(QStringLiteral("[Код] = '") + numberText(device) + QStringLiteral("' and [ДатаМ] > #") +
                                      formatDate(first.addDays(-1)) + u'#');
        !st)
        return st;
    if (scratch.recordCount() >= kCells) return {};
    QSet<QString> present;
    const int month = scratch.fieldIndex(QStringLiteral("Месяц"));
    for (int r = 0; r < scratch.recordCount(); ++r) present.insert(scratch.valueAt(r, month).toString());
    for (int i = 0; i < kCells; ++i) {
        const QString label = cellLabel(i);
        if (present.contains(label)) continue;
        Status st = scratch.insert();
        if (st) st = scratch.setValue(QStringLiteral("Месяц"), label);
        if (st) st = scratch.setValue(QStringLiteral("Код"), device);
        if (st) st = scratch.setValue(QStringLiteral("ДатаМ"), *monthLabelDate(label));
        if (st) st = scratch.post();
        if (!st) {
            scratch.cancelUpdates();
            return st;
        }
    }
    Status st = scratch.applyUpdates();
    if (!st) scratch.cancelUpdates();
    return st;
}
} // namespace

Status ensureMonthRows(Dataset &scratch, const QVariant &device)
{
    if (device.isNull()) return {};
    // Another desk showing the same device may add its months at the same moment: what it wrote
    // is read, and only the rest added.
    Status st = addMissingMonths(scratch, device);
    if (st.kind() == ErrorKind::Duplicate) st = addMissingMonths(scratch, device);
    return st;
}

Status stampMonth(Dataset &cell, const MonthStamp &s)
{
    if (cell.recordCount() == 0) return Status::failure(QStringLiteral("Нет строки месяца %1.").arg(s.label));
    Status st = cell.setValue(QStringLiteral("Месяц"), s.label);
    if (st) st = cell.setValue(QStringLiteral("Код"), s.device);
    if (st) st = cell.setValue(QStringLiteral("Документ"), s.kind);
    if (st) st = cell.setValue(QStringLiteral("№"), s.number);
    if (st) st = cell.setValue(QStringLiteral("Дата"), s.date);
    if (st) st = cell.setValue(QStringLiteral("Механик"), s.mechanic);
    if (st) st = cell.setValue(QStringLiteral("ДатаВвода"), Clock::today());
    if (st)
        if (const auto first = monthLabelDate(s.label)) st = cell.setValue(QStringLiteral("ДатаМ"), *first);
    if (st) st = cell.post();
    // Refused (another desk paid the month meanwhile): the stamp is taken back, or every later
    // post of the cell would try it again and tell the same refusal at each move.
    if (!st) cell.cancel();
    return st;
}

Result<QSet<QString>> documentMonths(Dataset &select, const QVariant &device, const QVariant &number, const QVariant &date)
{
    // No device shown (another desk may have archived the last one): no months to mark.
    if (device.isNull() || number.isNull() || date.isNull() || !date.toDate().isValid()) return QSet<QString>();
    if (Status st = select.setFilter(documentFilter(device, number, date.toDate())); !st) return st;
    QSet<QString> labels;
    const int month = select.fieldIndex(QStringLiteral("Месяц"));
    for (int r = 0; r < select.recordCount(); ++r) labels.insert(select.valueAt(r, month).toString());
    return labels;
}

Status emptyMonths(Dataset &select)
{
    static const char *const paid[] = {"Оплата", "№", "Дата", "Документ", "Механик", "ДатаВвода"};
    const int rows = select.recordCount();
    for (int r = 1; r <= rows; ++r) {
        select.setRecNo(r);
        for (const char *f : paid)
            if (Status st = select.setValue(QString::fromUtf8(f), QVariant()); !st) {
                select.cancelUpdates();
                return st;
            }
        if (Status st = select.post(); !st) {
            select.cancelUpdates();
            return st;
        }
    }
    Status st = select.applyUpdates();
    if (!st) select.cancelUpdates();
    return st;
}

} // namespace mirav::payments
