#pragma once
// A grid's view of a dataset: one row per filtered row, chosen fields as columns; the grid's
// current row and the dataset's current row follow each other. A grid that is not shown does not
// make the dataset read its rows; over a dataset that reads only its last rows, the grid reads
// the earlier ones as it is scrolled up to them.

#include "dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

class QTableView;

namespace mirav {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // No fields given: every field of the row source, also after the dataset is pointed at
    // another row source.
    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const { return m_ds; }
    void setColumns(const QStringList &fields, const QStringList &titles = {});
    QString fieldAt(int column) const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The view's current row follows the dataset and moves it.
    void attach(QTableView *view);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // Per-row decoration, e.g. colours by row content; return an invalid QVariant for the default.
    std::function<QVariant(int row, int column, int role)> decorate;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void reset();
    void syncCurrent();
    void catchUp();
    void mapColumns();
    void fetchNearTop();
    Dataset *m_ds;
    const RowSourceDef *m_def = nullptr;   // the row source the columns were mapped for
    QStringList m_fields;                  // chosen fields; empty: all
    QVector<int> m_columns;
    QStringList m_titles;
    bool m_readOnly = false;
    QPointer<QTableView> m_view;
    bool m_syncing = false;
    bool m_resetting = false;
    bool m_prepending = false;
    bool m_fetching = false;
    bool m_fetchQueued = false;
    mutable bool m_deferred = false;   // a hidden grid was told "no rows" instead of reading them
};

} // namespace mirav
