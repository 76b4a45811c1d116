#include "linesgrid.h"

#include "asker.h"
#include "billinglogic.h"
#include "datasetmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace mirav::billing {

namespace {
// The widths of `Услуги` and of an amount typed as text.
constexpr int kNameLength = 50, kNumberLength = 24;
} // namespace

TLinesGrid::TLinesGrid(Dataset &lines, QWidget *parent) : QTableView(parent), m_lines(lines)
{
    setObjectName(QStringLiteral("GridSchet"));
    m_model = new DatasetModel(&lines, this);
    m_model->setColumns({QStringLiteral("Услуги"), QStringLiteral("Количество"), QStringLiteral("Цена")},
                        {QStringLiteral("  Наименования товаров, услуг"), QStringLiteral("Кол-во"), QStringLiteral("Цена")});
    m_model->decorate = [](int, int column, int role) -> QVariant {
        if (column == kQuantity && role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    };
    m_model->attach(this);
    setItemDelegate(new LineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Editors open only while the lines can be edited (see changeEvent).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(19);
    horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(kQuantity, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(kPrice, QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(19);
    setColumnWidth(kQuantity, 48);
    setColumnWidth(kPrice, 64);
}

TLinesGrid::~TLinesGrid()
{
    // The open editor is destroyed with the grid and loses its focus then, when there is no grid
    // left to check its text against or to hand it to.
    if (m_editor) m_editor->removeEventFilter(itemDelegate());
}

void TLinesGrid::setPickLists(const QStringList &names, const QStringList &prices)
{
    m_names = names;
    m_prices = prices;
}

std::optional<QString> TLinesGrid::refusal(int row, int column, const QString &text) const
{
    if (auto why = LineDelegate::textError(column, text)) return why;
    return lineCheck ? lineCheck(row, column, text) : std::nullopt;
}

QWidget *TLinesGrid::openEditor() const
{
    // A closed editor is hidden at once and deleted later.
    return m_editor && !m_editor->isHidden() && state() == QAbstractItemView::EditingState ? m_editor.data() : nullptr;
}

bool TLinesGrid::commitEditor()
{
    QWidget *editor = openEditor();
    const QModelIndex ix = currentIndex();
    if (!editor || !ix.isValid()) return true;
    const QString text = LineDelegate::editorText(editor);
    if (const auto error = refusal(ix.row(), ix.column(), text)) {
        Asker::current().error(window(), QStringLiteral("Мирав"), *error);
        editor->setFocus();
        return false;
    }
    if (model()->data(ix, Qt::EditRole).toString() == text) return true;
    if (!model()->setData(ix, text, Qt::EditRole)) {
        editor->setFocus();
        return false;
    }
    return true;
}

void TLinesGrid::openCurrentEditor()
{
    if (!isEnabled() || m_reopening) return;
    QModelIndex ix = currentIndex();
    if (!ix.isValid() && model()->rowCount() > 0) {
        ix = model()->index(m_lines.recNo() > 0 ? m_lines.recNo() - 1 : 0, kName);
        setCurrentIndex(ix);
    }
    if (ix.isValid() && state() != QAbstractItemView::EditingState) edit(ix);
}

bool TLinesGrid::handleKey(QKeyEvent *k)
{
    if (!isEnabled()) return false;
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    const int key = k->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        commitEditor();
        return true;
    }
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && mods == Qt::NoModifier) {
        if (auto *combo = qobject_cast<QComboBox *>(openEditor()); combo && combo->view()->isVisible()) return false;
        if (!commitEditor()) return true;
        const QModelIndex ix = currentIndex();
        const int column = ix.isValid() ? ix.column() : kName;
        const int row = ix.isValid() ? ix.row() : -1;
        if (key == Qt::Key_Down && row + 1 >= model()->rowCount()) {
            // The cell, handed over, is closed first: a cell closing under the new line would
            // give the focus back to a grid without a current cell, which goes to the first line
            // and takes the new line's defaults there.
            closeOpenEditor();
            Q_EMIT appendRequested();
        } else {
            const int to = key == Qt::Key_Down ? row + 1 : row - 1;
            if (to >= 0 && to < model()->rowCount()) setCurrentIndex(model()->index(to, column));
        }
        return true;
    }
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        closeOpenEditor();
        Q_EMIT removeRequested();
        return true;
    }
    return false;
}

bool TLinesGrid::handleMousePress(QObject *watched)
{
    // A click on another cell would drop what the open cell holds: it stays until it is right.
    if (watched != viewport() || !isEnabled()) return false;
    QWidget *editor = openEditor();
    if (!editor) return false;
    if (const auto error = refusal(currentIndex().row(), currentIndex().column(), LineDelegate::editorText(editor))) {
        Asker::current().error(window(), QStringLiteral("Мирав"), *error);
        editor->setFocus();
        return true;
    }
    return false;
}

void TLinesGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (isEnabled() && current.isValid()) QTimer::singleShot(0, this, &TLinesGrid::openCurrentEditor);
}

void TLinesGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // The cell editor stays open while the lines can be edited.
    if (isEnabled()) QTimer::singleShot(0, this, &TLinesGrid::openCurrentEditor);
}

void TLinesGrid::focusInEvent(QFocusEvent *e)
{
    QTableView::focusInEvent(e);
    // With a cell open the keyboard belongs to it: a grid holding the focus over an open cell
    // would take every key and drop it (the cell is already being edited).
    if (QWidget *editor = openEditor()) editor->setFocus(e->reason());
}

void TLinesGrid::changeEvent(QEvent *e)
{
    QTableView::changeEvent(e);
    if (e->type() != QEvent::EnabledChange) return;
    setEditTriggers(isEnabled() ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    if (isEnabled()) {
        QTimer::singleShot(0, this, &TLinesGrid::openCurrentEditor);
    } else {
        closeOpenEditor();
    }
}

void TLinesGrid::closeOpenEditor()
{
    QWidget *editor = openEditor();
    if (!editor) return;
    m_reopening = true;
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_reopening = false;
}

// ---------------------------------------------------------------------------------------------

QWidget *LineDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() == TLinesGrid::kQuantity) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("QuantityEditor"));
        e->setAlignment(Qt::AlignCenter);
        e->setMaxLength(kNumberLength);
        e->setFrame(false);
        m_grid->m_editor = e;
        return e;
    }
    auto *c = new QComboBox(parent);
    const bool name = index.column() == TLinesGrid::kName;
    c->setObjectName(name ? QStringLiteral("NameEditor") : QStringLiteral("PriceEditor"));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(20);
    c->addItems(name ? m_grid->m_names : m_grid->m_prices);
    c->lineEdit()->setMaxLength(name ? kNameLength : kNumberLength);
    c->setFrame(false);
    // Typing never completes to a pick: any text may stand.
    c->setCompleter(nullptr);
    // The list shows whole names even where the column is narrow.
    c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 24);
    // A name chosen from the list goes into the line at once: it may bring its price.
    if (name)
        connect(c, &QComboBox::activated, this, [self = const_cast<LineDelegate *>(this), c] {
            if (self->m_grid->openEditor() == c) Q_EMIT self->commitData(c);
        });
    m_grid->m_editor = c;
    return c;
}

void LineDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *c = qobject_cast<QComboBox *>(editor)) {
        c->setCurrentIndex(-1);
        c->setEditText(text);
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        e->setText(text);
    }
}

void LineDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = editorText(editor);
    // What cannot be stored is refused where the typing is handed over (Enter, arrows, a click,
    // the save), with its message; here it is only kept out.
    if (m_grid->refusal(index.row(), index.column(), text)) return;
    if (model->data(index, Qt::EditRole).toString() == text) return;
    model->setData(index, text, Qt::EditRole);
}

QString LineDelegate::editorText(const QWidget *editor)
{
    if (auto *c = qobject_cast<const QComboBox *>(editor)) return c->currentText();
    if (auto *e = qobject_cast<const QLineEdit *>(editor)) return e->text();
    return {};
}

std::optional<QString> LineDelegate::textError(int column, const QString &text)
{
    if (column == TLinesGrid::kQuantity) return quantityError(text);
    if (column == TLinesGrid::kPrice) return priceError(text);
    return std::nullopt;
}

bool LineDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (!editor) return QStyledItemDelegate::eventFilter(object, event);
    const int row = m_grid->currentIndex().row(), column = m_grid->currentIndex().column();
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            if (const auto error = m_grid->refusal(row, column, editorText(editor))) {
                Asker::current().error(m_grid->window(), QStringLiteral("Мирав"), *error);
                editor->setFocus();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving the cell with a text it cannot take keeps the editor and its text.
        if (m_grid->refusal(row, column, editorText(editor))) return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace mirav::billing
