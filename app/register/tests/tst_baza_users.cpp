// The users windows on the real main window: start-up login, a refused "Создать" that runs
// after a change of user, the "Система" menu by role and the journal's user names.

#include "enterpasvord.h"
#include "journaltexts.h"
#include "programfixture.h"
#include "userscomponent.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace mirav;

namespace {

using test::loginAs;

struct Fixture : test::ProgramFixture {
    Fixture()
    {
        firm({{"Резервирование", 0}});
        account("Петров П.П.", "Механик", "m");
        account("Иванова А.С.", "Бухгалтер", "b");
        account("Сидоров К.К.", "Администратор", "a");
    }
    // Journal lines with their user: "action / user".
    QStringList journal() { return t.column("SELECT \"Действие\" || ' / ' || \"Пользователь\" FROM \"Журнал\" ORDER BY \"_rid\""); }
};

} // namespace

class TstBazaUsers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mechanicRefusedThenAccountantCreates()
    {
        Fixture f;
        f.asker.onDialog = loginAs(0, "m");
        TBaza &b = f.open();
        QCOMPARE(f.asker.dialogs.size(), 1);   // the start-up login
        QCOMPARE(b.userLabel()->text(), QStringLiteral("Механик - Петров П.П."));
        QVERIFY(!b.isSystemMenuVisible());

        // "Создать" refused for the Механик; the offered login as Бухгалтер lets it run.
        QString explanation;
        f.asker.onDialog = [&](QDialog *d) {
            explanation = static_cast<TePasvord *>(d)->explanation();
            return loginAs(1, "b")(d);
        };
        const int before = f.t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt();
        b.findChild<QToolButton *>("NewKlient")->click();
        QCOMPARE(explanation, Session::refusalText());
        QCOMPARE(b.userLabel()->text(), QStringLiteral("Бухгалтер - Иванова А.С."));
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), before + 1);
        const QStringList lines = f.journal();
        QCOMPARE(lines.first(), QStringLiteral("Запуск программы / Петров П.П."));
        QCOMPARE(lines.last(), QStringLiteral("Создание договора ККМ / Иванова А.С."));
    }

    // With accounts, the window shows nothing of its clients and takes no keys until somebody
    // has logged in; then the client is there.
    void nothingShowsBeforeTheLogin()
    {
        Fixture f;
        f.t.exec("INSERT INTO \"Заказчики\" (\"№\", \"Имя\", \"ИНН\") VALUES (100, 'ООО «Тайна»', '1655000000')");
        f.t.exec("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\", \"Модель\", \"Архив\") VALUES (100, 0, 'Касби-02Ф', 0)");
        TBaza &b = f.assemble();
        auto *name = b.findChild<QLineEdit *>("NameKlient");
        QCOMPARE(name->text(), QStringLiteral("ООО «Тайна»"));
        auto *notebook = b.findChild<QWidget *>("Notebook1");
        // Whatever is drawn at the name's place.
        auto shownAtName = [&]() -> QWidget * {
            QWidget *w = b.childAt(name->mapTo(&b, name->rect().center()));
            while (w && w->parentWidget() != &b) w = w->parentWidget();
            return w;
        };
        // The veil is gone once the login ends: what covered the name is read while it is shown.
        QString beforeLogin;
        bool veilCovers = false;
        int pageBefore = -1, pageAfterKeys = -1, dialogsDuringLogin = 0;
        f.asker.onDialog = [&](QDialog *d) {
            QWidget *cover = shownAtName();
            beforeLogin = cover && cover != name->parentWidget() ? cover->objectName() : QString();
            veilCovers = b.isVeiled() && cover && cover->geometry() == b.rect();
            pageBefore = notebook->property("currentIndex").toInt();
            QTest::keyClick(&b, Qt::Key_F2);
            QTest::keyClick(&b, Qt::Key_P, Qt::ControlModifier);
            pageAfterKeys = notebook->property("currentIndex").toInt();
            dialogsDuringLogin = f.asker.dialogs.size();
            return loginAs(1, "b")(d);
        };
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QVERIFY(QTest::qWaitFor([&] { return b.firstActivationDone() && !b.isVeiled(); }, 5000));
        QVERIFY(veilCovers);
        QCOMPARE(beforeLogin, QStringLiteral("LoginVeil"));
        QCOMPARE(pageAfterKeys, pageBefore);
        QCOMPARE(dialogsDuringLogin, 1);
        QVERIFY(b.findChild<QWidget *>("LoginVeil") == nullptr);
        QVERIFY(shownAtName() != nullptr && shownAtName()->objectName() != u"LoginVeil");
        QCOMPARE(b.userLabel()->text(), QStringLiteral("Бухгалтер - Иванова А.С."));
    }

    void cancelledRefusalDoesNothing()
    {
        Fixture f;
        f.asker.onDialog = loginAs(0, "m");
        TBaza &b = f.open();
        f.asker.onDialog = test::cancelLogin();
        const int before = f.t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt();
        b.findChild<QToolButton *>("NewKlient")->click();
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), before);
        // A refusal's "Отмена" closes the dialog only: the program goes on, nobody else logged in.
        QCOMPARE(f.journal(), QStringList{"Запуск программы / Петров П.П."});
        QCOMPARE(b.userLabel()->text(), QStringLiteral("Механик - Петров П.П."));
    }

    void longNameKeepsTheTopBar()
    {
        Fixture f;
        const QString name(10000, QChar(u'Ж'));
        f.account(name, "Оператор", "o");
        f.asker.onDialog = loginAs(3, "o");
        TBaza &b = f.open();
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QCOMPARE(b.userLabel()->text(), QStringLiteral("Оператор - ") + name);   // read back whole
        QVERIFY(b.userLabel()->width() <= 260);
        QVERIFY(b.findChild<QToolButton *>("btnmBaza")->isVisible());
        QVERIFY(b.findChild<QToolButton *>("btnDokumenty")->isVisible());
    }

    void systemMenuFollowsTheRole()
    {
        Fixture f;
        f.asker.onDialog = loginAs(2, "a");
        TBaza &b = f.open();
        QVERIFY(b.isSystemMenuVisible());
        QVERIFY(!b.findChild<QAction *>("N8")->isEnabled());   // "Все данные..." is the Программист's
        QVERIFY(b.findChild<QAction *>("N7")->isEnabled());
    }
};

QTEST_MAIN(TstBazaUsers)
#include "tst_baza_users.moc"
