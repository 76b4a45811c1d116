#include "datamodule.h"
#include "dataset.h"
#include "money.h"
#include "testdb.h"

#include <QFileInfo>
#include <QTest>

using namespace mirav;

namespace {
QString ids(Dataset &ds, const QString &field)
{
    QStringList out;
    for (int i = 0; i < ds.recordCount(); ++i) out << ds.valueAt(i, ds.fieldIndex(field)).toString();
    return out.join(u',');
}

// Client c with devices given as (kind, archived) pairs, straight into the base tables.
void addClient(test::TestDb &t, int number, const QString &name, QList<QPair<int, bool>> devices)
{
    t.exec(QStringLiteral("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (?, ?)"), {number, name});
    for (const auto &d : devices)
        t.exec(QStringLiteral("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\", \"Архив\", \"Модель\") VALUES (?, ?, ?, ?)"),
               {number, d.first, d.second ? 1 : 0, QStringLiteral("Касби-02Ф №%1").arg(number)});
}
} // namespace

class TstDataset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pendingBatchMergesWithFilter()
    {
        test::TestDb t;
        Dataset pay(t.db(), "Plata", "Платёжка", Dataset::Writes::Batch);
        QVERIFY(pay.open().ok());
        for (int i = 1; i <= 3; ++i)
            t.exec(QStringLiteral("INSERT INTO \"Платёжка\" (\"№Заказчика\", \"Номер\") VALUES (?, ?)"), {i % 2 ? 7 : 8, i});
        QVERIFY(pay.setFilter(QStringLiteral("№Заказчика = 7")).ok());
        QCOMPARE(ids(pay, "Номер"), QStringLiteral("1,3"));

        // A pending insert that passes the filter shows at the end, as the newest row.
        QVERIFY(pay.insert().ok());
        QVERIFY(pay.setValue("№Заказчика", 7).ok());
        QVERIFY(pay.setValue("Номер", 4).ok());
        QVERIFY(pay.post().ok());
        QCOMPARE(pay.recNo(), 3);
        QCOMPARE(pay.recordCount(), 3);
        QVERIFY(pay.hasPendingChanges());
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Платёжка\"").toInt(), 3);

        // Another client's filter hides it; coming back shows it again.
        QVERIFY(pay.setFilter(QStringLiteral("№Заказчика = 8")).ok());
        QCOMPARE(ids(pay, "Номер"), QStringLiteral("2"));
        // An edit that makes a row leave the filter hides it; a deleted row is hidden.
        QVERIFY(pay.setValue("№Заказчика", 7).ok());
        QVERIFY(pay.post().ok());
        QVERIFY(pay.setFilter(QStringLiteral("№Заказчика = 8")).ok());
        QCOMPARE(pay.recordCount(), 0);
        QVERIFY(pay.setFilter(QStringLiteral("[№Заказчика] = '7'")).ok());
        QCOMPARE(ids(pay, "Номер"), QStringLiteral("1,2,3,4"));
        pay.first();
        QVERIFY(pay.remove().ok());
        QCOMPARE(ids(pay, "Номер"), QStringLiteral("2,3,4"));
        QCOMPARE(pay.recNo(), 1);
        pay.last();
        QCOMPARE(pay.recNo(), 3);
        QVERIFY(pay.eof());

        QVERIFY(pay.applyUpdates().ok());
        QVERIFY(!pay.hasPendingChanges());
        QCOMPARE(t.joined("SELECT \"Номер\" || ':' || \"№Заказчика\" FROM \"Платёжка\" ORDER BY \"_rid\""),
                 QStringLiteral("2:7,3:7,4:7"));
        QVERIFY(pay.refresh().ok());
        QCOMPARE(ids(pay, "Номер"), QStringLiteral("2,3,4"));
    }

    void batchIsAtomic()
    {
        test::TestDb t;
        Dataset months(t.db(), "OplataSelect", "Оплата", Dataset::Writes::Batch);
        QVERIFY(months.open().ok());
        QVERIFY(months.setFilter("[Код] = 5").ok());
        for (const char *label : {"Май-24", "Май-24"}) {
            QVERIFY(months.insert().ok());
            QVERIFY(months.setValue("Код", 5).ok());
            QVERIFY(months.setValue("Месяц", QString::fromUtf8(label)).ok());
            QVERIFY(months.post().ok());
        }
        // At most one row per device and month: the second insert fails, nothing is written.
        const Status st = months.applyUpdates();
        QVERIFY(!st.ok());
        QVERIFY(!st.message().isEmpty());
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Оплата\"").toInt(), 0);
        QVERIFY(months.hasPendingChanges());
        QCOMPARE(months.recordCount(), 2);
        // Mended, the batch goes through whole.
        months.last();
        QVERIFY(months.setValue("Месяц", "Июнь-24").ok());
        QVERIFY(months.applyUpdates().ok());
        QCOMPARE(t.joined("SELECT \"Месяц\" FROM \"Оплата\" ORDER BY \"_rid\""),
                 QStringLiteral("Май-24,Июнь-24"));
    }

    void immediateWritesAtOnce()
    {
        test::TestDb t;
        Dataset cell(t.db(), "oplata0", "Оплата", Dataset::Writes::Immediate);
        QVERIFY(cell.open().ok());
        QVERIFY(cell.setFilter("[Месяц] = 'Апрель-03' And [Код] = '9'").ok());
        QCOMPARE(cell.recordCount(), 0);
        QVERIFY(cell.insert().ok());
        QVERIFY(cell.setValue("Код", 9).ok());
        QVERIFY(cell.setValue("Месяц", "Апрель-03").ok());
        QVERIFY(cell.setValue("ДатаМ", QDate(2003, 4, 1)).ok());
        QVERIFY(cell.post().ok());
        QCOMPARE(t.scalar("SELECT \"ДатаМ\" FROM \"Оплата\" WHERE \"Код\" = 9").toString(), QStringLiteral("2003-04-01"));
        QVERIFY(cell.setValue("Оплата", "150,5").ok());
        QVERIFY(cell.post().ok());
        QCOMPARE(t.scalar("SELECT \"Оплата\" FROM \"Оплата\"").toLongLong(), qint64(1505000));
        QVERIFY(!cell.hasPendingChanges());
        QVERIFY(cell.remove().ok());
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Оплата\"").toInt(), 0);
    }

    void writesThroughViewsReachBaseTables()
    {
        test::TestDb t;
        DataModule dm(t.db());
        QVERIFY(dm.openAll().ok());
        // Devices are read narrowed to their client, as the refresh and a new client do.
        QVERIFY(dm.KKM.setFilter("№Заказчика = 150391").ok());
        // A new client and its first device, written as the register save does.
        QVERIFY(dm.Klient.insert().ok());
        QVERIFY(dm.Klient.setValue("№", 150391).ok());
        QVERIFY(dm.Klient.setValue("Имя", "ООО «Ромашка»").ok());
        QVERIFY(dm.Klient.post().ok());
        QVERIFY(dm.KKM.insert().ok());
        QVERIFY(dm.KKM.setValue("№Заказчика", 150391).ok());
        QVERIFY(dm.KKM.setValue("Тип", 0).ok());
        QVERIFY(dm.KKM.post().ok());
        QVERIFY(dm.KKM.value("№").isNull());
        QVERIFY(dm.Klient.applyUpdates().ok());
        QVERIFY(dm.KKM.applyUpdates().ok());
        QVERIFY(dm.KKM.value("№").toInt() > 0);   // given by the database
        QCOMPARE(dm.KKM.value("№").toInt(), t.scalar("SELECT \"№\" FROM \"Аппараты\"").toInt());
        QVERIFY(dm.Klient.refresh().ok());
        QCOMPARE(dm.Klient.recordCount(), 1);

        // An edit through the joined view goes to the client's row, another to the device's.
        QVERIFY(dm.KKM1.refresh().ok());
        QCOMPARE(dm.KKM1.recordCount(), 1);
        QVERIFY(dm.KKM1.setValue("Имя", "ООО «Лютик»").ok());
        QVERIFY(dm.KKM1.setValue("Модель", "АМС-100Ф №1").ok());
        QVERIFY(dm.KKM1.applyUpdates().ok());
        QCOMPARE(t.scalar("SELECT \"Имя\" FROM \"Заказчики\"").toString(), QStringLiteral("ООО «Лютик»"));
        QCOMPARE(t.scalar("SELECT \"Модель\" FROM \"Аппараты\"").toString(), QStringLiteral("АМС-100Ф №1"));

        // Reopening over the archive view: the device is not archived.
        QVERIFY(dm.openRegister(BaseType::KKM, true).ok());
        QCOMPARE(dm.Klient.recordCount(), 0);
        QCOMPARE(dm.KKM.recordCount(), 0);
        QVERIFY(dm.openRegister(BaseType::KKM, false).ok());
        QCOMPARE(dm.KKM.recordCount(), 1);
    }

    void computedColumnsAreExactAndReadOnly()
    {
        test::TestDb t;
        addClient(t, 7, "Иванов", {{0, false}});
        t.exec("INSERT INTO \"Счёт\" (\"Код\", \"Номер\", \"№Заказчика\", \"Тип\", \"нНДС\") VALUES (1, 1, 7, 0, 18)");
        const QList<QPair<int, QString>> lines = {{3, "33,33"}, {1, "150"}, {7, "0,01"}, {2, "99,99"}};
        Money expected;
        for (const auto &l : lines) {
            t.exec("INSERT INTO \"ДанныеСчётов\" (\"Код\", \"Услуги\", \"Количество\", \"Цена\") VALUES (1, 'x', ?, ?)",
                   {l.first, Money::parse(l.second)->ticks()});
            expected += *Money::parse(l.second) * l.first;
        }
        Dataset rep(t.db(), "ReportSchet", "СчётАкт", Dataset::Writes::Batch);
        QVERIFY(rep.open().ok());
        QVERIFY(rep.setFilter("[№] = 7 and [Код] = 1").ok());
        QCOMPARE(rep.recordCount(), 4);
        Money total;
        for (rep.first(); !rep.eof(); rep.next()) {
            total += rep.value("Итог").value<Money>();
            const Money with = *Money::parse(rep.value("СуммаСНалогом").toString());
            const Money tax = *Money::parse(rep.value("СуммаНалога").toString());
            const Money without = *Money::parse(rep.value("СуммаБезНалога").toString());
            QCOMPARE((tax + without).ticks(), with.ticks());
        }
        QCOMPARE(total.ticks(), expected.ticks());
        rep.first();
        QCOMPARE(rep.value("Стоимость").toString(), QStringLiteral("33,33"));
        QCOMPARE(rep.value("СуммаСНалогом").toString(), QStringLiteral("99,99"));
        QCOMPARE(rep.value("СуммаНалога").toString(), QStringLiteral("15,25"));   // 99,99 × 18 / 118
        const Status st = rep.setValue("Итог", 5);
        QCOMPARE(st.message(), QStringLiteral("Поле «Итог» вычисляется и не может быть изменено."));

        // The plan shows the contract's columns but is not where they are changed.
        Dataset plan(t.db(), "Plans", "План", Dataset::Writes::Immediate);
        QVERIFY(plan.open().ok());
        QCOMPARE(plan.recordCount(), 1);
        for (const char *field : {"Договор№", "ДоговорДата", "Тариф"})
            QCOMPARE(plan.setValue(QString::fromUtf8(field), QVariant()).message(),
                     QStringLiteral("Поле «%1» здесь изменить нельзя.").arg(QString::fromUtf8(field)));
        QVERIFY(plan.setValue("Механик", 3).ok());
    }

    void registerViewMembership()
    {
        test::TestDb t;
        addClient(t, 1, "all archived", {{0, true}});
        addClient(t, 2, "mixed", {{0, true}, {0, false}});
        addClient(t, 3, "two kinds", {{0, false}, {2, false}});
        addClient(t, 4, "counter", {{1, false}});
        DataModule dm(t.db());
        QVERIFY(dm.openAll().ok());
        auto clients = [&](BaseType base, bool archive) {
            dm.openRegister(base, archive);
            return ids(dm.Klient, "№");
        };
        QCOMPARE(clients(BaseType::KKM, false), QStringLiteral("2,3"));
        QCOMPARE(clients(BaseType::KKM, true), QStringLiteral("1,2"));
        QCOMPARE(clients(BaseType::Vesy, false), QStringLiteral("3"));         // scales are Тип 2
        QCOMPARE(clients(BaseType::Schetchiki, false), QStringLiteral("4"));   // counters are Тип 1
        // Under each view of client 2 only the devices of that state.
        dm.openRegister(BaseType::KKM, true);
        QVERIFY(dm.KKM.setFilter("№Заказчика = 2").ok());
        QCOMPARE(dm.KKM.recordCount(), 1);
        QCOMPARE(dm.KKM.value("Архив").toBool(), true);
        dm.openRegister(BaseType::Vesy, false);
        QVERIFY(dm.KKM.setFilter("№Заказчика = 3").ok());
        QCOMPARE(dm.KKM.recordCount(), 1);
        QCOMPARE(dm.KKM.value("Тип").toInt(), 2);
        // Moving the archived device of client 1 back makes it a working client again.
        t.exec("UPDATE \"Аппараты\" SET \"Архив\" = 0 WHERE \"№Заказчика\" = 1");
        QCOMPARE(clients(BaseType::KKM, false), QStringLiteral("1,2,3"));
        QCOMPARE(clients(BaseType::KKM, true), QStringLiteral("2"));
    }

    void rowsReadOnDemand()
    {
        test::TestDb t;
        const int n = 200;
        for (int i = 1; i <= n; ++i) addClient(t, i, QStringLiteral("Клиент %1").arg(i, 3, 10, QChar(u'0')), {{0, false}});
        Dataset klient(t.db(), "Klient", "Klient", Dataset::Writes::Batch);
        klient.setReadOnDemand(true);
        QVERIFY(klient.open().ok());
        Dataset whole(t.db(), "whole", "Klient", Dataset::Writes::Batch);
        QVERIFY(whole.open().ok());
        const int name = klient.fieldIndex("Имя");

        // Opening reads ids; a row shown reads the rows around it, once.
        QCOMPARE(klient.recordCount(), n);
        QCOMPARE(klient.rowsRead(), n);
        QCOMPARE(klient.value("Имя").toString(), QStringLiteral("Клиент 001"));
        for (int i = 0; i < 10; ++i) klient.next();
        QCOMPARE(klient.value("№").toInt(), 11);
        QCOMPARE(klient.rowsRead(), n + Dataset::kRowsPerRead);
        QVERIFY(klient.setRecNo(150));
        QCOMPARE(klient.value("Имя").toString(), QStringLiteral("Клиент 150"));
        QCOMPARE(klient.rowsRead(), n + 2 * Dataset::kRowsPerRead);

        // A number is found among rows not read yet, and after one edited meanwhile.
        QVERIFY(klient.locate("№", 120));
        QCOMPARE(klient.recNo(), 120);
        QCOMPARE(klient.value("Имя").toString(), QStringLiteral("Клиент 120"));
        QVERIFY(!klient.locate("№", 999));
        QCOMPARE(klient.recNo(), 120);
        QVERIFY(klient.locate("№", 3));
        QVERIFY(klient.setValue("№", 900).ok());
        QVERIFY(klient.post().ok());
        QVERIFY(!klient.locate("№", 3));
        QVERIFY(klient.locate("№", 900));
        QCOMPARE(klient.recNo(), 3);
        // A new row, not written yet, is found too; a name is found as the program compares.
        QVERIFY(klient.insert().ok());
        QVERIFY(klient.setValue("№", 901).ok());
        QVERIFY(klient.setValue("Имя", QStringLiteral("Новый")).ok());
        QVERIFY(klient.post().ok());
        klient.first();
        QVERIFY(klient.locate("№", 901));
        QCOMPARE(klient.recNo(), n + 1);
        QVERIFY(klient.locate("Имя", QStringLiteral("Клиент 077")));
        QCOMPARE(klient.recNo(), 77);

        // One column of every row, as a dataset that reads them whole shows it with the same batch.
        auto names = [&](Dataset &ds) {
            QStringList out;
            for (const QVariant &v : ds.columnValues(name)) out << v.toString();
            return out;
        };
        Dataset again(t.db(), "again", "Klient", Dataset::Writes::Batch);
        again.setReadOnDemand(true);
        QVERIFY(again.open().ok());
        QVERIFY(again.setRecNo(100));
        QVERIFY(again.setValue("Имя", QStringLiteral("Изменён")).ok());
        QStringList expected;
        for (int i = 0; i < whole.recordCount(); ++i) expected << whole.valueAt(i, name).toString();
        expected[99] = QStringLiteral("Изменён");
        QCOMPARE(names(again), expected);
        QVERIFY(again.post().ok());
        QCOMPARE(names(again), expected);

        // Written, the batch is read back as any reader sees it: the renumbered client and the
        // new one have no device of the register now.
        QVERIFY(klient.applyUpdates().ok());
        QVERIFY(klient.refresh().ok());
        QVERIFY(whole.refresh().ok());
        QCOMPARE(klient.recordCount(), n - 1);
        QCOMPARE(names(klient), names(whole));
        QVERIFY(!klient.locate("№", 901));

        // A filter reads the ids it passes. Before the rows are read, another desk deletes one
        // (it shows empty instead of another's values) and archives the only device of another
        // (it is shown as stored, as if read before).
        QVERIFY(klient.setFilter("[№] > 189").ok());
        QCOMPARE(klient.recordCount(), 11);
        t.exec("DELETE FROM \"Заказчики\" WHERE \"№\" = 195");
        t.exec("UPDATE \"Аппараты\" SET \"Архив\" = 1 WHERE \"№Заказчика\" = 197");
        QVERIFY(klient.setRecNo(6));
        QVERIFY(klient.value("№").isNull());
        QVERIFY(klient.setRecNo(7));
        QCOMPARE(klient.value("№").toInt(), 196);
        QVERIFY(klient.setRecNo(8));
        QCOMPARE(klient.value("Имя").toString(), QStringLiteral("Клиент 197"));
    }

    // Datasets narrowed from one read show what each would read itself, without reading.
    void narrowedFromOneRead()
    {
        test::TestDb t;
        for (int device : {1, 2})
            for (int m = 1; m <= 4; ++m)
                t.exec("INSERT INTO \"Оплата\" (\"Код\", \"Месяц\", \"ДатаМ\", \"Оплата\") VALUES (?, ?, ?, ?)",
                       {device, QStringLiteral("М%1").arg(m), QDate(2026, m, 1), m == 2 ? QVariant() : QVariant(100 * m)});
        Dataset cell(t.db(), "cell", "Оплата", Dataset::Writes::Immediate);
        Dataset alone(t.db(), "alone", "Оплата", Dataset::Writes::Immediate);
        QVERIFY(cell.open().ok() && alone.open().ok());
        const auto read = cell.readWhere("[Код] = '1'");
        QVERIFY(read.ok());
        QCOMPARE(read->size(), 4);
        const qint64 before = cell.rowsRead();
        for (const char *f : {"[Месяц] = 'М3' And [Код] = '1'", "[Код] = '1'", "[ДатаМ] > #01.02.2026# and [Код] = '1'",
                              "[Оплата] = null and [Код] = '1'", "[Месяц] = 'М9' And [Код] = '1'"}) {
            QVERIFY(cell.setFilterFrom(QString::fromUtf8(f), *read).ok());
            QVERIFY(alone.setFilter(QString::fromUtf8(f)).ok());
            QCOMPARE(ids(cell, "Месяц") + u'/' + ids(cell, "Оплата"), ids(alone, "Месяц") + u'/' + ids(alone, "Оплата"));
            QCOMPARE(cell.recNo(), alone.recNo());
        }
        QCOMPARE(cell.rowsRead(), before);
        // Writes go on as from rows read by the dataset itself.
        QVERIFY(cell.setFilterFrom("[Месяц] = 'М2' And [Код] = '1'", *read).ok());
        QVERIFY(cell.setValue("Оплата", 250).ok());
        QVERIFY(cell.post().ok());
        QCOMPARE(t.scalar("SELECT \"Оплата\" FROM \"Оплата\" WHERE \"Код\" = 1 AND \"Месяц\" = 'М2'").toLongLong(),
                 qint64(250 * 10000));

        // A batch with a row not written yet reads for itself, the new row merged.
        Dataset batch(t.db(), "batch", "Оплата", Dataset::Writes::Batch);
        QVERIFY(batch.open().ok());
        QVERIFY(batch.insert().ok());
        QVERIFY(batch.setValue("Код", 1).ok());
        QVERIFY(batch.setValue("Месяц", QStringLiteral("М5")).ok());
        QVERIFY(batch.post().ok());
        QVERIFY(batch.setFilterFrom("[Код] = '1'", *read).ok());
        QCOMPARE(ids(batch, "Месяц"), QStringLiteral("М1,М2,М3,М4,М5"));
    }

    void hostileTextsRoundTrip()
    {
        test::TestDb t;
        const QStringList texts = {"' OR 1=1 --", "\"; DROP TABLE \"Заказчики\"; --", "O'Brien \"Ромашка\"",
                                   QString(10000, QChar(u'Ж')), "", "[Имя] = 'x'", QStringLiteral("a\nb\tc")};
        Dataset k(t.db(), "Klient", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(k.open().ok());
        for (int i = 0; i < texts.size(); ++i) {
            QVERIFY(k.insert().ok());
            QVERIFY(k.setValue("№", i + 1).ok());
            QVERIFY(k.setValue("Свидетельство", texts[i]).ok());
            QVERIFY(k.post().ok());
        }
        QVERIFY(k.applyUpdates().ok());
        Dataset again(t.db(), "again", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(again.open().ok());
        QCOMPARE(again.recordCount(), texts.size());
        for (int i = 0; i < texts.size(); ++i) QCOMPARE(again.valueAt(i, again.fieldIndex("Свидетельство")).toString(), texts[i]);
        for (int i = 0; i < texts.size(); ++i) {
            QString quoted = texts[i];
            quoted.replace(u'\'', QStringLiteral("''"));
            QVERIFY(again.setFilter(QStringLiteral("[Свидетельство] = '%1'").arg(quoted)).ok());
            QVERIFY2(again.recordCount() == 1, qPrintable(QString::number(i)));
            QCOMPARE(again.value("№").toInt(), i + 1);
        }
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), texts.size());
    }

    // A damaged page ends reading with an error that names the file, never with the rows before
    // it passed off as all of them.
    void damagedPageIsReportedNotCut()
    {
        if (test::onServer()) QSKIP("pages of a database file: the server keeps its own files");
        test::TestDb t;
        t.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1175) "
               "INSERT INTO \"Заказчики\" (\"№\", \"Имя\") SELECT i, printf('Заказчик %05d %.200c', i, 'x') FROM n");
        t.db().close();
        test::damagePage(t.path(), "Заказчики");
        Database db;
        QVERIFY(db.open(t.path()).ok());
        Dataset clients(db, "Klient", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(clients.open().ok());
        const Status st = clients.refresh();
        QVERIFY(!st.ok());
        QVERIFY2(st.message().contains(QStringLiteral("повреждена")), qPrintable(st.message()));
        QVERIFY(st.message().contains(QFileInfo(t.path()).absoluteFilePath()));
        QCOMPARE(clients.recordCount(), 0);
        QCOMPARE(db.damage().message(), st.message());
        // The engine's own check finds it too; a sound file passes.
        QVERIFY(!db.integrityCheck().ok());
        test::TestDb sound;
        QVERIFY(sound.db().integrityCheck().ok());
    }

    // Two desks on one client: the second write of a column the first changed is refused whole
    // and stays pending; a column nobody else changed goes through.
    void lostUpdatesAreRefused()
    {
        test::TestDb t;
        addClient(t, 7, "Иванов", {});
        Database other;
        QVERIFY(other.open(t.path(), t.settings()).ok());
        Dataset a(t.db(), "Klient", "Заказчики", Dataset::Writes::Batch);
        Dataset b(other, "Klient", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(a.open().ok());
        QVERIFY(b.open().ok());
        QCOMPARE(a.recordCount() + b.recordCount(), 2);

        QVERIFY(a.setValue("Имя", "Петров").ok());
        QVERIFY(a.applyUpdates().ok());
        QVERIFY(b.setValue("Имя", "Сидоров").ok());
        Status st = b.applyUpdates();
        QVERIFY(Dataset::isConflict(st));
        QCOMPARE(st.message(), QStringLiteral("Запись изменена другим пользователем. Обновите данные и повторите ввод."));
        QVERIFY(b.hasPendingChanges());
        QCOMPARE(b.value("Имя").toString(), QStringLiteral("Сидоров"));
        QCOMPARE(t.scalar("SELECT \"Имя\" FROM \"Заказчики\"").toString(), QStringLiteral("Петров"));

        // Read again, the other desk's work shows and can be built on.
        b.cancelUpdates();
        QVERIFY(b.refresh().ok());
        QCOMPARE(b.value("Имя").toString(), QStringLiteral("Петров"));
        QVERIFY(b.setValue("Адрес", "ул. Баумана, 1").ok());
        QVERIFY(b.applyUpdates().ok());

        // Desk a still holds the old address: its change of another column goes through...
        QVERIFY(a.setValue("Контакты", "292-41-17").ok());
        QVERIFY(a.applyUpdates().ok());
        QCOMPARE(t.scalar("SELECT \"Адрес\" || ' / ' || \"Контакты\" FROM \"Заказчики\"").toString(),
                 QStringLiteral("ул. Баумана, 1 / 292-41-17"));
        // ...but deleting the row it read is refused, and the new row of the same batch is not
        // written either.
        QVERIFY(a.insert().ok());
        QVERIFY(a.setValue("№", 8).ok());
        QVERIFY(a.post().ok());
        a.first();
        QVERIFY(a.remove().ok());
        QVERIFY(Dataset::isConflict(a.applyUpdates()));
        QCOMPARE(t.joined("SELECT \"№\" FROM \"Заказчики\" ORDER BY 1"), QStringLiteral("7"));
        QVERIFY(a.hasPendingChanges());

        // A row deleted by the other desk: an immediate write is refused and stays in the editor.
        Dataset cell(t.db(), "oplata0", "Оплата", Dataset::Writes::Immediate);
        t.exec("INSERT INTO \"Оплата\" (\"Код\", \"Месяц\") VALUES (5, 'Май-24')");
        QVERIFY(cell.open().ok());
        QCOMPARE(cell.recordCount(), 1);
        other.exec("DELETE FROM \"Оплата\"");
        QVERIFY(cell.setValue("Оплата", "150").ok());
        QVERIFY(Dataset::isConflict(cell.post()));
        QVERIFY(cell.isEditing());
    }

    // The same value kept in another form (a date with a time, as another tool writes it) is no
    // change made by somebody else.
    void sameValueStoredOtherwiseIsNoConflict()
    {
        test::TestDb t;
        t.exec("INSERT INTO \"Оплата\" (\"Код\", \"Месяц\", \"ДатаМ\", \"Механик\") VALUES (5, 'Май-24', '2024-05-01 00:00:00', '3')");
        Dataset months(t.db(), "OplataSelect", "Оплата", Dataset::Writes::Batch);
        QVERIFY(months.open().ok());
        QCOMPARE(months.value("ДатаМ").toDate(), QDate(2024, 5, 1));
        QVERIFY(months.setValue("ДатаМ", QDate(2024, 6, 1)).ok());
        QVERIFY(months.setValue("Механик", 4).ok());
        QVERIFY2(months.applyUpdates().ok(), "no conflict");
        QCOMPARE(t.scalar("SELECT \"ДатаМ\" || ' ' || \"Механик\" FROM \"Оплата\"").toString(), QStringLiteral("2024-06-01 4"));
        QVERIFY(months.remove().ok());
        QVERIFY(months.applyUpdates().ok());
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Оплата\"").toInt(), 0);
    }

    // A text(n) field takes at most n characters, also when the value comes another way than an
    // editor; a long value stored earlier does not stop edits of other fields.
    void textWidthsAreEnforced()
    {
        test::TestDb t;
        Dataset k(t.db(), "Klient", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(k.open().ok());
        QVERIFY(k.insert().ok());
        QVERIFY(k.setValue("№", 1).ok());
        QVERIFY(k.setValue("Адрес", QString(51, u'а')).ok());
        const Status st = k.post();
        QVERIFY(!st.ok());
        QVERIFY2(st.message().contains(QStringLiteral("«Адрес»")) && st.message().contains("50"), qPrintable(st.message()));
        QVERIFY(k.isEditing());
        QVERIFY(k.setValue("Адрес", QString(50, u'а')).ok());
        QVERIFY(k.setValue("Свидетельство", QString(100000, u'с')).ok());   // no width
        QVERIFY(k.post().ok());
        QVERIFY(k.applyUpdates().ok());

        t.exec("UPDATE \"Заказчики\" SET \"Бик\" = ?", {QString(40, u'1')});   // text(12), written by another tool
        QVERIFY(k.refresh().ok());
        QVERIFY(k.setValue("Имя", "Иванов").ok());
        QVERIFY(k.post().ok());
        QVERIFY(k.setValue("Бик", QString(13, u'2')).ok());
        QVERIFY(!k.post().ok());
    }

    // An unsaved new row, or an edited stored one, deleted before the save is never written.
    void deletedRowsOfABatchStayDeleted()
    {
        test::TestDb t;
        t.exec("INSERT INTO \"Платёжка\" (\"№Заказчика\", \"Номер\") VALUES (7, 1)");
        Dataset pay(t.db(), "Plata", "Платёжка", Dataset::Writes::Batch);
        QVERIFY(pay.open().ok());
        QVERIFY(pay.insert().ok());
        QVERIFY(pay.setValue("№Заказчика", 7).ok());
        QVERIFY(pay.setValue("Номер", 2).ok());
        QVERIFY(pay.post().ok());
        QVERIFY(pay.remove().ok());
        pay.first();
        QVERIFY(pay.setValue("Номер", 3).ok());
        QVERIFY(pay.post().ok());
        QVERIFY(pay.remove().ok());
        QVERIFY(pay.applyUpdates().ok());
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Платёжка\"").toInt(), 0);
        QVERIFY(pay.refresh().ok());
        QCOMPARE(pay.recordCount(), 0);
        QVERIFY(!pay.hasPendingChanges());
    }

    void rangesAndTypesAreChecked()
    {
        test::TestDb t;
        Dataset d(t.db(), "KKM", "KKM", Dataset::Writes::Batch);
        QVERIFY(d.open().ok());
        QVERIFY(d.insert().ok());
        QVERIFY(!d.setValue("Механик", 70000).ok());   // small integer
        QVERIFY(!d.setValue("ДатаТО", "31.02.2024").ok());
        QVERIFY(!d.setValue("Нет такого", 1).ok());
        QVERIFY(d.setValue("ДатаТО", "29.02.2024").ok());
        QCOMPARE(d.value("ДатаТО").toDate(), QDate(2024, 2, 29));
        QVERIFY(d.setValue("ДатаТО", "").ok());
        QVERIFY(d.value("ДатаТО").isNull());
        d.cancel();
        QCOMPARE(d.recordCount(), 0);
    }
};

MIRAV_TEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
