#pragma once
// The rules of a mechanic's plan without a window: which devices, in which order, which months
// and how the six month columns are filled from `Оплата`.

#include "dataset.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <functional>

namespace mirav::field {

constexpr int kPlanMonths = 6;
// The plan columns, from three months before the current one to two after it.
const QStringList &planMonthFields();

// "[Механик] = k".
QString planFilter(int mechanic);
// "План Механика - k"; the unassigned devices of mechanic 0 are the "Буфер планов Механиков".
QString planCaption(int mechanic);
// Labels of the six months, "Январь-24" …, for today.
QStringList planMonthLabels(const QDate &today);
// The sheet's month: the current month's name, the four-digit year and " г.": "Апрель 2024 г.".
QString planMonthTitle(const QDate &today);

// Rows of a plan in visiting order: by `Порядок`, devices without one last, equal ones as the
// view gives them. Taken when the rows are read, not while `Порядок` is typed, so that a row
// does not jump away under the cursor.
class PlanRows {
public:
    explicit PlanRows(Dataset &plan) : m_ds(plan) {}
    Dataset &dataset() const { return m_ds; }
    void sort();
    int count() const { return static_cast<int>(m_order.size()); }
    // The 0-based row of the dataset shown at position i, -1 outside.
    int datasetRow(int i) const { return i >= 0 && i < m_order.size() ? m_order[i] : -1; }
    int position(int datasetRow) const { return static_cast<int>(m_order.indexOf(datasetRow)); }

private:
    Dataset &m_ds;
    QVector<int> m_order;
};

// The `Оплата` values of one device for the six labels; null where the month has no row or is
// not paid. `months` is narrowed to the device.
Result<std::array<QVariant, kPlanMonths>> planMonthValues(Dataset &months, const QVariant &device, const QStringList &labels);

// Fills the plan columns of every row of `plans` (CreateOplat). Before each row `beforeRow`
// (1-based row, rows) runs; false stops the fill before that row. Returns whether all rows were
// filled; rows filled before a stop keep their values.
Result<bool> fillPlanMonths(Dataset &plans, Dataset &months, const QStringList &labels,
                            const std::function<bool(int row, int rows)> &beforeRow);

} // namespace mirav::field
