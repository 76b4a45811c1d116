// The users windows on the real main window: start-up login, a refused "Создать" that runs
// after a change of user, the "Система" menu by role and the journal's user names.

#include "asker.h"
#include "baza.h"
#include "program.h"
#include "clock.h"
#include "journaltexts.h"
#include "passwords.h"
#include "testdb.h"
#include "userscomponent.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using namespace mirav;

namespace {

std::function<int(QDialog *)> loginAs(int index, const QString &password)
{
    return [=](QDialog *dialog) {
        auto &d = static_cast<TePasvord &>(*dialog);
        d.show();
        d.DBLookupComboBox1->setCurrentIndex(index);
        Q_EMIT d.DBLookupComboBox1->activated(index);
        QTest::keyClicks(d.Edit1, password);
        if (!QTest::qWaitFor([&] { return !d.isVisible(); }, 5000)) return -1;
        return d.result();
    };
}

struct Fixture {
    test::TestDb t;
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 5))};
    ScriptedAsker asker;
    std::unique_ptr<Program> program;
    TBaza *baza = nullptr;

    Fixture()
    {
        Clock::set(&clock);
        Asker::set(&asker);
        Passwords::setIterations(1000);
        t.exec("UPDATE \"Фирма\" SET \"Резервирование\" = 0");
        for (const auto &[name, role, password] :
             {std::tuple{"Петров П.П.", "Механик", "m"}, {"Иванова А.С.", "Бухгалтер", "b"}, {"Сидоров К.К.", "Администратор", "a"}})
            t.exec("INSERT INTO \"Пользователи\" (\"Пользователь\", \"Пароль\", \"Права\") VALUES (?, ?, ?)",
                   {QString::fromUtf8(name), Passwords::makeRecord(QString::fromUtf8(password)), QString::fromUtf8(role)});
    }
    ~Fixture()
    {
        program.reset();
        Passwords::setIterations(0);
        Asker::set(nullptr);
        Clock::set(nullptr);
    }
    TBaza &open()
    {
        auto p = Program::assemble(t.db());
        if (!p) qFatal("%s", qPrintable(p.status().toString()));
        program = std::move(p.value());
        baza = &program->baza();
        baza->FormActivate();
        return *baza;
    }
    QStringList journal()
    {
        QStringList out;
        QSqlQuery *q = nullptr;
        t.db().exec("SELECT \"Действие\" || ' / ' || \"Пользователь\" FROM \"Журнал\" ORDER BY \"_rid\"", {}, &q);
        while (q->next()) out << q->value(0).toString();
        q->finish();
        return out;
    }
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
        auto p = Program::assemble(f.t.db());
        QVERIFY(p.ok());
        f.program = std::move(p.value());
        TBaza &b = f.program->baza();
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
        f.asker.onDialog = [](QDialog *d) {
            d->show();
            static_cast<TePasvord *>(d)->findChild<QPushButton *>()->click();
            return d->result();
        };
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
        f.t.exec("INSERT INTO \"Пользователи\" (\"Пользователь\", \"Пароль\", \"Права\") VALUES (?, ?, 'Оператор')",
                 {name, Passwords::makeRecord("o")});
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
