#pragma once
// `DBGrid1`, the price list: names and prices edited in place and kept pending in `ListUslugi`.
// Moving down past the last row appends a service (not a default one); an appended row left
// empty goes away when the cursor leaves it.

#include "datasetmodel.h"

#include <QTableView>

namespace mirav::settings {

class PriceGrid : public QTableView {
    Q_OBJECT
public:
    explicit PriceGrid(Dataset &list, QWidget *parent = nullptr);

    // A cell editor is open.
    bool isEditingCell() const { return state() == EditingState; }
    // Appends a row below the last one and puts the cursor into its name.
    void appendService();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool viewportEvent(QEvent *e) override;

private:
    // Drops an empty appended row; true when there was one.
    bool dropBlankRow();

    Dataset &m_list;
    DatasetModel *m_model;
};

} // namespace mirav::settings
