// Running numbers of the firm record taken by several desks at once, and transactions that nest.

#include "clientnumbers.h"
#include "counter.h"
#include "dataset.h"
#include "testdb.h"

#include <QTest>
#include <QThread>

using namespace mirav;

namespace {
const QString kContract = QStringLiteral("Договор№");

// One desk: its own connection, writing `count` new clients the way the register save does.
class Writer : public QThread {
public:
    Writer(const test::TestDb &t, int desk, int count) : m_path(t.path()), m_settings(t.settings()), m_desk(desk), m_count(count) {}
    QStringList errors;

protected:
    void run() override
    {
        Database db;
        if (Status st = db.open(m_path, m_settings); !st) {
            errors << st.toString();
            return;
        }
        Dataset clients(db, "Klient", "Заказчики", Dataset::Writes::Batch);
        clients.open();
        for (int i = 0; i < m_count; ++i) {
            Transaction tx(db, TxMode::Immediate);
            const auto number = takeCounter(db, kContract);
            if (!number) {
                errors << number.status().toString();
                continue;
            }
            clients.insert();
            clients.setValue("№", m_desk * 1000 + i);
            clients.setValue(kContract, *number);
            clients.post();
            Status st = clients.applyUpdates();
            if (st) st = tx.commit();
            if (!st) errors << st.toString();
        }
    }

private:
    QString m_path;
    ConnectionSettings m_settings;
    int m_desk;
    int m_count;
};
} // namespace

