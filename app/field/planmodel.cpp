/*
 * A table model showing a PlanRows over the plan dataset. Rows follow the order PlanRows computed
 * at the last reset, and the six columns are dataset fields looked up by name. Nothing is read
 * until activate() connects the dataset's signals. A rowsReset then re-sorts, while value and
 * state changes only repaint the current record's row, so edits never move rows. attach() binds a
 * view whose current row drives the dataset's record, and setData moves to the record, validates a
 * mechanic, writes and posts at once.
 */
#include "planmodel.h"

#include "asker.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace mirav::field {

const QStringList &PlanModel::columns()
{
    // The column names double as dataset field names; fieldColumn finds each by name.
    static const QStringList c = {QStringLiteral("Имя"),    QStringLiteral("Порядок"), QStringLiteral("Установка"),
                                  QStringLiteral("Механик"), QStringLiteral("Модель"), QStringLiteral("Коментарии")};
    return c;
}

int PlanModel::columnWidth(int column)
{
    static const int widths[] = {197, 50, 224, 50, 150, 100};
    // Any column outside the six gets width 0.
    return column >= 0 && column < 6 ? widths[column] : 0;
}

PlanModel::PlanModel(PlanRows &rows, QObject *parent) : QAbstractTableModel(parent), m_rows(rows) {}

void PlanModel::activate()
{
    // The guard keeps the signals from being connected twice when the window is shown again.
    if (m_active) return;
    m_active = true;
    Dataset *ds = &m_rows.dataset();
    connect(ds, &Dataset::rowsReset, this, &PlanModel::reset);
    auto rowChanged = [this]() {
        // recNo is 1-based and PlanRows works with 0-based rows, hence the - 1. A record not in
        // the order gives -1 and nothing is repainted.
        const int at = m_rows.position(m_rows.dataset().recNo() - 1);
        if (at >= 0) Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
    };
    // Value and state changes repaint one row without sorting, so a row being edited stays under
    // the cursor.
    connect(ds, &Dataset::valueChanged, this, rowChanged);
    connect(ds, &Dataset::stateChanged, this, rowChanged);
    reset();
}

void PlanModel::reset()
{
    beginResetModel();
    // Sorting happens only here, between the begin and end of a model reset, so views never see a
    // half-built order.
    m_rows.sort();
    endResetModel();
}

void PlanModel::attach(QTableView *view)
{
    m_view = view;
    view->setModel(this);
    // Moving the grid's current row moves the dataset's record. m_syncing skips this while setData
    // moves the record itself, and a row already current is left alone.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        if (m_syncing || !now.isValid()) return;
        const int row = m_rows.datasetRow(now.row());
        if (row < 0 || row + 1 == m_rows.dataset().recNo()) return;
        m_syncing = true;
        m_rows.dataset().setRecNo(row + 1);
        m_syncing = false;
    });
}

// Until activate() the grid shows no rows.
int PlanModel::rowCount(const QModelIndex &parent) const { return parent.isValid() || !m_active ? 0 : m_rows.count(); }

int PlanModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns().size()); }

int PlanModel::fieldColumn(int column) const { return m_rows.dataset().fieldIndex(columns().value(column)); }

QVariant PlanModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == 1 || index.column() == 3 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const Dataset &ds = m_rows.dataset();
    const int c = fieldColumn(index.column());
    const int row = m_rows.datasetRow(index.row());
    if (c < 0 || row < 0) return {};
    // displayText formats the raw value by its field type.
    return displayText(ds.def().fields[c].type, ds.valueAt(row, c));
}

QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // Row headers are 1-based positions in the visiting order.
    if (orientation == Qt::Vertical) return section + 1;
    return columns().value(section);
}

Qt::ItemFlags PlanModel::flags(const QModelIndex &index) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool PlanModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole) return false;
    Dataset &ds = m_rows.dataset();
    const int c = fieldColumn(index.column());
    const int row = m_rows.datasetRow(index.row());
    if (c < 0 || row < 0) return false;
    QWidget *window = m_view ? m_view->window() : nullptr;
    QVariant v = value;
    // Column 3 is Механик: its text is trimmed and must be a whole number, so " 3 " is taken and
    // "7" or "Иванов" is refused with a message.
    if (index.column() == 3) {
        // A device always has a mechanic: 0 (not yet assigned) to 6.
        bool ok = false;
        const int mechanic = value.toString().trimmed().toInt(&ok);
        if (!ok || mechanic < 0 || mechanic > 6) {
            Asker::current().inform(window, QStringLiteral("Мирав"), QStringLiteral("Номер механика должен быть целым числом от 0 до 6."));
            return false;
        }
        v = mechanic;
    }
    // The value is written to the row's own record, so the record is moved first without
    // re-entering the grid handler.
    if (ds.recNo() != row + 1) {
        m_syncing = true;
        ds.setRecNo(row + 1);
        m_syncing = false;
    }
    Status st = ds.setValue(c, v);
    // The post happens at once, so the database holds the value before any refresh; a failed write
    // or post cancels the edit and shows the error.
    if (st) st = ds.post();
    if (!st) {
        ds.cancel();
        Asker::current().error(window, QStringLiteral("Мирав"), st.message());
        return false;
    }
    // Only the edited cell is repainted; the row keeps its position until the next reset.
    Q_EMIT dataChanged(index, index);
    return true;
}

} // namespace mirav::field
