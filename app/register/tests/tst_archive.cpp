// "Удалить" on the assembled program, offscreen: the delete/restore dialog, archiving and
// restoring devices and contracts, complete deletion and its refusals, and client numbers that
// devices and documents of a deleted client still hold.

#include "enterpasvord.h"
#include "programfixture.h"
#include "registerdialogs.h"
#include "registerlogic.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace mirav;

namespace {

using test::kNow;
using test::loginAs;

// What the delete/restore dialog showed.
struct Shown {
    QString title, question;
    bool completeOffered = false;
    int checked = 0;   // 1 … 3
};

struct Fixture : test::ProgramFixture {
    QList<Shown> shown;

    Fixture() { firm({{"Резервирование", 0}, {"Название", "Техсервис"}}); }
    // A client with devices given as (kind, archived); models "<name>-1", "<name>-2", …
    void client(int number, const QString &name, QList<std::pair<int, bool>> devices)
    {
        ProgramFixture::client(number, {{"Имя", name}});
        int i = 0;
        for (const auto &[kind, archived] : devices)
            device(number, {{"Тип", kind}, {"Модель", QStringLiteral("%1-%2").arg(name).arg(++i)}, {"Архив", archived ? 1 : 0}});
    }
    RegisterDialogsComponent &dialogs() { return program->registerDialogs(); }
    void showArchive(bool archive)
    {
        button(archive ? "btArhiv" : "btBaza")->click();
        QCOMPARE(baza->isArchive(), archive);
    }
    bool showClient(const QString &name)
    {
        if (!baza->data().Klient.locate("Имя", name)) return false;
        baza->updateStatus();
        return true;
    }
    void chooseTab(int tab)
    {
        baza->tabs()->setCurrentIndex(tab);
        baza->Tabs1MouseUp();
    }
    // Answers the dialog with a choice (1 … 3), "Да" or "Отмена"; what it showed goes to `shown`.
    void answer(int choice, bool yes = true)
    {
        ProgramFixture::answer<TDeletus>([this, choice, yes](TDeletus &d) {
            QRadioButton *radios[] = {d.RadioButton1, d.RadioButton2, d.RadioButton3};
            Shown s{d.windowTitle(), d.Label1->text(), d.RadioButton3->isVisible(), 0};
            for (int i = 0; i < 3; ++i)
                if (radios[i]->isChecked()) s.checked = i + 1;
            shown << s;
            if (choice) radios[choice - 1]->click();
            (yes ? d.btYes : d.btNo)->click();
        });
    }
    // Archive flags of a client's devices by model, in insertion order.
    QList<bool> flags(int client)
    {
        QList<bool> out;
        for (const QString &flag : t.column("SELECT \"Архив\" FROM \"Аппараты\" WHERE \"№Заказчика\" = ? ORDER BY \"№\"", {client}))
            out << QVariant(flag).toBool();
        return out;
    }
    bool listed(const char *view, int client) { return count(QString::fromUtf8(view), "\"№\" = ?", {client}) > 0; }
    QString current() { return baza->data().Klient.text("Имя"); }
    bool pending()
    {
        const DataModule &d = baza->data();
        return d.Klient.hasPendingChanges() || d.KKM.hasPendingChanges();
    }
};

using Devices = QList<bool>;   // archived flags of client "Б" (all cash registers)

} // namespace