class TstCounter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fourDesksNeverShareANumber()
    {
        test::TestDb t;
        t.exec("UPDATE \"Фирма\" SET \"Договор№\" = 41");
        std::vector<std::unique_ptr<Writer>> writers;
        for (int i = 0; i < 4; ++i) writers.push_back(std::make_unique<Writer>(t, i + 1, 200));
        for (auto &w : writers) w->start();
        for (auto &w : writers) QVERIFY(w->wait(120000));
        for (auto &w : writers) QVERIFY2(w->errors.isEmpty(), qPrintable(w->errors.join(u'\n')));
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), 800);
        QCOMPARE(t.scalar("SELECT count(DISTINCT \"Договор№\") FROM \"Заказчики\"").toInt(), 800);
        QCOMPARE(t.scalar("SELECT min(\"Договор№\") FROM \"Заказчики\"").toInt(), 42);
        QCOMPARE(t.scalar("SELECT max(\"Договор№\") FROM \"Заказчики\"").toInt(), 841);
        QCOMPARE(t.scalar("SELECT \"Договор№\" FROM \"Фирма\"").toInt(), 841);
    }

    void unusableCounterIsRefused_data()
    {
        QTest::addColumn<QString>("stored");   // SQL expression put into the counter
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("serverHolds");   // the server's integer column can hold such a value
        QTest::newRow("empty") << "NULL" << kContract << "не задан" << true;
        QTest::newRow("blank text") << "'  '" << kContract << "не задан" << false;
        QTest::newRow("text") << "'сорок'" << kContract << "не является целым числом" << false;
        QTest::newRow("fraction") << "41.5" << kContract << "не является целым числом" << false;
        QTest::newRow("number as bytes") << "x'3431'" << kContract << "не является целым числом" << false;
        QTest::newRow("largest integer") << "2147483647" << kContract << "достиг наибольшего значения" << true;
        QTest::newRow("beyond integer") << "3000000000" << "Счёт№" << "достиг наибольшего значения" << false;
        QTest::newRow("negative") << "-1" << "Акт№" << "отрицателен" << true;
    }
    // Numbers drawn at random are seen held in any column that names them, read a thousand at a
    // time: the edges of a thousand and the next one are told apart.
    void numbersInUse()
    {
        test::TestDb t;
        t.exec("INSERT INTO \"Заказчики\" (\"№\") VALUES (171214000)");
        t.exec("INSERT INTO \"Аппараты\" (\"№Заказчика\") VALUES (171214999)");
        t.exec("INSERT INTO \"Платёжка\" (\"№Заказчика\") VALUES (171214053)");
        t.exec("INSERT INTO \"Счёт\" (\"Код\", \"№Заказчика\") VALUES (171215000, 171213999)");
        t.exec("INSERT INTO \"Вызов\" (\"КлиентКод\") VALUES (17121405)");
        t.exec("INSERT INTO \"ДанныеСчётов\" (\"Код\") VALUES (171214054)");
        NumbersInUse clients = NumbersInUse::clients(t.db());
        NumbersInUse keys = NumbersInUse::documentKeys(t.db());
        const struct {
            qint64 number;
            bool client, key;
        } cases[] = {
            {171214000, true, false}, {171214999, true, false}, {171214053, true, false}, {171213999, true, false},
            {17121405, true, false},  {171215000, false, true}, {171214054, false, true}, {171214001, false, false},
            {171216000, false, false},
        };
        for (const auto &c : cases) {
            QCOMPARE(clients.taken(c.number), c.client);
            QCOMPARE(keys.taken(c.number), c.key);
        }
        QVERIFY(clients.failure().ok() && keys.failure().ok());
    }

    void unusableCounterIsRefused()
    {
        QFETCH(QString, stored);
        QFETCH(QString, field);
        QFETCH(QString, message);
        QFETCH(bool, serverHolds);
        if (test::onServer() && !serverHolds) QSKIP("the server's integer column refuses such a value");
        test::TestDb t;
        t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"%1\" = %2").arg(field, stored));
        const QString exact = test::onServer() ? QStringLiteral("SELECT CAST(\"%1\" AS text) FROM \"Фирма\"")
                                               : QStringLiteral("SELECT quote(\"%1\") FROM \"Фирма\"");
        const QVariant before = t.scalar(exact.arg(field));
        const auto taken = takeCounter(t.db(), field);
        QVERIFY(!taken.ok());
        QVERIFY2(taken.status().message().contains(message), qPrintable(taken.status().message()));
        QVERIFY(taken.status().message().contains(field));
        QCOMPARE(t.scalar(exact.arg(field)), before);
        const Status checked = checkCounter(t.db(), field);
        QCOMPARE(checked.message(), taken.status().message());
        QVERIFY(!t.db().inTransaction());
    }

    void noFirmRecord()
    {
        test::TestDb t;
        t.exec("DELETE FROM \"Фирма\"");
        const auto taken = takeCounter(t.db(), kContract);
        QVERIFY(!taken.ok());
        QVERIFY(taken.status().message().contains(QStringLiteral("Фирма")));
        QVERIFY(!checkCounter(t.db(), "Нет такого").ok());
    }

    // A batch written inside a transaction that is then rolled back is pending again, and the
    // number taken in it is given back.
    void rolledBackSaveKeepsTheBatch()
    {
        test::TestDb t;
        t.exec("UPDATE \"Фирма\" SET \"Договор№\" = 7");
        Dataset clients(t.db(), "Klient", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(clients.open().ok());
        QVERIFY(clients.insert().ok());
        QVERIFY(clients.setValue("№", 5).ok());
        QVERIFY(clients.setValue("Имя", "Новый").ok());
        QVERIFY(clients.post().ok());
        {
            Transaction tx(t.db(), TxMode::Immediate);
            QVERIFY(tx.status().ok());
            const auto number = takeCounter(t.db(), kContract);
            QVERIFY(number.ok());
            QCOMPARE(*number, 8);
            QVERIFY(clients.setValue(kContract, *number).ok());
            QVERIFY(clients.applyUpdates().ok());
            QVERIFY(!clients.hasPendingChanges());
            QCOMPARE(t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), 1);
            // Leaving the scope uncommitted, as a failing later step of the save does.
        }
        QVERIFY(!t.db().inTransaction());
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), 0);
        QCOMPARE(t.scalar("SELECT \"Договор№\" FROM \"Фирма\"").toInt(), 7);
        QVERIFY(clients.hasPendingChanges());
        QCOMPARE(clients.recordCount(), 1);
        QCOMPARE(clients.value("Имя").toString(), QStringLiteral("Новый"));

        // Saved again, whole.
        Transaction tx(t.db(), TxMode::Immediate);
        const auto number = takeCounter(t.db(), kContract);
        QCOMPARE(*number, 8);
        QVERIFY(clients.setValue(kContract, *number).ok());
        QVERIFY(clients.applyUpdates().ok());
        QVERIFY(tx.commit().ok());
        QCOMPARE(t.scalar("SELECT \"Договор№\" FROM \"Заказчики\" WHERE \"Имя\" = 'Новый'").toInt(), 8);
        QVERIFY(!clients.hasPendingChanges());
    }

    // A batch whose transaction was committed is done with: a later transaction rolled back
    // does not bring it back as pending (it would be written twice).
    void committedBatchStaysWritten()
    {
        test::TestDb t;
        Dataset clients(t.db(), "Klient", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(clients.open().ok());
        QVERIFY(clients.insert().ok());
        QVERIFY(clients.setValue("№", 5).ok());
        QVERIFY(clients.post().ok());
        {
            Transaction tx(t.db(), TxMode::Immediate);
            QVERIFY(clients.applyUpdates().ok());
            QVERIFY(tx.commit().ok());
        }
        {
            Transaction tx(t.db(), TxMode::Immediate);
            t.exec("INSERT INTO \"Журнал\" (\"Действие\") VALUES ('a')");
        }
        QVERIFY(!clients.hasPendingChanges());
        QCOMPARE(clients.recordCount(), 1);
        QVERIFY(clients.insert().ok());
        QVERIFY(clients.setValue("№", 6).ok());
        QVERIFY(clients.applyUpdates().ok());
        QCOMPARE(t.joined("SELECT \"№\" FROM \"Заказчики\" ORDER BY 1"), QStringLiteral("5,6"));
    }

    // A batch given back by a rolled-back transaction is still checked against the row as it
    // was read: what another desk wrote meanwhile is neither overwritten nor lost.
    void rolledBackBatchKeepsItsGuard()
    {
        test::TestDb t;
        t.exec("INSERT INTO \"Заказчики\" (\"№\", \"Имя\", \"Адрес\") VALUES (7, 'Иванов', 'ул. Пушкина, 1')");
        Database other;
        QVERIFY(other.open(t.path(), t.settings()).ok());
        Dataset clients(t.db(), "Klient", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(clients.open().ok());
        QVERIFY(clients.setValue("Имя", "Петров").ok());
        {
            Transaction tx(t.db(), TxMode::Immediate);
            QVERIFY(clients.applyUpdates().ok());
        }
        QVERIFY(clients.hasPendingChanges());

        // Another column changed elsewhere: the retry writes only what this desk changed.
        QVERIFY(other.exec("UPDATE \"Заказчики\" SET \"Адрес\" = 'ул. Баумана, 2'").ok());
        QVERIFY(clients.applyUpdates().ok());
        QCOMPARE(t.scalar("SELECT \"Имя\" || ' / ' || \"Адрес\" FROM \"Заказчики\"").toString(),
                 QStringLiteral("Петров / ул. Баумана, 2"));

        // The same column changed elsewhere: a conflict, and the other desk's value stays.
        QVERIFY(clients.refresh().ok());
        QVERIFY(clients.setValue("Имя", "Смирнов").ok());
        {
            Transaction tx(t.db(), TxMode::Immediate);
            QVERIFY(clients.applyUpdates().ok());
        }
        QVERIFY(other.exec("UPDATE \"Заказчики\" SET \"Имя\" = 'Сидоров'").ok());
        QVERIFY(Dataset::isConflict(clients.applyUpdates()));
        QCOMPARE(t.scalar("SELECT \"Имя\" FROM \"Заказчики\"").toString(), QStringLiteral("Сидоров"));
    }

    // An inner failure dooms the outer transaction: its commit writes nothing.
    void innerRollbackDoomsTheOuter()
    {
        test::TestDb t;
        QVERIFY(t.db().begin().ok());
        t.exec("INSERT INTO \"Журнал\" (\"Действие\") VALUES ('a')");
        QVERIFY(t.db().begin().ok());
        t.db().rollback();
        QVERIFY(t.db().inTransaction());
        QVERIFY(!t.db().commit().ok());
        QVERIFY(!t.db().inTransaction());
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Журнал\"").toInt(), 0);
    }
};

MIRAV_TEST_GUILESS_MAIN(TstCounter)
#include "tst_counter.moc"
