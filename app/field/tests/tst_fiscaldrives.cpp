// Fiscal drives on both engines: the writes of the drive dialog when they fail halfway and when
// two desks work on one device at once, and the start-up count against the list.

#include "clock.h"
#include "datamodule.h"
#include "fiscaldrives.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QTest>

using namespace mirav;
using namespace mirav::field;

namespace {

const QString kConflictStart = QStringLiteral("Запись изменена другим пользователем");

struct Desk {
    Database db;
    std::unique_ptr<DataModule> data;
    explicit Desk(test::TestDb &t)
    {
        if (Status st = db.open(t.path(), t.settings()); !st) qFatal("%s", qPrintable(st.toString()));
        data = std::make_unique<DataModule>(db);
        if (Status st = data->openAll(); !st) qFatal("%s", qPrintable(st.toString()));
    }
    // The device's drives as the dialog reads them when it opens.
    DeviceDrives open(int device)
    {
        if (!data->FN.setFilter(deviceFilter(device)) || !data->FN.refresh()) qFatal("FN");
        return devicesDrives(data->FN);
    }
};

Drive drive(const char *number, int months, QDate registered) { return {QString::fromUtf8(number), months, registered, {}}; }

struct Fixture {
    test::TestDb t;
    int device = 0;
    Fixture()
    {
        t.exec("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (100, 'Заказчик 100')");
        t.exec("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\", \"Модель\", \"Рег№\", \"ДатаИзготовления\") "
               "VALUES (100, 0, 'Касби-02Ф №1', '1234', '2023-01-01')");
        device = t.scalar("SELECT max(\"№\") FROM \"Аппараты\"").toInt();
    }
    int installedCode() { return t.scalar("SELECT \"Код\" FROM \"ФН\" WHERE \"ДатаЗамены\" IS NULL").toInt(); }
    // Every row: number, replacement date (or "-").
    QString rows()
    {
        return t.joined("SELECT \"НомерФН\" || ':' || COALESCE(CAST(\"ДатаЗамены\" AS TEXT), '-') FROM \"ФН\" ORDER BY \"Код\"");
    }
};

} // namespace

