#pragma once
// `exploerMDB`: every table and view of the database, one at a time, in an editable grid over the
// dataset `expler`. Pending changes are written when another name is chosen or the window closes.

#include "dataset.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QTableView;
class QSplitter;

namespace mirav {

class DatasetModel;

class TexploerMDB : public QDialog {
    Q_OBJECT
public:
    TexploerMDB(Database &db, Dataset &expler, QWidget *parent = nullptr);

    static constexpr int kMaxColumnWidth = 200;

    // Fills the list (also done on showing) and shows the window without waiting.
    void N8Click();
    void fillNames();
    // Writes the pending changes and shows another table or view; false when the write failed
    // (the current one stays, with its changes pending).
    bool choose(const QString &name);
    // Asks, then deletes the selected rows of the grid.
    void deleteSelected();
    // Changes not yet written, a cell being typed into included.
    bool hasPendingChanges() const;
    // Takes over the text of an open cell editor and writes the pending changes; false (after
    // telling why) when the database refused them.
    bool writePending();

    QListWidget *list() const { return m_list; }
    QTableView *grid() const { return m_grid; }

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    // Changes made here reached the database; other datasets over the same rows may be stale.
    void written();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void commitOpenEditor();
    void narrowColumns();
    void selectCurrentName();

    Database &m_db;
    Dataset &m_ds;
    DatasetModel *m_model = nullptr;
    QListWidget *m_list = nullptr;
    QTableView *m_grid = nullptr;
    QSplitter *m_splitter = nullptr;
};

} // namespace mirav
