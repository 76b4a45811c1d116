#include "datasetmodel.h"
#include "fieldbinding.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

using namespace mirav;

class TstFieldBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A locked drop-down keeps its value when an item is chosen from its list, and locking or
    // unlocking it leaves its enabled state to the window.
    void lockedDropDown()
    {
        test::TestDb t;
        t.exec(QStringLiteral("INSERT INTO \"Заказчики\" (\"№\", \"Имя\", \"Тариф\") VALUES (1, 'А', 1500000)"));
        t.exec(QStringLiteral("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\") VALUES (1, 0)"));
        Dataset klient(t.db(), "Klient", "Klient", Dataset::Writes::Batch);
        QVERIFY(klient.open().ok());
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({"100", "130", "150"});
        FieldBinding b(&klient, "Тариф", &combo);
        QCOMPARE(combo.currentText(), QStringLiteral("150"));

        b.setReadOnly(true);
        combo.setCurrentIndex(0);
        Q_EMIT combo.textActivated(combo.currentText());
        QVERIFY(!klient.isEditing());
        QCOMPARE(klient.text("Тариф"), QStringLiteral("150"));
        QCOMPARE(combo.currentText(), QStringLiteral("150"));

        combo.setEnabled(false);
        b.setReadOnly(false);
        QVERIFY(!combo.isEnabled());
        combo.setEnabled(true);
        b.setReadOnly(true);
        QVERIFY(combo.isEnabled());

        // Unlocked, a choice goes to the row.
        b.setReadOnly(false);
        combo.setCurrentIndex(1);
        Q_EMIT combo.textActivated(combo.currentText());
        QCOMPARE(klient.text("Тариф"), QStringLiteral("130"));
    }

    // A grid of a window not shown makes its dataset read nothing when the dataset opens or is
    // narrowed; once the rows are read, or the grid is shown, it shows all of them.
    void hiddenGridReadsNothing()
    {
        test::TestDb t;
        for (int i = 0; i < 30; ++i)
            t.exec(QStringLiteral("INSERT INTO \"Журнал\" (\"Дата\", \"Действие\") VALUES (?, ?)"),
                   {i < 10 ? "2024-03-15" : "2024-03-14", QStringLiteral("Запись %1").arg(i)});
        Dataset journal(t.db(), "MonitorZ", "Монитор", Dataset::Writes::Immediate);
        QTableView grid;
        DatasetModel model(&journal);
        model.attach(&grid);
        QVERIFY(journal.open().ok());
        QVERIFY(journal.setFilter("[Дата] = #14.03.2024#").ok());
        QCOMPARE(journal.rowsRead(), 0);

        // Read by somebody else: the grid follows.
        QCOMPARE(journal.recordCount(), 20);
        QCOMPARE(grid.verticalHeader()->count(), 20);
        QVERIFY(journal.setFilter(QString()).ok());
        QCOMPARE(journal.rowsRead(), 20);

        // Shown: the rows are read and the grid's current row is the dataset's.
        grid.show();
        QCOMPARE(grid.verticalHeader()->count(), 30);
        QCOMPARE(grid.currentIndex().row(), 0);
        journal.last();
        QCOMPARE(grid.currentIndex().row(), 29);
    }
};

QTEST_MAIN(TstFieldBinding)
#include "tst_fieldbinding.moc"