class TstFiscalDrives : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replacementWritesBothRowsOrNeither()
    {
        Fixture f;
        Desk desk(f.t);
        desk.open(f.device);
        QVERIFY(installDrive(desk.data->FN, f.device, drive("1111111111111111", 15, QDate(2024, 1, 10))));
        const int first = f.installedCode();
        const QString before = f.rows();
        QCOMPARE(before, QStringLiteral("1111111111111111:-"));

        // The new drive's row is refused after the old one got its replacement date.
        const QStringList refuse =
            f.t.db().engine() == Engine::PostgreSQL
                ? QStringList{"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'отказ'; END $$",
                              "CREATE TRIGGER refuse BEFORE INSERT ON \"ФН\" FOR EACH ROW EXECUTE FUNCTION refuse()"}
                : QStringList{"CREATE TRIGGER refuse BEFORE INSERT ON \"ФН\" BEGIN SELECT RAISE(ABORT, 'отказ'); END"};
        for (const QString &s : refuse) f.t.exec(s);
        const Status st = replaceDrive(desk.data->FN, f.device, first, drive("2222222222222222", 36, QDate(2025, 3, 1)));
        QVERIFY(!st);
        QVERIFY(!Dataset::isConflict(st));
        QCOMPARE(f.rows(), before);
        QVERIFY(!desk.data->FN.hasPendingChanges());

        // The same desk tries again once the trigger is gone: nothing of the failed try is left.
        f.t.exec(f.t.db().engine() == Engine::PostgreSQL ? "DROP TRIGGER refuse ON \"ФН\"" : "DROP TRIGGER refuse");
        QVERIFY(replaceDrive(desk.data->FN, f.device, first, drive("2222222222222222", 36, QDate(2025, 3, 1))));
        QCOMPARE(f.rows(), QStringLiteral("1111111111111111:2025-03-01,2222222222222222:-"));
        const DeviceDrives now = devicesDrives(desk.data->FN);
        QCOMPARE(now.installed->drive.number, QStringLiteral("2222222222222222"));
        QCOMPARE(now.history.size(), 1);
    }

    // Both desks opened the dialog on the same installed drive.
    void twoDesksReplacingOneDrive()
    {
        Fixture f;
        Desk a(f.t), b(f.t);
        a.open(f.device);
        QVERIFY(installDrive(a.data->FN, f.device, drive("1111111111111111", 15, QDate(2024, 1, 10))));
        const int shown = f.installedCode();
        QCOMPARE(b.open(f.device).installed->code, shown);

        QVERIFY(replaceDrive(a.data->FN, f.device, shown, drive("2222222222222222", 15, QDate(2025, 3, 1))));
        const Status st = replaceDrive(b.data->FN, f.device, shown, drive("3333333333333333", 36, QDate(2025, 3, 2)));
        QVERIFY(Dataset::isConflict(st));
        QVERIFY(st.message().startsWith(kConflictStart));
        QCOMPARE(f.rows(), QStringLiteral("1111111111111111:2025-03-01,2222222222222222:-"));
        // B's dialog now shows A's drive.
        QCOMPARE(devicesDrives(b.data->FN).installed->drive.number, QStringLiteral("2222222222222222"));
    }

    // The same, when B's write starts from what it read before A's commit (no fresh read in
    // between): the database itself refuses it.
    void twoDesksPastTheReadRefusedByTheDatabase()
    {
        Fixture f;
        Desk a(f.t), b(f.t);
        a.open(f.device);
        QVERIFY(installDrive(a.data->FN, f.device, drive("1111111111111111", 15, QDate(2024, 1, 10))));
        b.open(f.device);
        QVERIFY(replaceDrive(a.data->FN, f.device, f.installedCode(), drive("2222222222222222", 15, QDate(2025, 3, 1))));

        Dataset &fn = b.data->FN;
        QCOMPARE(fn.recordCount(), 1);
        fn.setRecNo(1);
        QVERIFY(fn.setValue(QStringLiteral("ДатаЗамены"), QDate(2025, 3, 2)));
        QVERIFY(fn.post());
        QVERIFY(fn.insert());
        QVERIFY(fn.setValue(QStringLiteral("№Аппарата"), f.device));
        QVERIFY(fn.setValue(QStringLiteral("НомерФН"), QStringLiteral("3333333333333333")));
        QVERIFY(fn.post());
        const Status st = fn.applyUpdates();
        QVERIFY(Dataset::isConflict(st));
        fn.cancelUpdates();
        QCOMPARE(f.rows(), QStringLiteral("1111111111111111:2025-03-01,2222222222222222:-"));

        // Two first drives at once: one installed drive per device, whatever the desks read.
        Fixture g;
        Desk c(g.t), d(g.t);
        c.open(g.device);
        d.open(g.device);
        QVERIFY(installDrive(c.data->FN, g.device, drive("4444444444444444", 13, QDate(2024, 1, 10))));
        Dataset &late = d.data->FN;
        QVERIFY(late.insert());
        QVERIFY(late.setValue(QStringLiteral("№Аппарата"), g.device));
        QVERIFY(late.setValue(QStringLiteral("НомерФН"), QStringLiteral("5555555555555555")));
        QVERIFY(late.post());
        QVERIFY(!late.applyUpdates());
        late.cancelUpdates();
        QCOMPARE(g.rows(), QStringLiteral("4444444444444444:-"));
        // Through the write itself the second desk is told which drive is there.
        const Status st2 = installDrive(late, g.device, drive("5555555555555555", 13, QDate(2024, 1, 11)));
        QVERIFY(st2.message().contains(QStringLiteral("уже установлен ФН №4444444444444444")));
    }

    // The start-up count reads only some registrations from the database; it must agree with
    // the list, which reads them all.
    void startupCountAgreesWithTheList()
    {
        test::TestDb t;
        t.exec("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (1, 'Заказчик')");
        const QDate today(2024, 3, 15);
        const int days = 30;
        int n = 0;
        auto add = [&](int kind, bool archived, const QVariant &registered, int months, const QVariant &replaced = {}) {
            t.exec("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\", \"Модель\", \"Архив\") VALUES (1, ?, ?, ?)",
                   {kind, QStringLiteral("Касби-02Ф №%1").arg(++n), archived ? 1 : 0});
            const int device = t.scalar("SELECT max(\"№\") FROM \"Аппараты\"").toInt();
            if (registered.isValid())
                t.exec("INSERT INTO \"ФН\" (\"№Аппарата\", \"НомерФН\", \"СрокМесяцев\", \"ДатаРегистрации\", \"ДатаЗамены\") "
                       "VALUES (?, '1', ?, ?, ?)",
                       {device, months, registered, replaced});
            return device;
        };
        // Every registration day of three years with each term: the month ends and leap days
        // the database narrowing must not lose.
        for (QDate d(2020, 11, 1); d <= QDate(2024, 2, 1); d = d.addDays(1))
            for (int m : {13, 15, 36}) add(0, false, d, m);
        add(2, false, QDate(2020, 1, 1), 13);                        // scales: no drive counted
        add(0, true, QDate(2020, 1, 1), 13);                         // archived
        add(0, false, QDate(2020, 1, 1), 13, QDate(2023, 1, 1));     // replaced only
        add(0, false, {}, 0);                                        // none

        DataModule data(t.db());
        QVERIFY(data.openAll());
        QVERIFY(data.SrokiFN.refresh());
        const DriveCounts listed = countDrives(expiringDrives(data.SrokiFN, today, days));
        const auto counted = countEndingDrives(data.FNKKM, data.SrokiMesFN, today, days);
        QVERIFY(counted);
        QVERIFY(listed.expiring > 0 && listed.expired > 0);
        QCOMPARE(counted->expiring, listed.expiring);
        QCOMPARE(counted->expired, listed.expired);
        QCOMPARE(listed.missing, 2);   // the one without a drive and the one whose drive was replaced
    }
};

MIRAV_TEST_MAIN(TstFiscalDrives)
#include "tst_fiscaldrives.moc"
