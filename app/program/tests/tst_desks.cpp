// Several desks on one database, on both engines: numbers drawn at random by two desks at once,
// a save that fails while another desk holds the database, a server connection that is lost.

#include "billing.h"
#include "linesgrid.h"
#include "programfixture.h"
#include "registerlogic.h"
#include "server.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <QToolButton>

using namespace mirav;

namespace {

// Both desks draw the same digit wherever it is free: what one draws, the other draws too.
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
const int kClient = clientNumber(kNow, 4);
constexpr int kKey = 5039074;
int sameDigit(int n) { return std::min(4, n - 1); }

// One desk: its own connection and the whole program on it.
struct Desk {
    Database db;
    std::unique_ptr<Program> program;
    TBaza &baza() { return program->baza(); }
    billing::TBilling &bill() { return program->billing(); }
    DataModule &data() { return program->baza().data(); }
    // Types the service of the new document's first line into its cell, as a person does.
    void typeService(const QString &text)
    {
        billing::TLinesGrid *g = bill().page()->GridSchet;
        g->setCurrentIndex(g->model()->index(0, billing::TLinesGrid::kName));
        g->openCurrentEditor();
        QWidget *editor = g->openEditor();
        if (auto *c = qobject_cast<QComboBox *>(editor)) c->setEditText(text);
        else static_cast<QLineEdit *>(editor)->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

struct Fixture : test::ProgramFixture {
    std::vector<std::unique_ptr<Desk>> desks;

    Fixture() : ProgramFixture({.now = kNow})
    {
        firm({{"Резервирование", 0}, {"ЕжемесячнаяОплата", 1}, {"АвтоДоговор", 1}, {"Договор№", 41}});
        client(100, {{"Имя", "Первый"}, {"Тариф", 1500000}});
        device(100, {{"Модель", "Касби-02Ф №1"}});
    }
    ~Fixture() override { desks.clear(); }
    // A desk that waits `waitSeconds` for another desk's lock (0: as the database is set up).
    Desk &desk(int waitSeconds = 0)
    {
        auto d = std::make_unique<Desk>();
        ConnectionSettings s = t.settings();
        if (waitSeconds > 0) s.waitSeconds = waitSeconds;
        if (Status st = d->db.open(t.path(), s); !st) qFatal("%s", qPrintable(st.toString()));
        auto p = Program::assemble(d->db);
        if (!p) qFatal("%s", qPrintable(p.status().toString()));
        d->program = std::move(p.value());
        d->baza().randomBelow = sameDigit;
        d->bill().randomBelow = sameDigit;
        d->baza().FormActivate();
        desks.push_back(std::move(d));
        return *desks.back();
    }
    // The number a query gives.
    int number(const char *sql) { return t.scalar(QString::fromUtf8(sql)).toInt(); }
    QString texts(const char *sql) { return t.joined(QString::fromUtf8(sql)); }
};

// Another program holding what a save needs: the file's write lock, or on the server the tables
// a new client and a billing document are written to.
struct Holder {
    Database db;
    explicit Holder(const test::TestDb &t)
    {
        if (Status st = db.open(t.path(), t.settings()); !st) qFatal("%s", qPrintable(st.toString()));
        Status st = db.begin(TxMode::Immediate);
        if (st) st = test::onServer() ? db.exec("LOCK TABLE \"Заказчики\", \"Аппараты\", \"Фирма\", \"Счёт\" IN EXCLUSIVE MODE")
                                      : db.exec("UPDATE \"Фирма\" SET \"Договор№\" = \"Договор№\"");
        if (!st) qFatal("%s", qPrintable(st.toString()));
    }
    void release() { db.rollback(); }
};

// Another desk writing client `number`, holding its transaction open for a moment: a desk that
// drew the same number before this commit writes after it.
class SlowWriter : public QThread {
public:
    SlowWriter(const test::TestDb &t, int number) : m_path(t.path()), m_settings(t.settings()), m_number(number) {}
    QSemaphore writing;
    QString error;

protected:
    void run() override
    {
        Database db;
        Status st = db.open(m_path, m_settings);
        {
            Transaction tx(db, TxMode::Immediate);
            if (st) st = tx.status();
            if (st) st = db.exec("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (?, 'Другой стол')", {m_number});
            writing.release();
            msleep(700);
            if (st) st = tx.commit();
        }
        if (!st) error = st.toString();
    }

private:
    QString m_path;
    ConnectionSettings m_settings;
    int m_number;
};

// The test database on the server taking no connections, as when its server is away, or
// taking them again; said from the server's maintenance database.
void keepOut(const test::TestDb &t, bool out)
{
    const QString name = QStringLiteral("desks-maintenance");
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        ConnectionSettings s = t.settings();
        s.databaseName = QStringLiteral("postgres");
        server::configure(db, s);
    }
    QSqlDatabase db = QSqlDatabase::database(name);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                    .arg(quoteIdentifier(t.settings().databaseName), out ? QStringLiteral("false") : QStringLiteral("true"))))
        qFatal("%s", qPrintable(q.lastError().text()));
}

