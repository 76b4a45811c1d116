#pragma once
// The event monitor `MonitorReport` ("Монитор событий"): the journal in a read-only grid,
// all lines or today's, each line coloured by the kind of action it records.

#include "datamodule.h"
#include "datasetmodel.h"

#include <QDialog>

class QComboBox;
class QTableView;

namespace mirav {

class TMonitorReport : public QDialog {
    Q_OBJECT
public:
    explicit TMonitorReport(DataModule &data, QWidget *parent = nullptr);

    // Reads the journal again (the chosen filter stays) and shows the window modally.
    int showMonitor();
    // The reading and the grid without the modal loop (used by showMonitor).
    void reread();

    // "Все" (0) or "За текущий день" (1), as chosen in the list: the day is today's date at
    // the moment of choosing. The grid then shows the newest lines that pass.
    void choose(int index);

    QComboBox *ComboBox1;
    QTableView *DBGrid1;
    DatasetModel *model() const { return m_model; }

private:
    void showNewest();
    DataModule &m_data;
    DatasetModel *m_model;
};

} // namespace mirav
