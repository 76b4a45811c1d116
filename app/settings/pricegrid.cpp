/*
 * Implements the price grid over the pending `ListUslugi` dataset. `PriceModel` shows the name and
 * price columns. Pressing Down past the last row calls `appendService`. Pressing Up, or clicking
 * another row, calls `dropBlankRow` to discard an appended row left empty as judged by
 * `isBlankService`.
 */
#include "pricegrid.h"

#include "firmsettings.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace mirav::settings {

namespace {
// The price column's title stands right, over the prices.
class PriceModel : public DatasetModel {
public:
    using DatasetModel::DatasetModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal)
            return int((section == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        return DatasetModel::headerData(section, orientation, role);
    }
};
} // namespace

PriceGrid::PriceGrid(Dataset &list, QWidget *parent) : QTableView(parent), m_list(list)
{
    setObjectName(QStringLiteral("DBGrid1"));
    m_model = new PriceModel(&list, this);
    m_model->setColumns({QStringLiteral("Наименование"), QStringLiteral("Цена")},
                        {QStringLiteral(" Наименование"), QStringLiteral("Цена")});
    m_model->attach(this);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // `AnyKeyPressed` lets typing on a cell start editing it directly.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    setColumnWidth(1, 80);
}

bool PriceGrid::dropBlankRow()
{
    if (!isBlankService(m_list)) return false;
    // The column is remembered so the cursor stays in the same column after the row is dropped.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    m_list.cancel();
    // `recNo` counts from 1, so row `recNo - 1` is the one made current after the cancel. If
    // `recNo` is 4 afterwards, the cursor goes to model row 3. When `recNo` is 0 the cursor is
    // left where it is.
    if (m_list.recNo() > 0) setCurrentIndex(model()->index(m_list.recNo() - 1, column));
    return true;
}

void PriceGrid::appendService()
{
    // Only one empty appended row exists at a time; pressing Down again while it stays empty does
    // nothing.
    if (isBlankService(m_list)) return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // If the append fails, the grid and its cursor are left unchanged.
    if (Status st = m_list.append(); !st) return;
    // A service added here is offered for choosing as a default one, not made one.
    m_list.setValue(QStringLiteral("Поумолчанию"), false);
    setCurrentIndex(model()->index(m_list.recNo() - 1, column));
}

void PriceGrid::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    // This handling applies only outside a cell editor and only for unmodified keys. The keypad
    // flag is masked out, so the numeric-pad arrows count too.
    if (state() != EditingState && mods == Qt::NoModifier) {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        // With 3 rows and the cursor on row 2, 2 + 1 ≥ 3, so a row is appended. An empty grid
        // gives row −1, and 0 ≥ 0 appends the first row.
        if (e->key() == Qt::Key_Down && row + 1 >= model()->rowCount()) {
            appendService();
            return;
        }
        if (e->key() == Qt::Key_Up && dropBlankRow()) return;
    }
    QTableView::keyPressEvent(e);
}

bool PriceGrid::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && isBlankService(m_list)) {
        const QModelIndex at = indexAt(static_cast<QMouseEvent *>(e)->position().toPoint());
        // A click on the empty row itself keeps it; only a click on another row drops it.
        if (at.isValid() && at.row() != m_list.recNo() - 1) {
            dropBlankRow();
            // The rows above the dropped one keep their places: the click still means its row.
        }
    }
    return QTableView::viewportEvent(e);
}

} // namespace mirav::settings