// A desk in a process of its own, started by the test: `count` times a new client with its
// device saved, then a new billing document saved; every message is a failure, told on stderr.
int runDesk(const QString &where, const QString &label, int count)
{
    FixedClock clock{kNow};   // one minute for all: the draws of the two desks meet
    Clock::set(&clock);
    ScriptedAsker asker;
    Asker::set(&asker);
    ConnectionSettings s;
    if (test::onServer()) {
        s.engine = Engine::PostgreSQL;
        s.databaseName = where;
    }
    Database db;
    if (Status st = db.open(test::onServer() ? QString() : where, s); !st) qFatal("%s", qPrintable(st.toString()));
    int failures = 0;
    {
        auto p = Program::assemble(db);
        if (!p) qFatal("%s", qPrintable(p.status().toString()));
        Desk desk;
        desk.program = std::move(p.value());
        TBaza &baza = desk.baza();
        baza.FormActivate();
        for (int i = 0; i < count; ++i) {
            baza.NewKlientClick();
            baza.data().Klient.setValue(QStringLiteral("Имя"), QStringLiteral("Заказчик %1-%2").arg(label).arg(i));
            if (!baza.btSaveClick()) ++failures;
            baza.btnSchetClick();
            if (!desk.bill().NewShetClick()) {
                ++failures;
                continue;
            }
            desk.typeService(QStringLiteral("Ремонт %1-%2").arg(label).arg(i));
            if (!desk.bill().SchetSaveClick()) ++failures;
        }
    }
    for (const auto &a : asker.asked) std::fprintf(stderr, "%s\n", qPrintable(a.text));
    Asker::set(nullptr);
    Clock::set(nullptr);
    return failures > 0 || !asker.asked.isEmpty() ? 1 : 0;
}

} // namespace