class TstArchive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clients "А", "Б", "В" in this order; "А" and "В" have a working and an archived device, so
    // that both views list them around "Б".
    void archiveAndRestore_data()
    {
        QTest::addColumn<bool>("archiveView");
        QTest::addColumn<int>("choice");
        QTest::addColumn<Devices>("before");
        QTest::addColumn<int>("tab");
        QTest::addColumn<Devices>("after");
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<bool>("inWorking");
        QTest::addColumn<bool>("inArchive");
        QTest::newRow("one of two") << false << 1 << Devices{false, false} << 1 << Devices{false, true}
                                    << "Удаление ККМ Б-2" << "Б" << true << true;
        QTest::newRow("the only one") << false << 1 << Devices{false} << 0 << Devices{true} << "Удаление ККМ Б-1"
                                      << "В" << false << true;
        QTest::newRow("three, whole contract") << false << 2 << Devices{false, false, false} << 0
                                               << Devices{true, true, true} << "Удаление договора ККМ заказчика: Б"
                                               << "В" << false << true;
        QTest::newRow("restore one of two") << true << 1 << Devices{true, true} << 0 << Devices{false, true}
                                            << "Востановление  ККМ Б-1" << "Б" << true << true;
        QTest::newRow("restore whole contract") << true << 2 << Devices{true, true} << 1 << Devices{false, false}
                                                << "Востановление  договора ККМ заказчика: Б" << "В" << true << false;
    }
    void archiveAndRestore()
    {
        QFETCH(bool, archiveView);
        QFETCH(int, choice);
        QFETCH(Devices, before);
        QFETCH(int, tab);
        QFETCH(Devices, after);
        QFETCH(QString, journal);
        QFETCH(QString, shownAfter);
        QFETCH(bool, inWorking);
        QFETCH(bool, inArchive);
        Fixture f;
        f.client(100, "А", {{0, false}, {0, true}});
        QList<std::pair<int, bool>> devices;
        for (bool a : before) devices << std::pair{0, a};
        f.client(200, "Б", devices);
        f.client(300, "В", {{0, false}, {0, true}});
        TBaza &b = f.open();
        f.showArchive(archiveView);
        QVERIFY(f.showClient("Б"));
        f.chooseTab(tab);
        const int lines = f.journal().size();

        f.answer(choice);
        f.button("Udalit")->click();
        QCOMPARE(f.asker.dialogs, QStringList{"Deletus"});
        QCOMPARE(f.shown.first().title, archiveView ? QStringLiteral("Востановление данных") : QStringLiteral("Удаление данных"));
        QCOMPARE(f.shown.first().question, archiveView ? QStringLiteral("Востановить следующие данные из архива?")
                                                       : QStringLiteral("Удалить следующие данные в архив?"));
        QVERIFY(!f.shown.first().completeOffered);
        QCOMPARE(f.flags(200), after);
        QCOMPARE(f.journal().size(), lines + 1);
        QCOMPARE(f.journal().last(), journal);
        QCOMPARE(f.listed("Klient", 200), inWorking);
        QCOMPARE(f.listed("Klientархив", 200), inArchive);
        // The view shown stays, now without what left it, on the client or the one after it.
        QCOMPARE(b.isArchive(), archiveView);
        QCOMPARE(f.current(), shownAfter);
        QCOMPARE(b.tabs()->count(), b.data().KKM.recordCount());
        QVERIFY(!f.pending());
        QVERIFY(f.asker.asked.isEmpty());
    }

    // Archiving the last client of the view shows the one before it; "Отмена" changes nothing
    // and the choice stays for the next showing.
    void lastClientAndCancel()
    {
        Fixture f;
        f.client(100, "А", {{0, false}});
        f.client(200, "Б", {{0, false}, {0, false}});
        TBaza &b = f.open();
        QVERIFY(f.showClient("Б"));
        f.answer(2, false);
        f.button("Udalit")->click();
        QCOMPARE(f.flags(200), (Devices{false, false}));
        QCOMPARE(f.journal().size(), 1);   // the start only

        f.answer(0);
        f.button("Udalit")->click();
        QCOMPARE(f.shown.last().checked, 2);
        QCOMPARE(f.flags(200), (Devices{true, true}));
        QCOMPARE(f.current(), QStringLiteral("А"));
        QCOMPARE(b.data().Klient.recordCount(), 1);
    }

    // The view decides: a firm named "Архив…" archives from the working view and restores from
    // the archive view.
    void firmNamedArchive()
    {
        Fixture f;
        f.t.exec("UPDATE \"Фирма\" SET \"Название\" = 'Архив-Сервис'");
        f.client(100, "А", {{0, false}, {0, true}});
        TBaza &b = f.open();
        QVERIFY(b.windowTitle().contains(QStringLiteral("Архив")));
        f.answer(1);
        f.button("Udalit")->click();
        QCOMPARE(f.shown.last().title, QStringLiteral("Удаление данных"));
        QCOMPARE(f.flags(100), (Devices{true, true}));
        QCOMPARE(f.journal().last(), QStringLiteral("Удаление ККМ А-1"));

        f.showArchive(true);
        QCOMPARE(b.windowTitle(), QStringLiteral("Архив Мирав Архив-Сервис"));
        f.button("Udalit")->click();
        QCOMPARE(f.shown.last().title, QStringLiteral("Востановление данных"));
        QCOMPARE(f.flags(100), (Devices{false, true}));
    }

    // Who may press "Удалить" and who is offered "Полностью удалить": the authenticated role,
    // never the name in the label.
    void rights_data()
    {
        QTest::addColumn<QStringList>("accounts");   // name, role, password; …
        QTest::addColumn<int>("login");              // index logged in at start
        QTest::addColumn<int>("relogin");            // index logged in when refused; -1 none
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("offered");
        QTest::newRow("no accounts") << QStringList{} << -1 << -1 << true << false;
        QTest::newRow("operator named like a programmer")
            << QStringList{"Программистов П.П.", "Оператор", "o"} << 0 << -1 << true << false;
        QTest::newRow("programmer") << QStringList{"Иванов И.И.", "Программист", "p"} << 0 << -1 << true << true;
        QTest::newRow("mechanic, then a programmer logs in")
            << QStringList{"Петров П.П.", "Механик", "m", "Иванов И.И.", "Программист", "p"} << 0 << 1 << true << true;
        QTest::newRow("mechanic, nobody else") << QStringList{"Петров П.П.", "Механик", "m"} << 0 << -1 << false << false;
    }
    void rights()
    {
        QFETCH(QStringList, accounts);
        QFETCH(int, login);
        QFETCH(int, relogin);
        QFETCH(bool, opened);
        QFETCH(bool, offered);
        Fixture f;
        for (int i = 0; i + 2 < accounts.size(); i += 3) f.account(accounts[i], accounts[i + 1], accounts[i + 2]);
        f.client(100, "А", {{0, false}, {0, false}});
        if (login >= 0) f.asker.onDialog = loginAs(login, accounts[login * 3 + 2]);
        TBaza &b = f.open();
        Q_UNUSED(b);
        f.answer(0, false);
        auto deletus = f.asker.onDialog;
        f.asker.onDialog = [&](QDialog *d) {
            if (qobject_cast<TePasvord *>(d)) {
                if (relogin < 0) {
                    d->show();
                    static_cast<TePasvord *>(d)->btnCancel->click();
                    return d->result();
                }
                return loginAs(relogin, accounts[relogin * 3 + 2])(d);
            }
            return deletus(d);
        };
        f.asker.dialogs.clear();
        f.button("Udalit")->click();
        QCOMPARE(f.asker.dialogs.contains("Deletus"), opened);
        QCOMPARE(f.asker.dialogs.contains("ePasvord"), relogin >= 0 || (!opened && login >= 0));
        if (opened) QCOMPARE(f.shown.last().completeOffered, offered);
    }

    // "Полностью удалить" left checked by a programmer is neither shown nor carried out for the
    // next user: the dialog checks "Весь договор" instead and the client row stays.
    void hiddenChoiceIsNotChecked()
    {
        Fixture f;
        f.account("Иванов И.И.", "Программист", "p");
        f.account("Сидорова А.А.", "Оператор", "o");
        f.client(100, "А", {{0, false}, {0, false}});
        f.client(200, "Б", {{0, false}});
        f.asker.onDialog = loginAs(0, "p");
        TBaza &b = f.open();
        f.answer(3, false);
        f.button("Udalit")->click();
        QVERIFY(f.shown.last().completeOffered);

        f.asker.onDialog = loginAs(1, "o");
        b.findChild<QAction *>("SmenaPolzovatela")->trigger();
        QCOMPARE(b.userLabel()->text(), QStringLiteral("Оператор - Сидорова А.А."));
        f.answer(0);
        f.button("Udalit")->click();
        QVERIFY(!f.shown.last().completeOffered);
        QCOMPARE(f.shown.last().checked, 2);
        QCOMPARE(f.flags(100), (Devices{true, true}));
        QVERIFY(f.listed("Klientархив", 100));
        QCOMPARE(f.journal().last(), QStringLiteral("Удаление договора ККМ заказчика: А"));
    }

    // Complete deletion from either view: the devices end archived and still name their client,
    // its documents stay, the client row goes and the journal says "Удаление договора".
    void completeDeletion_data()
    {
        QTest::addColumn<bool>("archiveView");
        QTest::newRow("working view") << false;
        QTest::newRow("archive view") << true;
    }
    void completeDeletion()
    {
        QFETCH(bool, archiveView);
        Fixture f;
        f.account("Иванов И.И.", "Программист", "p");
        f.client(100, "А", {{0, false}, {0, true}});
        f.client(200, "Б", {{0, archiveView}, {0, archiveView}, {2, true}});
        f.client(300, "В", {{0, false}, {0, true}});
        f.t.exec("INSERT INTO \"Платёжка\" (\"№Заказчика\", \"Документ\", \"Номер\") VALUES (200, 'Кассовый чек', 5)");
        f.asker.onDialog = loginAs(0, "p");
        TBaza &b = f.open();
        f.showArchive(archiveView);
        QVERIFY(f.showClient("Б"));
        f.answer(3);
        f.button("Udalit")->click();
        QVERIFY(f.shown.last().completeOffered);
        QVERIFY(f.asker.asked.isEmpty());
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Заказчики\" WHERE \"№\" = 200").toInt(), 0);
        QCOMPARE(f.flags(200), (Devices{true, true, true}));
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Платёжка\" WHERE \"№Заказчика\" = 200").toInt(), 1);
        QCOMPARE(f.journal().last(), QStringLiteral("Удаление договора ККМ заказчика: Б"));
        QCOMPARE(b.isArchive(), archiveView);
        QCOMPARE(f.current(), QStringLiteral("В"));
        QVERIFY(!f.pending());
    }

    // Deleting the client would take working devices that the deletion does not archive out of
    // every view: refused, nothing changed.
    void completeDeletionRefused_data()
    {
        QTest::addColumn<bool>("archiveView");
        QTest::addColumn<QString>("named");
        QTest::newRow("scales at work") << false << "Весы: 1";
        QTest::newRow("from the archive, a register at work") << true << "ККМ: 1";
    }
    void completeDeletionRefused()
    {
        QFETCH(bool, archiveView);
        QFETCH(QString, named);
        Fixture f;
        f.account("Иванов И.И.", "Программист", "p");
        if (archiveView) f.client(200, "Б", {{0, true}, {0, false}});
        else f.client(200, "Б", {{0, false}, {2, false}});
        f.asker.onDialog = loginAs(0, "p");
        f.open();
        f.showArchive(archiveView);
        const QList<bool> before = f.flags(200);
        const int lines = f.journal().size();
        f.answer(3);
        f.button("Udalit")->click();
        QCOMPARE(f.asker.asked.size(), 1);
        QVERIFY(f.asker.lastText().contains(named));
        QVERIFY(f.asker.lastText().contains(QStringLiteral("нельзя удалить полностью")));
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Заказчики\" WHERE \"№\" = 200").toInt(), 1);
        QCOMPARE(f.flags(200), before);
        QCOMPARE(f.journal().size(), lines);
    }

    // A write the database refuses: one message, nothing stored, nothing journalled, the window
    // as it was.
    void refusedWrite()
    {
        Fixture f;
        f.client(100, "А", {{0, false}, {0, false}});
        f.t.exec("CREATE TRIGGER no_update BEFORE UPDATE ON \"Аппараты\" BEGIN SELECT RAISE(ABORT, 'locked'); END");
        TBaza &b = f.open();
        f.chooseTab(1);
        const int lines = f.journal().size();
        f.answer(2);
        f.button("Udalit")->click();
        QCOMPARE(f.asker.asked.size(), 1);
        QCOMPARE(f.asker.asked.first().icon, Asker::Icon::Error);
        QCOMPARE(f.flags(100), (Devices{false, false}));
        QCOMPARE(f.journal().size(), lines);
        QVERIFY(!f.pending());
        QCOMPARE(b.data().KKM.recNo(), 2);
        QVERIFY(!b.data().KKM.value("Архив").toBool());
    }

    void emptyView()
    {
        Fixture f;
        f.client(100, "А", {{0, false}});
        f.open();
        f.showArchive(true);
        f.answer(1);
        f.button("Udalit")->click();
        QVERIFY(f.asker.dialogs.isEmpty());
        QCOMPARE(f.asker.asked.size(), 1);
        QCOMPARE(f.asker.lastText(), QStringLiteral("Архив пуст: восстанавливать нечего."));
        QCOMPARE(f.flags(100), (Devices{false}));
    }

    // Devices, payment and billing documents and calls of a deleted client still name its
    // number: a new client never gets it.
    void numberStillNamed_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::newRow("device") << "INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\", \"Архив\") VALUES (?, 0, 1)";
        QTest::newRow("payment document") << "INSERT INTO \"Платёжка\" (\"№Заказчика\", \"Номер\") VALUES (?, 1)";
        QTest::newRow("billing document") << "INSERT INTO \"Счёт\" (\"Код\", \"№Заказчика\") VALUES (? + 1000000000, ?)";
        QTest::newRow("service call") << "INSERT INTO \"Вызов\" (\"КлиентКод\") VALUES (?)";
    }
    void numberStillNamed()
    {
        QFETCH(QString, insert);
        Fixture f;
        f.client(100, "А", {{0, false}});
        for (int digit = 0; digit <= 8; ++digit) {
            const int n = clientNumber(kNow, digit);
            f.t.exec(insert, insert.count(u'?') == 2 ? QVariantList{n, n} : QVariantList{n});
        }
        TBaza &b = f.open();
        b.NewKlientClick();
        QCOMPARE(b.data().Klient.value("№").toInt() / 10, clientNumber(kNow.addSecs(60), 0) / 10);
    }
};

QTEST_MAIN(TstArchive)
#include "tst_archive.moc"
