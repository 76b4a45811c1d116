/*
 * A window that lists the database's object names on the left and shows the chosen one in an
 * editable grid, through a DatasetModel over the shared dataset. Choosing a name first writes the
 * pending changes, taking over the text of an open cell editor, and then points the dataset at the
 * new row source. If either step fails, the message is shown and the list goes back to the old
 * name. Closing writes in the same way and stays open on failure. Delete in the grid removes rows
 * after asking, and every model reset fits the column widths again.
 */
#include "explorer.h"

#include "asker.h"
#include "busycursor.h"
#include "datasetmodel.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QSplitter>
#include <QTableView>

namespace mirav {

namespace {
// The grid tells whether a cell editor is open.
class BrowserGrid : public QTableView {
public:
    // A delegate editor holds its text outside the dataset until it commits, so hasPendingChanges
    // asks the view as well as the dataset.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
};
} // namespace

// The flags make a stay-on-top top-level window with minimise and maximise buttons; N8Click shows
// it without a modal loop.
TexploerMDB::TexploerMDB(Database &db, Dataset &expler, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_db(db), m_ds(expler)
{
    setObjectName(QStringLiteral("exploerMDB"));
    setWindowTitle(QStringLiteral("База данных"));
    setSizeGripEnabled(true);
    resize(720, 420);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_grid = new BrowserGrid;
    m_grid->setObjectName(QStringLiteral("DBGrid2"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    // The grid's key presses pass through eventFilter first, so Delete deletes rows instead of
    // opening an editor under the AnyKeyPressed trigger.
    m_grid->installEventFilter(this);
    m_model = new DatasetModel(&m_ds, this);
    // Once attached, the grid's current row and the dataset's follow each other, so the setRecNo
    // calls in deleteSelected also move the grid.
    m_model->attach(m_grid);
    // A switch to another row source resets the model, and each reset fits the column widths
    // again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TexploerMDB::narrowColumns);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->addWidget(m_list);
    m_splitter->addWidget(m_grid);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({170, 550});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // A click and an activation both go through choose; a null item is ignored.
    auto pick = [this](QListWidgetItem *item) {
        if (item) choose(item->text());
    };
    connect(m_list, &QListWidget::itemClicked, this, pick);
    connect(m_list, &QListWidget::itemActivated, this, pick);
}

void TexploerMDB::N8Click()
{
    // The window is centred on the parent's frame; without a parent it keeps its position.
    if (parentWidget()) {
        const QRect p = parentWidget()->frameGeometry();
        move(p.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TexploerMDB::showEvent(QShowEvent *e)
{
    // The list is rebuilt on every showing, so objects added since the last one appear.
    fillNames();
    QDialog::showEvent(e);
}

void TexploerMDB::fillNames()
{
    QStringList names = m_db.objectNames();
    // Latin names before Cyrillic ones, each in its alphabet's order.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    // The list is rebuilt from scratch, and the dataset's current row source is marked again
    // afterwards.
    m_list->clear();
    m_list->addItems(names);
    selectCurrentName();
}

void TexploerMDB::selectCurrentName()
{
    // MatchFixedString compares the whole text without regard to case; when nothing matches, the
    // current item is cleared.
    const QList<QListWidgetItem *> found = m_list->findItems(m_ds.rowSource(), Qt::MatchFixedString);
    // Signals are blocked while the current item is set from code, so listeners do not take it for
    // the user's choice.
    const QSignalBlocker block(m_list);
    m_list->setCurrentItem(found.isEmpty() ? nullptr : found.first());
}

bool TexploerMDB::hasPendingChanges() const
{
    return m_ds.isEditing() || m_ds.hasPendingChanges() || static_cast<const BrowserGrid *>(m_grid)->isEditing();
}

void TexploerMDB::commitOpenEditor()
{
    // A cell editor hands its text over when the current cell changes.
    const QModelIndex cell = m_grid->currentIndex();
    // Setting the same cell back keeps the user's place; with no current cell, both calls set an
    // invalid index.
    m_grid->setCurrentIndex(QModelIndex());
    m_grid->setCurrentIndex(cell);
}

bool TexploerMDB::writePending()
{
    commitOpenEditor();
    // This is read before the write, so written() is emitted only when something was pending, not
    // after every successful call.
    const bool changed = m_ds.isEditing() || m_ds.hasPendingChanges();
    const Status st = m_ds.applyUpdates();
    if (!st) Asker::current().error(this, QStringLiteral("База данных"), st.message());
    else if (changed) Q_EMIT written();
    return st.ok();
}

bool TexploerMDB::choose(const QString &name)
{
    BusyCursor busy;
    // After a failed write the old row source stays, and the list, which the click already moved,
    // is set back to it.
    if (!writePending()) {
        selectCurrentName();
        return false;
    }
    const QString previous = m_ds.rowSource();
    // On a refused name the dataset is pointed back at the previous row source, and the list is
    // reset to match.
    if (Status st = m_ds.setRowSource(name); !st) {
        Asker::current().error(this, QStringLiteral("База данных"), st.message());
        m_ds.setRowSource(previous);
        selectCurrentName();
        return false;
    }
    // The rows are what was asked for; reading them now sizes the columns by their contents.
    m_ds.recordCount();
    return true;
}

void TexploerMDB::narrowColumns()
{
    // Widths are fitted to the contents and then capped; for example, a column that wants 350
    // pixels gets 200.
    m_grid->resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_grid->columnWidth(c) > kMaxColumnWidth) m_grid->setColumnWidth(c, kMaxColumnWidth);
}

void TexploerMDB::deleteSelected()
{
    QList<int> rows;
    for (const QModelIndex &ix : m_grid->selectionModel()->selectedRows()) rows << ix.row();
    // With no whole row selected, the current cell's row is deleted.
    if (rows.isEmpty() && m_grid->currentIndex().isValid()) rows << m_grid->currentIndex().row();
    if (rows.isEmpty()) return;
    if (!Asker::current().yes(this, QStringLiteral("Удаление"), QStringLiteral("Удалить выбранные записи?"))) return;
    // Deleting from the highest row down keeps the numbers still waiting valid; for rows 2 and 5,
    // row 5 goes first and row 2 still names the same record.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        // setRecNo counts from 1, so grid row 0 is record 1; a row it cannot reach is skipped.
        if (!m_ds.setRecNo(row + 1)) continue;
        // The first refusal stops the loop; rows already removed stay removed.
        if (Status st = m_ds.remove(); !st) {
            Asker::current().error(this, QStringLiteral("База данных"), st.message());
            return;
        }
    }
}

void TexploerMDB::reject()
{
    // Closing is refused while the changes cannot be written, so they are not lost.
    if (!writePending()) return;
    QDialog::reject();
}

bool TexploerMDB::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_grid && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace mirav