class TstDesks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "Создать" whose write fails leaves nothing that a later save would write: no client, no
    // device, no contract number taken. A failed save of what was typed keeps it for the next.
    void failedNewClientLeavesNothing()
    {
        Fixture f;
        Desk &a = f.desk(1);
        {
            Holder other(f.t);
            a.baza().NewKlientClick();
            QVERIFY2(f.asker.lastText().contains(QStringLiteral("занята")), qPrintable(f.told().join(u'\n')));
            other.release();
        }
        QVERIFY(!a.data().Klient.hasPendingChanges() && !a.data().KKM.hasPendingChanges());
        QCOMPARE(a.data().Klient.value("№").toInt(), 100);
        QVERIFY(a.baza().findChild<QToolButton *>("NewKlient")->isEnabled());
        QVERIFY(a.baza().btSaveClick());
        a.baza().ToolButton4Click();
        QCOMPARE(f.number("SELECT count(*) FROM \"Заказчики\""), 1);
        QCOMPARE(f.number("SELECT count(*) FROM \"Аппараты\""), 1);
        QCOMPARE(f.number("SELECT \"Договор№\" FROM \"Фирма\""), 41);

        // Created again once the database is free; the name typed survives a refused save.
        const int told = f.asker.asked.size();
        a.baza().NewKlientClick();
        QCOMPARE(f.asker.asked.size(), told);
        QVERIFY(a.data().Klient.setValue("Имя", QStringLiteral("Новый заказчик")).ok());
        {
            Holder other(f.t);
            QVERIFY(!a.baza().btSaveClick());
            other.release();
        }
        QCOMPARE(a.data().Klient.value("Имя").toString(), QStringLiteral("Новый заказчик"));
        QVERIFY(a.baza().btSaveClick());
        QCOMPARE(f.texts("SELECT \"Имя\" || '/' || \"Договор№\" FROM \"Заказчики\" WHERE \"№\" <> 100"),
                 QStringLiteral("Новый заказчик/42"));
        QCOMPARE(f.number("SELECT count(*) FROM \"Аппараты\""), 2);
    }

    // Two desks draw one client number in the same minute: the one that writes second draws
    // again inside its own write, and stays able to create clients.
    void twoDesksDrawOneClientNumber()
    {
        Fixture f;
        Desk &b = f.desk();
        SlowWriter other(f.t, kClient);
        other.start();
        other.writing.acquire();
        b.baza().NewKlientClick();
        QVERIFY(other.wait(20000));
        QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
        QVERIFY2(f.asker.asked.isEmpty(), qPrintable(f.told().join(u'\n')));

        const int mine = b.data().Klient.value("№").toInt();
        QVERIFY(mine != kClient);
        QCOMPARE(mine / 10, kClient / 10);   // the same minute, another digit
        QCOMPARE(b.baza().findChild<QLineEdit *>("Kod")->text(), QString::number(mine));
        QCOMPARE(f.number("SELECT count(*) FROM \"Заказчики\""), 3);
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Аппараты\" WHERE \"№Заказчика\" = ?", {mine}).toInt(), 1);
        QCOMPARE(b.data().KKM.recordCount(), 1);
        QVERIFY(b.data().Klient.setValue("Имя", QStringLiteral("Мой")).ok());
        QVERIFY(b.baza().btSaveClick());
        QCOMPARE(f.t.scalar("SELECT \"Имя\" FROM \"Заказчики\" WHERE \"№\" = ?", {mine}).toString(), QStringLiteral("Мой"));

        b.baza().NewKlientClick();
        QVERIFY(b.baza().btSaveClick());
        QVERIFY2(f.asker.asked.isEmpty(), qPrintable(f.told().join(u'\n')));
        QCOMPARE(f.number("SELECT count(DISTINCT \"№\") FROM \"Заказчики\""), 4);
    }

    // A desk saving the client it creates goes on showing that client, though another desk has
    // created a newer one meanwhile.
    void savedNewClientStaysShown()
    {
        Fixture f;
        Desk &a = f.desk();
        Desk &b = f.desk();
        a.baza().NewKlientClick();
        const int mine = a.data().Klient.value("№").toInt();
        b.baza().NewKlientClick();
        QVERIFY(b.baza().btSaveClick());
        QVERIFY(a.data().Klient.setValue("Имя", QStringLiteral("Мой")).ok());
        QVERIFY(a.baza().btSaveClick());
        QCOMPARE(a.data().Klient.value("№").toInt(), mine);
        QCOMPARE(a.data().Klient.value("Имя").toString(), QStringLiteral("Мой"));
        QVERIFY(f.asker.asked.isEmpty());
    }

    // Two desks open a new billing document in one minute and get one key: the second shows only
    // its own lines meanwhile, and its save takes another key for its header and lines, and the
    // next number of the kind.
    void twoDesksDrawOneDocumentKey()
    {
        Fixture f;
        Desk &a = f.desk();
        Desk &b = f.desk();
        for (Desk *d : {&a, &b}) {
            d->baza().btnSchetClick();
            QVERIFY(d->bill().NewShetClick());
            QCOMPARE(d->bill().openDocumentKey().toInt(), kKey);
            d->bill().page()->VuborSchet->setCurrentIndex(1);
        }
        a.typeService(QStringLiteral("Ремонт А"));
        QVERIFY(a.bill().SchetSaveClick());
        // Read again, as any refresh of the page does: the other document shows in the list of
        // the client's documents, its lines do not show under this one.
        QVERIFY(b.data().Schet.refresh().ok());
        QVERIFY(b.data().Uslugi.refresh().ok());
        QCOMPARE(b.data().Schet.recordCount(), 2);
        QCOMPARE(b.data().Uslugi.recordCount(), 1);
        b.typeService(QStringLiteral("Ремонт Б"));
        QVERIFY2(b.bill().SchetSaveClick(), qPrintable(f.told().join(u'\n')));
        QVERIFY(f.asker.asked.isEmpty());
        QCOMPARE(f.texts("SELECT \"Код\" || '/' || \"Номер\" || '/' || \"Услуги\" FROM \"Счёт\" JOIN \"ДанныеСчётов\" "
                         "USING (\"Код\") ORDER BY \"Номер\""),
                 QStringLiteral("5039074/1/Ремонт А,5039075/2/Ремонт Б"));
        QCOMPARE(b.data().Schet.value("Код").toInt(), 5039075);
        QCOMPARE(b.data().Uslugi.recordCount(), 1);
        QCOMPARE(b.data().Uslugi.value("Услуги").toString(), QStringLiteral("Ремонт Б"));

        // The desk goes on as before.
        QVERIFY(b.bill().NewShetClick());
        b.typeService(QStringLiteral("Ещё"));
        QVERIFY(b.bill().SchetSaveClick());
        QCOMPARE(f.number("SELECT count(DISTINCT \"Код\") FROM \"Счёт\""), 3);
    }

    // Two desks in two processes, each saving new clients and billing documents as fast as it
    // can, all in one minute: every client and document gets a number of its own, and neither
    // desk is refused once.
    void twoProcessesSaveTogether()
    {
        Fixture f;
        constexpr int kEach = 40;
        const QString where = test::onServer() ? f.t.settings().databaseName : f.t.path();
        QProcess desks[2];
        for (int i = 0; i < 2; ++i) {
            desks[i].setProcessChannelMode(QProcess::ForwardedOutputChannel);
            desks[i].start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("desk"), where, QStringLiteral("AB").mid(i, 1), QString::number(kEach)});
        }
        for (QProcess &p : desks) {
            QVERIFY(p.waitForFinished(300000));
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
        }
        QCOMPARE(f.number("SELECT count(DISTINCT \"№\") FROM \"Заказчики\""), 1 + 2 * kEach);
        QCOMPARE(f.number("SELECT count(*) FROM \"Заказчики\""), 1 + 2 * kEach);
        QCOMPARE(f.number("SELECT count(*) FROM \"Аппараты\" WHERE \"№Заказчика\" IN (SELECT \"№\" FROM \"Заказчики\")"),
                 1 + 2 * kEach);
        QCOMPARE(f.number("SELECT count(DISTINCT \"Договор№\") FROM \"Заказчики\""), 2 * kEach);
        QCOMPARE(f.number("SELECT \"Договор№\" FROM \"Фирма\""), 41 + 2 * kEach);
        QCOMPARE(f.number("SELECT count(DISTINCT \"Код\") FROM \"Счёт\""), 2 * kEach);
        QCOMPARE(f.number("SELECT count(DISTINCT \"Номер\") FROM \"Счёт\""), 2 * kEach);
        QCOMPARE(f.number("SELECT max(\"Номер\") FROM \"Счёт\""), 2 * kEach);
        // Every line in its own document, for the client its desk had just created.
        QCOMPARE(f.number("SELECT count(*) FROM \"ДанныеСчётов\" JOIN \"Счёт\" USING (\"Код\") JOIN \"Заказчики\" "
                         "ON \"Заказчики\".\"№\" = \"Счёт\".\"№Заказчика\" "
                         "WHERE replace(\"Услуги\", 'Ремонт ', '') = replace(\"Имя\", 'Заказчик ', '')"),
                 2 * kEach);
        QCOMPARE(f.number("SELECT count(*) FROM \"ДанныеСчётов\""), 2 * kEach);
    }

    // The server's connection is lost under a running desk: the next action connects again and
    // says so; while the server is away, saves fail with the reason and keep what was typed.
    void lostConnectionIsOpenedAgain()
    {
        if (!test::onServer()) QSKIP("a connection to a server only");
        Fixture f;
        Desk &a = f.desk();
        auto cutOff = [&f, &a]() {
            const QVariant pid = [&a] {
                QSqlQuery *q = nullptr;
                a.db.exec("SELECT pg_backend_pid()", {}, &q);
                const QVariant v = q->next() ? q->value(0) : QVariant();
                q->finish();
                return v;
            }();
            QVERIFY(f.t.scalar("SELECT pg_terminate_backend(?, 10000)", {pid}).toBool());
        };

        QVERIFY(a.data().Klient.setValue("Имя", QStringLiteral("Первый, правка 1")).ok());
        cutOff();
        QVERIFY2(a.baza().btSaveClick(), qPrintable(f.told().join(u'\n')));
        QCOMPARE(f.texts("SELECT \"Имя\" FROM \"Заказчики\""), QStringLiteral("Первый, правка 1"));
        QTRY_VERIFY(f.asker.lastText().contains(QStringLiteral("восстановлено")));
        // The new session waits for other desks as long as the first did.
        QSqlQuery *q = nullptr;
        QVERIFY(a.db.exec("SELECT current_setting('lock_timeout')", {}, &q).ok() && q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("2s"));
        q->finish();

        // Away: the register and the billing save say why and keep the typing.
        a.baza().btnSchetClick();
        QVERIFY(a.bill().NewShetClick());
        a.typeService(QStringLiteral("Ремонт ККМ"));
        QVERIFY(a.data().Klient.setValue("Имя", QStringLiteral("Первый, правка 2")).ok());
        keepOut(f.t, true);
        cutOff();
        for (bool saved : {a.baza().btSaveClick(), a.bill().SchetSaveClick()}) {
            QVERIFY(!saved);
            const QString told = f.asker.lastText();
            QVERIFY2(told.contains(QStringLiteral("Соединение с базой данных")) && told.contains(QStringLiteral("повторите действие")), qPrintable(told));
            QVERIFY2(!told.contains(QStringLiteral("запустите программу")) && !told.contains(QStringLiteral("Текущие номера")),
                     qPrintable(told));
        }
        QCOMPARE(a.data().Klient.value("Имя").toString(), QStringLiteral("Первый, правка 2"));
        QVERIFY(a.bill().page()->SchetSave->isEnabled());

        keepOut(f.t, false);
        QVERIFY2(a.baza().btSaveClick(), qPrintable(f.told().join(u'\n')));
        QVERIFY2(a.bill().SchetSaveClick(), qPrintable(f.told().join(u'\n')));
        QCOMPARE(f.texts("SELECT \"Имя\" FROM \"Заказчики\""), QStringLiteral("Первый, правка 2"));
        QCOMPARE(f.texts("SELECT \"Номер\" || '/' || \"Услуги\" FROM \"Счёт\" JOIN \"ДанныеСчётов\" USING (\"Код\")"),
                 QStringLiteral("1/Ремонт ККМ"));
    }
};

// "tst_desks desk WHERE LABEL COUNT" is one desk of twoProcessesSaveTogether.
QTEST_MAIN_WRAPPER(TstDesks, QTEST_MAIN_SETUP() if (argc == 5 && qstrcmp(argv[1], "desk") == 0) return runDesk(
                                 QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
                   MIRAV_SKIP_WITHOUT_SERVER)
#include "tst_desks.moc"
