/*
 * Tests the database explorer window TexploerMDB: it lists the database's table and view names in
 * a fixed order, shows the chosen one in its grid through a DatasetModel, and writes the batch
 * dataset's pending edits when another name is chosen or the window closes. Each test makes its
 * own TestDb and a ScriptedAsker held by a ScopedAsker; questions the window asks are answered
 * from asker.answers and logged in asker.asked. The one Dataset, opened on "Фирма", is handed to
 * the window, which switches its row source as names are chosen.
 */
#include "asker.h"
#include "datasetmodel.h"
#include "explorer.h"
#include "testdb.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>

using namespace mirav;

namespace {
// Counts rows straight in the database rather than through a dataset, so a test can tell pending
// changes from written ones.
int count(test::TestDb &t, const char *table)
{
    return t.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QString::fromUtf8(table))).toInt();
}
} // namespace

class TstExplorer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesSortedAndWriteOnSwitch()
    {
        test::TestDb t;
        ScriptedAsker asker;
        ScopedAsker scoped(&asker);
        Dataset expler(t.db(), "expler", "Фирма", Dataset::Writes::Batch);
        QVERIFY(expler.open().ok());
        TexploerMDB w(t.db(), expler);
        QCOMPARE(w.objectName(), QStringLiteral("exploerMDB"));
        QCOMPARE(w.windowTitle(), QStringLiteral("База данных"));
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);

        w.fillNames();
        QStringList names;
        for (int i = 0; i < w.list()->count(); ++i) names << w.list()->item(i)->text();
        QVERIFY(names.contains(QStringLiteral("Оплата")));
        QVERIFY(names.contains(QStringLiteral("СчётАкт")));
        QVERIFY(names.contains(QStringLiteral("KKM")));
        QVERIFY(!names.join(u' ').contains(QStringLiteral("sqlite_")));
        QCOMPARE(names.first(), QStringLiteral("KKM"));   // Latin before Cyrillic, case aside
        // A missing name gives indexOf -1, so this passes if "Klient2" comes before whichever
        // spelling of the archive view is present.
        QVERIFY(names.indexOf(QStringLiteral("Klient2")) < names.indexOf(QStringLiteral("klientархив")) ||
                names.indexOf(QStringLiteral("Klient2")) < names.indexOf(QStringLiteral("Klientархив")));
        QVERIFY(names.indexOf(QStringLiteral("Журнал")) < names.indexOf(QStringLiteral("Заказчики")));
        QVERIFY(names.indexOf(QStringLiteral("Фирма")) < names.indexOf(QStringLiteral("ФН")));
        QVERIFY(names.indexOf(QStringLiteral("ФН")) < names.indexOf(QStringLiteral("ФНККМ")));
        QCOMPARE(names.last(), QStringLiteral("ФНККМ"));

        // An edit stays pending until another name is chosen.
        QVERIFY(w.choose(QStringLiteral("Услуги")));
        auto *model = qobject_cast<DatasetModel *>(w.grid()->model());
        QVERIFY(model);
        // Only the first two fields are searched, so the test relies on "Наименование" being one
        // of them.
        const int nameCol = QStringList({model->fieldAt(0), model->fieldAt(1)}).indexOf(QStringLiteral("Наименование"));
        QVERIFY(nameCol >= 0);
        QVERIFY(model->setData(model->index(0, nameCol), QStringLiteral("ТО ККМ (новое)"), Qt::EditRole));
        // Right after setData the stored row is unchanged, because the edit is only pending in the
        // batch dataset.
        QCOMPARE(t.scalar("SELECT \"Наименование\" FROM \"Услуги\" ORDER BY \"Код\" LIMIT 1").toString(), QStringLiteral("ТО ККМ"));
        QVERIFY(w.choose(QStringLiteral("Журнал")));
        QCOMPARE(t.scalar("SELECT \"Наименование\" FROM \"Услуги\" ORDER BY \"Код\" LIMIT 1").toString(),
                 QStringLiteral("ТО ККМ (новое)"));
        // Choosing a name moves the same dataset the test opened to the new row source, so expler
        // shows what the window shows.
        QCOMPARE(expler.rowSource(), QStringLiteral("Журнал"));

        // Wide columns are narrowed to 200 pixels.
        QVERIFY(w.choose(QStringLiteral("Фирма")));
        bool wide = false;
        for (int c = 0; c < model->columnCount(); ++c) {
            // Every column must be within kMaxColumnWidth, and at least one must equal it exactly,
            // proving the cap was applied.
            QVERIFY(w.grid()->columnWidth(c) <= TexploerMDB::kMaxColumnWidth);
            wide = wide || w.grid()->columnWidth(c) == TexploerMDB::kMaxColumnWidth;
        }
        QVERIFY(wide);   // the contract text is far wider

        // Closing writes as well.
        QVERIFY(model->setData(model->index(0, 0), QStringLiteral("Другая фирма"), Qt::EditRole));
        w.show();
        // reject writes the pending edit of "Фирма", and the empty asker.asked shows no question
        // was needed for it.
        w.reject();
        QVERIFY(!w.isVisible());
        QCOMPARE(t.scalar("SELECT \"Название\" FROM \"Фирма\"").toString(), QStringLiteral("Другая фирма"));
        QVERIFY(asker.asked.isEmpty());
    }

    void deleteAsksAndRemovesSelectedRows()
    {
        test::TestDb t;
        ScriptedAsker asker;
        ScopedAsker scoped(&asker);
        Dataset expler(t.db(), "expler", "Фирма", Dataset::Writes::Batch);
        QVERIFY(expler.open().ok());
        TexploerMDB w(t.db(), expler);
        QVERIFY(w.choose(QStringLiteral("Услуги")));
        const int before = count(t, "Услуги");
        // Clears the selection, then selects whole rows through each row's first cell.
        auto select = [&w](QList<int> rows) {
            w.grid()->selectionModel()->clearSelection();
            for (int r : rows)
                w.grid()->selectionModel()->select(w.grid()->model()->index(r, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };
        select({1, 3});
        // With No queued the delete is dropped; the second call has no answer queued and goes
        // ahead.
        asker.answers.push_back(Asker::Answer::No);
        w.deleteSelected();
        QCOMPARE(expler.recordCount(), before);
        QCOMPARE(asker.asked.last().title, QStringLiteral("Удаление"));

        select({1, 3});
        w.deleteSelected();
        QCOMPARE(expler.recordCount(), before - 2);
        // The two rows leave the dataset at once but stay stored until choosing another name
        // writes the batch.
        QCOMPARE(count(t, "Услуги"), before);   // pending until written
        QVERIFY(w.choose(QStringLiteral("Фирма")));
        QCOMPARE(count(t, "Услуги"), before - 2);
        // The test takes grid rows 1 and 3 to be the rows with Код 2 and 4.
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Услуги\" WHERE \"Код\" IN (2, 4)").toInt(), 0);
    }

    // The logo is a picture: its cell opens no text editor that could write text over it.
    void pictureCellIsReadOnly()
    {
        test::TestDb t;
        ScriptedAsker asker;
        ScopedAsker scoped(&asker);
        static const char bitmap[] = "BM\x06\x00\x00\x00picture";
        // sizeof counts the terminating NUL of the literal, so subtracting one keeps every byte of
        // the picture but that one.
        const QByteArray logo(bitmap, sizeof bitmap - 1);   // the NULs are part of the picture
        t.exec("UPDATE \"Фирма\" SET \"Логотип\" = ?", {logo});
        Dataset expler(t.db(), "expler", "Фирма", Dataset::Writes::Batch);
        QVERIFY(expler.open().ok());
        TexploerMDB w(t.db(), expler);
        w.show();
        QVERIFY(w.choose(QStringLiteral("Фирма")));
        auto *model = qobject_cast<DatasetModel *>(w.grid()->model());
        int column = 0;
        while (model->fieldAt(column) != QStringLiteral("Логотип")) ++column;
        const QModelIndex cell = model->index(0, column);
        // The model shows a placeholder text for the picture instead of its bytes.
        QCOMPARE(cell.data().toString(), QStringLiteral("(изображение)"));
        QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
        w.grid()->setCurrentIndex(cell);
        w.grid()->edit(cell);
        // No QLineEdit under the viewport after edit() means the grid opened no editor for the
        // cell.
        QVERIFY(!w.grid()->viewport()->findChild<QLineEdit *>());
        w.reject();
        // A byte-for-byte compare after reject shows closing wrote nothing over the picture.
        QCOMPARE(t.scalar("SELECT \"Логотип\" FROM \"Фирма\"").toByteArray(), logo);
    }

    // What is typed into a cell and not yet handed over is written when the window closes.
    void openCellEditorIsWrittenAtClose()
    {
        test::TestDb t;
        ScriptedAsker asker;
        ScopedAsker scoped(&asker);
        Dataset expler(t.db(), "expler", "Фирма", Dataset::Writes::Batch);
        QVERIFY(expler.open().ok());
        TexploerMDB w(t.db(), expler);
        w.show();
        QVERIFY(w.choose(QStringLiteral("Услуги")));
        auto *model = qobject_cast<DatasetModel *>(w.grid()->model());
        int column = 0;
        while (model->fieldAt(column) != QStringLiteral("Наименование")) ++column;
        const QModelIndex cell = model->index(0, column);
        w.grid()->setCurrentIndex(cell);
        w.grid()->edit(cell);
        auto *editor = w.grid()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("ТО ККМ, последнее"));
        // Text still in the open editor already counts as a pending change, before the editor
        // hands it to the model.
        QVERIFY(w.hasPendingChanges());
        // close must take the editor's text and write the batch; it returns true only when the
        // window did close.
        QVERIFY(w.close());
        QCOMPARE(t.scalar("SELECT \"Наименование\" FROM \"Услуги\" ORDER BY \"Код\" LIMIT 1").toString(),
                 QStringLiteral("ТО ККМ, последнее"));
        QVERIFY(asker.asked.isEmpty());
    }

    // A write the database refuses keeps the table shown, with its changes pending.
    void failedWriteKeepsTheTable()
    {
        test::TestDb t;
        ScriptedAsker asker;
        ScopedAsker scoped(&asker);
        // The refusal is set up in each engine's own dialect, a plpgsql function and trigger on
        // the server and RAISE(ABORT) otherwise, so any update of "Услуги" fails.
        if (test::onServer()) {
            t.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE 'no'; END$$"));
            t.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Услуги\" FOR EACH ROW EXECUTE FUNCTION refuse()"));
        } else {
            t.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Услуги\" BEGIN SELECT RAISE(ABORT, 'no'); END"));
        }
        Dataset expler(t.db(), "expler", "Фирма", Dataset::Writes::Batch);
        QVERIFY(expler.open().ok());
        TexploerMDB w(t.db(), expler);
        QVERIFY(w.choose(QStringLiteral("Услуги")));
        // The edit succeeds in the model; only the write on switching runs into the trigger.
        QVERIFY(w.grid()->model()->setData(w.grid()->model()->index(0, 1), QStringLiteral("X"), Qt::EditRole));
        // choose returns false when the write fails, and the dataset keeps "Услуги" with its
        // changes; the single asked entry is the one question shown for the failure.
        QVERIFY(!w.choose(QStringLiteral("Фирма")));
        QCOMPARE(expler.rowSource(), QStringLiteral("Услуги"));
        QVERIFY(expler.hasPendingChanges());
        QCOMPARE(asker.asked.size(), 1);
        w.show();
        w.reject();
        // With the write still refused, reject leaves the window open.
        QVERIFY(w.isVisible());
    }
};

MIRAV_TEST_MAIN(TstExplorer)
#include "tst_explorer.moc"
