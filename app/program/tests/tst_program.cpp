// The assembled program as it starts: what it reads from a filled database.

#include "programfixture.h"

using namespace mirav;

namespace {

const QDate kToday(2024, 3, 20);

struct Fixture : test::ProgramFixture {
    explicit Fixture(int clients) : ProgramFixture({.now = QDateTime(kToday, QTime(10, 0)), .demoClients = clients, .demoSeed = 3})
    {
        firm({{"Резервирование", 0}, {"ЕжемесячнаяОплата", 1}, {"БазаТИП", 0}});
    }
};

} // namespace

class TstProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpReadsOnlyTheShownClientsRows()
    {
        Fixture f(80);
        TBaza &baza = f.open();
        DataModule &d = baza.data();
        QVERIFY(!d.KKM.isEmpty());

        // Rows of one client, device or document: every dataset over these tables read only a
        // small part of them, never the whole table before its filter was set.
        for (const QString table : {"Оплата", "Платёжка", "Счёт", "ДанныеСчётов", "СчётАкт"}) {
            const int all = f.count(table == u"СчётАкт" ? QStringLiteral("ДанныеСчётов") : table);
            QVERIFY2(all >= 80, qPrintable(table));
            for (Dataset *ds : d.all())
                if (ds->rowSource() == table)
                    QVERIFY2(ds->rowsRead() < all / 4, qPrintable(QStringLiteral("%1 read %2 of %3 rows").arg(ds->name()).arg(ds->rowsRead()).arg(all)));
        }
        // What the first window does not show is not read at all.
        for (Dataset *ds : {&d.KKM1, &d.KKMcount, &d.KlienFind, &d.KKMfind, &d.ZurnalLOG, &d.MonitorZ, &d.Plans, &d.EditMehanik})
            QVERIFY2(ds->rowsRead() == 0, qPrintable(ds->name()));
    }

    // The window is made up and activated over the register of the firm's setting; its views
    // are read once: the ids of its clients, and the values of the rows around the one shown.
    void startUpReadsTheRegisterOnce_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<bool>("notices");
        QTest::addColumn<QString>("view");
        QTest::newRow("cash registers") << 0 << false << "Klient";
        QTest::newRow("scales") << 1 << false << "Klient2";
        QTest::newRow("banknote counters") << 2 << false << "Klient1";
        QTest::newRow("overdue scales over cash registers") << 0 << true << "Klient2";
    }
    void startUpReadsTheRegisterOnce()
    {
        QFETCH(int, base);
        QFETCH(bool, notices);
        QFETCH(QString, view);
        Fixture f(600);
        f.t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"БазаТИП\" = ?, \"СообщениеПоверки\" = ?"), {base, notices});
        TBaza &baza = f.open();
        DataModule &d = baza.data();
        QCOMPARE(d.Klient.rowSource(), view);
        QCOMPARE(baza.registerCaption(), view == u"Klient2" ? QStringLiteral("Весы") : view == u"Klient1" ? QStringLiteral("Счётчики") : QStringLiteral("ККМ"));
        const int clients = f.count(view);
        QVERIFY(clients > Dataset::kRowsPerRead);
        QCOMPARE(d.Klient.rowsRead(), qint64(clients + Dataset::kRowsPerRead));
    }
};

QTEST_MAIN(TstProgram)
#include "tst_program.moc"
