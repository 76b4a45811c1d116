#include "datasetmodel.h"

#include "asker.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <utility>

namespace mirav {

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent) : QAbstractTableModel(parent), m_ds(dataset)
{
    mapColumns();
    connect(m_ds, &Dataset::rowsReset, this, &DatasetModel::reset);
    connect(m_ds, &Dataset::loaded, this, &DatasetModel::catchUp);
    connect(m_ds, &Dataset::rowsAboutToBePrepended, this, [this](int count) {
        // A grid told "no rows" learns them all when it is shown.
        if (m_deferred || !m_ds->isLoaded()) return;
        m_prepending = true;
        beginInsertRows({}, 0, count - 1);
    });
    connect(m_ds, &Dataset::rowsPrepended, this, [this]() {
        if (!std::exchange(m_prepending, false)) return;
        endInsertRows();
    });
    // Rows not read yet are not shown either; a reset follows when they are.
    auto currentRowChanged = [this]() {
        if (!m_ds->isLoaded() || m_deferred || m_ds->recNo() < 1) return;
        Q_EMIT dataChanged(index(m_ds->recNo() - 1, 0), index(m_ds->recNo() - 1, columnCount() - 1));
    };
    connect(m_ds, &Dataset::stateChanged, this, currentRowChanged);
    connect(m_ds, &Dataset::valueChanged, this, currentRowChanged);
    connect(m_ds, &Dataset::currentChanged, this, [this]() {
        if (!m_view || m_syncing || !m_ds->isLoaded() || m_deferred || m_ds->recNo() < 1) return;
        m_syncing = true;
        const QModelIndex current = m_view->currentIndex();
        m_view->setCurrentIndex(index(m_ds->recNo() - 1, current.isValid() ? current.column() : 0));
        m_syncing = false;
    });
}

void DatasetModel::syncCurrent()
{
    if (!m_view || !m_ds->isLoaded() || m_deferred || m_ds->recNo() < 1) return;
    m_syncing = true;
    m_view->setCurrentIndex(index(m_ds->recNo() - 1, 0));
    m_syncing = false;
}

void DatasetModel::catchUp()
{
    if (!m_deferred) return;
    m_deferred = false;
    reset();
}

bool DatasetModel::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_view && e->type() == QEvent::Show) catchUp();
    return QAbstractTableModel::eventFilter(watched, e);
}

void DatasetModel::mapColumns()
{
    m_def = &m_ds->def();
    m_columns.clear();
    if (m_fields.isEmpty())
        for (int i = 0; i < m_ds->fieldCount(); ++i) m_columns << i;
    else
        for (const QString &f : std::as_const(m_fields)) m_columns << m_ds->fieldIndex(f);
}

void DatasetModel::reset()
{
    m_resetting = true;
    beginResetModel();
    if (&m_ds->def() != m_def) mapColumns();
    endResetModel();
    m_resetting = false;
    syncCurrent();
}

void DatasetModel::setColumns(const QStringList &fields, const QStringList &titles)
{
    beginResetModel();
    m_fields = fields;
    mapColumns();
    m_titles = titles;
    endResetModel();
}

QString DatasetModel::fieldAt(int column) const
{
    const int c = m_columns.value(column, -1);
    return c < 0 ? QString() : m_ds->def().fields[c].name;
}

void DatasetModel::attach(QTableView *view)
{
    m_view = view;
    view->setModel(this);
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        if (m_syncing || !now.isValid() || now.row() + 1 == m_ds->recNo()) return;
        m_syncing = true;
        m_ds->setRecNo(now.row() + 1);
        m_syncing = false;
    });
    // Looked at once the scrolling is done: a grid reset or a filter passes the top on its way.
    auto later = [this]() {
        if (m_ds->tail() == 0 || std::exchange(m_fetchQueued, true)) return;
        QTimer::singleShot(0, this, [this]() {
            m_fetchQueued = false;
            fetchNearTop();
        });
    };
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, later);
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, later);
}

void DatasetModel::fetchNearTop()
{
    if (!m_view || m_fetching || m_deferred || m_ds->tail() == 0 || !m_view->isVisible() || !m_ds->isLoaded()) return;
    m_fetching = true;
    // A screenful of rows is kept read above the first one shown, so that scrolling up never
    // waits at a line; what is on screen stays where it is.
    const int rowHeight = std::max(1, m_view->verticalHeader()->defaultSectionSize());
    const int screenful = std::max(1, m_view->viewport()->height() / rowHeight);
    QScrollBar *bar = m_view->verticalScrollBar();
    const bool perItem = m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    while (m_ds->canFetchEarlier() && (perItem ? bar->value() : bar->value() / rowHeight) < screenful) {
        const int added = m_ds->fetchEarlier(std::max(2 * screenful, 50));
        if (added == 0) break;
        m_view->doItemsLayout();
        bar->setValue(bar->value() + (perItem ? added : added * rowHeight));
    }
    m_fetching = false;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds->isOpen()) return 0;
    // A grid that is not shown still counts its rows when the dataset is reopened or narrowed;
    // that alone reads nothing. It is told again once the rows are read or it is shown.
    if (m_resetting && !m_ds->isLoaded() && m_view && !m_view->isVisible()) {
        m_deferred = true;
        return 0;
    }
    return m_ds->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns.size(); }

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    if (decorate) {
        QVariant v = decorate(index.row(), index.column(), role);
        if (v.isValid()) return v;
    }
    const int c = m_columns.value(index.column(), -1);
    if (c < 0) return {};
    const FieldDef &f = m_ds->def().fields[c];
    const QVariant v = m_ds->valueAt(index.row(), c);
    if (f.type == FieldType::Boolean) {
        if (role == Qt::CheckStateRole) return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) return displayText(f.type, v);
    if (role == Qt::TextAlignmentRole && isNumeric(f.type)) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < m_titles.size() && !m_titles[section].isNull()) return m_titles[section];
    return fieldAt(section);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const int c = m_columns.value(index.column(), -1);
    if (c < 0 || m_readOnly) return fl;
    const FieldDef &f = m_ds->def().fields[c];
    // A picture is chosen where a picture can be chosen; as text it would be overwritten.
    if (f.computed || !f.writable || f.type == FieldType::Picture) return fl;
    return fl | (f.type == FieldType::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int c = m_columns.value(index.column(), -1);
    if (c < 0 || m_readOnly) return false;
    if (index.row() + 1 != m_ds->recNo()) m_ds->setRecNo(index.row() + 1);
    QVariant v = value;
    if (role == Qt::CheckStateRole) v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole) return false;
    const Status st = m_ds->setValue(c, v);
    if (!st) {
        Asker::current().error(m_view ? m_view->window() : nullptr, QStringLiteral("Мирав"), st.message());
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

} // namespace mirav
