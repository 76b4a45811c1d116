#pragma once
// The plan window's grid over `EditMehanik`, in visiting order: the rows are put in order when
// they are read, edits are written at once and leave the order alone.

#include "planlogic.h"

#include <QAbstractTableModel>
#include <QPointer>

class QTableView;

namespace mirav::field {

class PlanModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The grid's columns and their widths at 96 dpi.
    static const QStringList &columns();
    static int columnWidth(int column);

    PlanModel(PlanRows &rows, QObject *parent = nullptr);

    // Until the window is first shown the rows are neither read nor followed.
    void activate();
    bool isActive() const { return m_active; }
    void attach(QTableView *view);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    void reset();
    int fieldColumn(int column) const;

    PlanRows &m_rows;
    bool m_active = false;
    QPointer<QTableView> m_view;
    bool m_syncing = false;
};

} // namespace mirav::field
