#pragma once
// `GridSchet`: the lines of the shown billing document (`Uslugi`) with the service name, the
// quantity and the price. While the document is new the cell editor is always open, the name and
// the price offer pick lists of 20 rows (any text may be typed), and a quantity or price that
// cannot be stored is refused with a message while the cell keeps the typing.

#include "dataset.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <QStyledItemDelegate>
#include <QTableView>

namespace mirav {
class DatasetModel;
}

namespace mirav::billing {

class TLinesGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kName = 0, kQuantity = 1, kPrice = 2;

    TLinesGrid(Dataset &lines, QWidget *parent = nullptr);
    ~TLinesGrid() override;

    void setPickLists(const QStringList &names, const QStringList &prices);

    // Why `text` typed into `column` of line `row` (0-based) cannot go into it: first the text
    // itself, then `lineCheck`, which the page installs to weigh the text with the rest of the
    // document. Nothing when it can.
    std::optional<QString> refusal(int row, int column, const QString &text) const;
    std::function<std::optional<QString>(int row, int column, const QString &text)> lineCheck;
    QStringList namePickList() const { return m_names; }
    QStringList pricePickList() const { return m_prices; }

    // The open cell editor's text goes into the line. False, after a message and with the focus
    // back in the cell, when the text cannot be stored.
    bool commitEditor();
    // The cell editor of the current cell, open while the grid is enabled.
    QWidget *openEditor() const;
    void openCurrentEditor();
    // Closes the open cell editor without handing its text over (it was, or is dropped).
    void closeOpenEditor();

    // Keys and clicks reach the grid through an application filter, before the main window's own
    // key handling (which would move the focus away on Enter).
    bool handleKey(QKeyEvent *k);
    bool handleMousePress(QObject *watched);

Q_SIGNALS:
    // Down on the last line: the page appends a new one.
    void appendRequested();
    // Ctrl+Del: the page drops the current line.
    void removeRequested();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void changeEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    friend class LineDelegate;
    Dataset &m_lines;
    DatasetModel *m_model = nullptr;
    QStringList m_names, m_prices;
    QPointer<QWidget> m_editor;
    bool m_reopening = false;
};

// Editors of the three columns: pick lists for the name and the price, a centred box for the
// quantity.
class LineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LineDelegate(TLinesGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    static QString editorText(const QWidget *editor);
    // Why the text of an editor of `column` cannot be stored, taken alone; nothing when it can.
    static std::optional<QString> textError(int column, const QString &text);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    TLinesGrid *m_grid;
};

} // namespace mirav::billing
