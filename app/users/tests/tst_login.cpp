#include "usersfixture.h"

#include <QApplication>
#include <QSqlQuery>

using namespace mirav;
using namespace mirav::test;

namespace {
// Accounts used by most cases, in table order (index = row in the login list).
void addStaff(UsersFixture &f)
{
    f.addAccount(QStringLiteral("Иванов И.И."), QStringLiteral("Механик"), QStringLiteral("meh"));
    f.addAccount(QStringLiteral("Петрова А.С."), QStringLiteral("Бухгалтер"), QStringLiteral("buh"));
    f.addAccount(QStringLiteral("Сидоров"), QStringLiteral("Администратор"), QStringLiteral("adm"));
    f.addAccount(QStringLiteral("Козлов"), QStringLiteral("Оператор"), QStringLiteral("op"));
    f.addAccount(QStringLiteral("Программистов"), QStringLiteral("Программист"), QStringLiteral("prog"));
}
enum Staff { Mechanic, Accountant, Admin, Operator, Programmer };
const char *const kPasswords[] = {"meh", "buh", "adm", "op", "prog"};

// Logs in at start-up as one of the staff.
void startAs(UsersFixture &f, int who)
{
    f.start();
    f.asker.onDialog = loginAs(who, QString::fromLatin1(kPasswords[who]));
    f.ui->startupLogin();
    QVERIFY(f.session.isAuthenticated());
    f.asker.onDialog = nullptr;
}
} // namespace

class TstLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutAccountsEverythingIsAllowed()
    {
        UsersFixture f;
        f.start();
        f.ui->startupLogin();
        QVERIFY(f.asker.dialogs.isEmpty());
        for (Right r : {Right::AllButMechanic, Right::Settings, Right::Accounts}) QVERIFY(f.session.CheckPrava(r));
        QVERIFY(f.session.mayEdit());
        QVERIFY(f.asker.dialogs.isEmpty());
        QVERIFY(f.asker.asked.isEmpty());
        QVERIFY(f.systemHidden());
        QCOMPARE(f.Polzovatel->text(), QString());
        QCOMPARE(f.Polzovatel->toolTip(), QStringLiteral("Дважды кликните для смены"));
        f.session.LOGwrite(QStringLiteral("Запуск программы"));
        QCOMPARE(f.journalUsers(), QStringList{QString()});
        // Nobody to change to: a word instead of an empty list whose "Отмена" ends the program.
        f.SmenaPolzovatela->trigger();
        QVERIFY(f.asker.dialogs.isEmpty());
        QCOMPARE(f.closeRequests, 0);
        QVERIFY(f.asker.lastText().contains(QStringLiteral("нет учётных записей")));
    }

    void startupLoginClosesItselfOnTheRightPassword()
    {
        UsersFixture f;
        addStaff(f);
        f.start();
        // Before anybody logged in the journal names the first account.
        f.session.LOGwrite(QStringLiteral("Запуск программы"));
        QCOMPARE(f.journalUsers(), QStringList{QStringLiteral("Иванов И.И.")});
        QVERIFY(f.systemHidden());

        QString explanation, labelOnChoosing, title;
        bool openAfterWrong = false, authenticatedAfterWrong = true;
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            d.show();
            explanation = d.explanation();
            title = d.windowTitle() + u'|' + QString::number(d.DBLookupComboBox1->count());
            choose(d, Accountant);
            labelOnChoosing = f.Polzovatel->text();   // at once, before any password
            QTest::keyClicks(d.Edit1, QStringLiteral("bu"));
            (void)settle(d);
            openAfterWrong = d.isVisible();
            authenticatedAfterWrong = f.session.isAuthenticated();
            QTest::keyClicks(d.Edit1, QStringLiteral("h"));
            return waitClosed(d);
        };
        f.ui->startupLogin();
        QCOMPARE(f.asker.dialogs, QStringList{QStringLiteral("ePasvord")});
        QCOMPARE(explanation, Session::startupText());
        QCOMPARE(title, QStringLiteral("Выбор пользователя|5"));
        QCOMPARE(labelOnChoosing, QStringLiteral("Бухгалтер - Петрова А.С."));
        QVERIFY(openAfterWrong);
        QVERIFY(!authenticatedAfterWrong);
        QCOMPARE(f.dlg().result(), int(QDialog::Accepted));
        QVERIFY(f.session.isAuthenticated());
        QCOMPARE(f.session.role(), QStringLiteral("Бухгалтер"));
        QCOMPARE(f.Polzovatel->text(), QStringLiteral("Бухгалтер - Петрова А.С."));
        QVERIFY(f.asker.asked.isEmpty());   // a wrong password says nothing
        QCOMPARE(f.closeRequests, 0);
        f.session.LOGwrite(QStringLiteral("Изменение настроек"));
        QCOMPARE(f.journalUsers().last(), QStringLiteral("Петрова А.С."));
    }

    void cancelRestoresTheEarlierUser_data()
    {
        QTest::addColumn<int>("mode");   // 0 start-up, 1 change of user, 2 refusal
        QTest::addColumn<int>("mainWindowCloses");
        QTest::newRow("start-up text ends the program") << 0 << 1;
        QTest::newRow("change-of-user text ends the program") << 1 << 1;
        QTest::newRow("refusal closes only the dialog") << 2 << 0;
    }
    void cancelRestoresTheEarlierUser()
    {
        QFETCH(int, mode);
        QFETCH(int, mainWindowCloses);
        UsersFixture f;
        addStaff(f);
        f.start();
        QString explanation;
        int result = -2;
        auto script = cancelAfter(Accountant, QStringLiteral("wrong"));
        f.asker.onDialog = [&](QDialog *d) {
            explanation = static_cast<TePasvord *>(d)->explanation();
            result = script(d);
            return result;
        };
        bool allowed = true;
        if (mode == 0) f.ui->startupLogin();
        else if (mode == 1) f.ui->changeUser();
        else allowed = f.session.CheckPrava(Right::Settings);

        const QString texts[] = {Session::startupText(), Session::changeUserText(), Session::refusalText()};
        QCOMPARE(explanation, texts[mode]);
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!f.dlg().isVisible());
        QCOMPARE(f.closeRequests, mainWindowCloses);
        if (mode == 2) QVERIFY(!allowed);
        // Only the change of user asks before it ends the program (answered "Да" here).
        QCOMPARE(f.asker.asked.size(), mode == 1 ? 1 : 0);
        if (mode == 1) QCOMPARE(f.asker.lastText(), QStringLiteral("Завершить работу программы?"));
        QCOMPARE(f.session.userName(), QStringLiteral("Иванов И.И."));
        QVERIFY(!f.session.isAuthenticated());
        QCOMPARE(f.Polzovatel->text(), QString());
        f.session.LOGwrite(QStringLiteral("Создание договора ККМ"));
        QCOMPARE(f.journalUsers().last(), QStringLiteral("Иванов И.И."));
    }

    // "Отмена" or Esc in the change of user asks; "Нет" goes back to the dialog as it was, "Да"
    // ends the program. Keys go to the focus widget, as a keyboard sends them.
    void changeOfUserAsksBeforeEnding()
    {
        UsersFixture f;
        addStaff(f);
        f.start();
        startAs(f, Operator);
        f.asker.answers = {Asker::Answer::No, Asker::Answer::No, Asker::Answer::Yes};
        bool stayedOnNo = false, keptTyping = false;
        int closesOnNo = -1;
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            d.show();
            (void)QTest::qWaitForWindowActive(&d);
            choose(d, Admin);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ad"));
            (void)settle(d);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
            stayedOnNo = d.isVisible();
            closesOnNo = f.closeRequests;
            keptTyping = d.DBLookupComboBox1->currentText() == u"Сидоров" && d.Edit1->text() == u"ad";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            return d.isVisible() ? -1 : d.result();
        };
        f.ui->changeUser();
        QVERIFY(stayedOnNo);
        QCOMPARE(closesOnNo, 0);
        QVERIFY(keptTyping);
        QCOMPARE(f.asker.asked.size(), 3);
        for (const auto &a : f.asker.asked) QCOMPARE(a.text, QStringLiteral("Завершить работу программы?"));
        QCOMPARE(f.closeRequests, 1);
        QVERIFY(!f.dlg().isVisible());
        // The start-up login ends the program without a question.
        f.asker.asked.clear();
        f.asker.onDialog = cancelAfter(-1, {});
        f.ui->startupLogin();
        QVERIFY(f.asker.asked.isEmpty());
        QCOMPARE(f.closeRequests, 2);
    }

    // A wrong password and Enter: "Неверный пароль" under the box, its text selected; typing
    // goes on and the dialog closes by itself on the right password. An empty password that is
    // right closes on Enter.
    void wrongPasswordAndEnterSaysSo()
    {
        UsersFixture f;
        addStaff(f);
        f.addAccount(QStringLiteral("Без пароля"), QStringLiteral("Оператор"), QString());
        f.start();
        QString said, selected, saidAfterTyping;
        bool openAfterEnter = false, focusInBox = false;
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            d.show();
            (void)QTest::qWaitForWindowActive(&d);
            choose(d, Accountant);
            focusInBox = QApplication::focusWidget() == d.Edit1;
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bux"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            openAfterEnter = d.isVisible();
            said = d.LabelWrong->text();
            selected = d.Edit1->selectedText();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("b"));
            saidAfterTyping = d.LabelWrong->text();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("uh"));
            return waitClosed(d);
        };
        f.ui->startupLogin();
        QVERIFY(focusInBox);
        QVERIFY(openAfterEnter);
        QCOMPARE(said, QStringLiteral("Неверный пароль"));
        QCOMPARE(selected, QStringLiteral("bux"));
        QCOMPARE(saidAfterTyping, QString());
        QCOMPARE(f.dlg().result(), int(QDialog::Accepted));
        QCOMPARE(f.session.role(), QStringLiteral("Бухгалтер"));
        QVERIFY(f.session.isAuthenticated());
        QVERIFY(f.asker.asked.isEmpty());

        // The account without a password, current when the dialog is shown: Enter logs in.
        f.session.setCurrentAccount(6);
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            d.show();
            (void)QTest::qWaitForWindowActive(&d);
            (void)settle(d);
            QTest::keyClick(d.Edit1, Qt::Key_Return);
            return d.isVisible() ? -1 : d.result();
        };
        f.ui->changeUser();
        QCOMPARE(f.dlg().result(), int(QDialog::Accepted));
        QCOMPARE(f.session.userName(), QStringLiteral("Без пароля"));
        QVERIFY(f.session.isAuthenticated());
        QCOMPARE(f.Polzovatel->text(), QStringLiteral("Оператор - Без пароля"));
        QCOMPARE(f.closeRequests, 0);
    }

    void mainWindowThatStaysOpenKeepsTheDialog()
    {
        UsersFixture f;
        addStaff(f);
        f.start();
        f.keepOpen = true;   // the main window's closing was cancelled over unsaved work
        bool stillOpen = false;
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            stillOpen = cancelAfter(Admin, QStringLiteral("x"))(dialog) == -1;
            QTest::keyClick(d.Edit1, Qt::Key_Backspace);
            choose(d, Admin);
            QTest::keyClicks(d.Edit1, QStringLiteral("adm"));
            return waitClosed(d);
        };
        f.ui->changeUser();
        QVERIFY(stillOpen);
        QCOMPARE(f.closeRequests, 1);
        QCOMPARE(f.dlg().result(), int(QDialog::Accepted));
        QCOMPARE(f.session.role(), QStringLiteral("Администратор"));
    }

    void cancelEndsTheAuthenticationUnlessThePasswordIsEmpty_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stillAuthenticated");
        QTest::newRow("password") << QStringLiteral("buh") << false;
        QTest::newRow("empty password") << QString() << true;
    }
    void cancelEndsTheAuthenticationUnlessThePasswordIsEmpty()
    {
        QFETCH(QString, password);
        QFETCH(bool, stillAuthenticated);
        UsersFixture f;
        f.addAccount(QStringLiteral("Петрова А.С."), QStringLiteral("Бухгалтер"), password);
        f.start();
        f.asker.onDialog = loginAs(0, password);
        f.ui->startupLogin();
        QVERIFY(f.session.isAuthenticated());
        // Refused on the accounts page; the offered dialog is cancelled at once.
        f.asker.onDialog = cancelAfter(-1, QString());
        QVERIFY(!f.session.CheckPrava(Right::Accounts));
        QCOMPARE(f.session.isAuthenticated(), stillAuthenticated);
        QCOMPARE(f.session.userName(), QStringLiteral("Петрова А.С."));
        // The next protected action offers the login again only when the password was needed.
        const int shown = f.asker.dialogs.size();
        f.asker.onDialog = nullptr;
        QCOMPARE(f.session.CheckPrava(Right::AllButMechanic), stillAuthenticated);
        QCOMPARE(f.asker.dialogs.size(), shown + (stillAuthenticated ? 0 : 1));
    }

    void emptyPasswordLogsInOnChoosingTheName()
    {
        UsersFixture f;
        f.addAccount(QStringLiteral("Иванов И.И."), QStringLiteral("Механик"), QStringLiteral("meh"));
        f.addAccount(QStringLiteral("Гость"), QStringLiteral("Оператор"), QString());
        f.start();
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            d.show();
            choose(d, 1);
            return waitClosed(d);
        };
        f.ui->startupLogin();
        QCOMPARE(f.dlg().result(), int(QDialog::Accepted));
        QVERIFY(f.session.isAuthenticated());
        QCOMPARE(f.session.userName(), QStringLiteral("Гость"));
    }

    void anAnswerForAnOlderTextNeverCloses()
    {
        UsersFixture f;
        addStaff(f);
        f.start();
        bool openWithExtraLetter = false;
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            d.show();
            choose(d, Accountant);
            // No event is handled between the keys: the answer for "buh" arrives when the box
            // already holds "buhx".
            QTest::keyClicks(d.Edit1, QStringLiteral("buhx"));
            (void)settle(d);
            QTest::qWait(50);
            openWithExtraLetter = d.isVisible() && !f.session.isAuthenticated();
            QTest::keyClick(d.Edit1, Qt::Key_Backspace);
            return waitClosed(d);
        };
        f.ui->startupLogin();
        QVERIFY(openWithExtraLetter);
        QCOMPARE(f.dlg().result(), int(QDialog::Accepted));
        QCOMPARE(f.session.role(), QStringLiteral("Бухгалтер"));
    }

    void twoAccountsWithOneNameChooseTheFirst()
    {
        UsersFixture f;
        f.addAccount(QStringLiteral("Двойник"), QStringLiteral("Механик"), QStringLiteral("a"));
        f.addAccount(QStringLiteral("Двойник"), QStringLiteral("Администратор"), QStringLiteral("b"));
        f.start();
        bool secondPasswordRefused = false;
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            d.show();
            choose(d, 1);
            QTest::keyClicks(d.Edit1, QStringLiteral("b"));
            (void)settle(d);
            secondPasswordRefused = d.isVisible();
            d.Edit1->clear();
            QTest::keyClicks(d.Edit1, QStringLiteral("a"));
            return waitClosed(d);
        };
        f.ui->startupLogin();
        QVERIFY(secondPasswordRefused);
        QCOMPARE(f.session.role(), QStringLiteral("Механик"));
        QCOMPARE(f.Polzovatel->text(), QStringLiteral("Механик - Двойник"));
    }

    void hostileNamesLogIn()
    {
        UsersFixture f;
        const QString quoted = QStringLiteral("O'Brien \"Бобби\" ' OR '1'='1");
        const QString longName = QString(5000, QChar(u'Щ'));
        f.addAccount(quoted, QStringLiteral("Оператор"), QStringLiteral("q'\""));
        f.addAccount(longName, QStringLiteral("Бухгалтер"), QStringLiteral("long"));
        f.addAccount(QString(), QStringLiteral("Механик"), QStringLiteral("anon"));
        f.start();
        int width = 0;
        f.asker.onDialog = [&](QDialog *d) {
            d->show();
            width = d->width();
            return loginAs(1, QStringLiteral("long"))(d);
        };
        f.ui->startupLogin();
        QVERIFY(width < 800);
        QCOMPARE(f.session.userName(), longName);
        f.asker.onDialog = loginAs(0, QStringLiteral("q'\""));
        f.ui->changeUser();
        QCOMPARE(f.session.userName(), quoted);
        QCOMPARE(f.Polzovatel->text(), QStringLiteral("Оператор - ") + quoted);
        f.asker.onDialog = loginAs(2, QStringLiteral("anon"));
        f.ui->changeUser();
        QCOMPARE(f.session.role(), QStringLiteral("Механик"));
        QCOMPARE(f.session.userName(), QString());
        f.session.LOGwrite(QStringLiteral("Вызов механика 1"));
        QCOMPARE(f.journalUsers(), QStringList{QString()});
    }

    void plainTextPasswordIsReplacedByARecord()
    {
        UsersFixture f;
        f.addAccount(QStringLiteral("Старый"), QStringLiteral("Оператор"), QStringLiteral("Tajna1"), false);
        auto stored = [&] {
            return f.t.scalar(QStringLiteral("SELECT \"Пароль\" FROM \"Пользователи\"")).toString();
        };
        f.start();
        // The wrong case is refused and leaves the value as it was.
        bool refused = false;
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            d.show();
            choose(d, 0);
            QTest::keyClicks(d.Edit1, QStringLiteral("tajna1"));
            (void)settle(d);
            refused = d.isVisible();
            d.Edit1->clear();
            QTest::keyClicks(d.Edit1, QStringLiteral("Tajna1"));
            return waitClosed(d);
        };
        f.ui->startupLogin();
        QVERIFY(refused);
        QCOMPARE(f.dlg().result(), int(QDialog::Accepted));
        const QString record = stored();
        QVERIFY(Passwords::isRecord(record));
        QVERIFY(!record.contains(QStringLiteral("Tajna1")));
        QVERIFY(Passwords::verify(QStringLiteral("Tajna1"), record).ok);
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT count(*) FROM \"Журнал\"")).toInt(), 0);

        // The next start logs in with the same password against the record.
        f.ui.reset();
        f.start();
        f.asker.onDialog = loginAs(0, QStringLiteral("Tajna1"));
        f.ui->startupLogin();
        QVERIFY(f.session.isAuthenticated());
        QCOMPARE(stored(), record);
    }

    void refusedActionRunsAgainAfterTheLogin_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("loginAs");   // -1: "Отмена"
        QTest::addColumn<int>("runs");
        const int all = int(Right::AllButMechanic), settings = int(Right::Settings), accounts = int(Right::Accounts);
        QTest::newRow("new payment document, Бухгалтер") << all << int(Accountant) << 1;
        QTest::newRow("delete billing document, Оператор") << all << int(Operator) << 1;
        QTest::newRow("settings, Бухгалтер") << settings << int(Accountant) << 1;
        QTest::newRow("settings, Оператор") << settings << int(Operator) << 0;
        QTest::newRow("accounts, Бухгалтер") << accounts << int(Accountant) << 0;
        QTest::newRow("accounts, Программист") << accounts << int(Programmer) << 1;
        QTest::newRow("another Механик") << all << int(Mechanic) << 0;
        QTest::newRow("cancelled") << all << -1 << 0;
    }
    void refusedActionRunsAgainAfterTheLogin()
    {
        QFETCH(int, right);
        QFETCH(int, loginAs);
        QFETCH(int, runs);
        UsersFixture f;
        addStaff(f);
        startAs(f, Mechanic);
        QCOMPARE(f.session.role(), QStringLiteral("Механик"));

        int ran = 0, checks = 0;
        std::function<void()> action = [&] {
            ++checks;
            if (!f.session.CheckPrava(Right(right))) return;
            ++ran;
        };
        QString explanation;
        f.asker.onDialog = [&](QDialog *d) {
            explanation = static_cast<TePasvord *>(d)->explanation();
            return loginAs >= 0 ? test::loginAs(loginAs, QString::fromLatin1(kPasswords[loginAs]))(d)
                                : cancelAfter(-1, QString())(d);
        };
        action();
        QCOMPARE(explanation, Session::refusalText());
        QCOMPARE(ran, runs);
        QCOMPARE(f.asker.dialogs.size(), 2);   // start-up and the one offer
        QVERIFY(f.asker.asked.isEmpty());       // a refusal says nothing
        QCOMPARE(f.closeRequests, 0);
        if (runs) {
            action();   // passes now without asking
            QCOMPARE(ran, 2);
            QCOMPARE(f.asker.dialogs.size(), 2);
        }
    }

    void windowRightsFollowTheRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("systemMenu");
        QTest::addColumn<bool>("allData");
        QTest::addColumn<bool>("mayEdit");
        QTest::newRow("Администратор") << QStringLiteral("Администратор") << true << false << true;
        QTest::newRow("Программист") << QStringLiteral("Программист") << true << true << true;
        QTest::newRow("Бухгалтер") << QStringLiteral("Бухгалтер") << false << false << true;
        QTest::newRow("Оператор") << QStringLiteral("Оператор") << false << false << true;
        QTest::newRow("Механик") << QStringLiteral("Механик") << false << false << false;
        QTest::newRow("other text") << QStringLiteral("администратор") << false << false << true;
    }
    void windowRightsFollowTheRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, systemMenu);
        QFETCH(bool, allData);
        QFETCH(bool, mayEdit);
        UsersFixture f;
        f.addAccount(QStringLiteral("Первый"), role, QStringLiteral("1"));
        f.addAccount(QStringLiteral("Сидоров"), QStringLiteral("Администратор"), QStringLiteral("adm"));
        f.start();
        QVERIFY(f.systemHidden());
        // Edit mode goes by the role alone, before any password.
        QCOMPARE(f.session.mayEdit(), mayEdit);
        // After an Администратор, so that hiding is seen as well as showing.
        f.asker.onDialog = loginAs(1, QStringLiteral("adm"));
        f.ui->startupLogin();
        QVERIFY(f.systemShown());
        f.N8->setEnabled(true);
        f.asker.onDialog = loginAs(0, QStringLiteral("1"));
        f.ui->changeUser();
        QCOMPARE(f.session.role(), role);
        QCOMPARE(f.systemShown(), systemMenu);
        QCOMPARE(f.systemHidden(), !systemMenu);
        if (systemMenu) QCOMPARE(f.N8->isEnabled(), allData);
        QCOMPARE(f.Polzovatel->text(), role + QStringLiteral(" - Первый"));
    }

    void changeOfUserFromMenuKeyAndLabel()
    {
        UsersFixture f;
        addStaff(f);
        f.start();
        QStringList explanations;
        f.asker.onDialog = [&](QDialog *d) {
            explanations << static_cast<TePasvord *>(d)->explanation();
            return int(QDialog::Rejected);
        };
        f.SmenaPolzovatela->trigger();
        QTest::mouseDClick(f.Polzovatel, Qt::LeftButton);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTest::keyClick(&f.window, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(explanations, QStringList(3, Session::changeUserText()));
        QVERIFY(explanations[0].contains(QStringLiteral("завер")));
        QVERIFY(!Session::refusalText().contains(QStringLiteral("завер")));
    }

    void dialogClosesOnlyThroughItsOwnRules()
    {
        UsersFixture f;
        addStaff(f);
        f.start();
        bool survivedClose = false, survivedEnter = false, focusMoved = false;
        f.asker.onDialog = [&](QDialog *dialog) {
            auto &d = static_cast<TePasvord &>(*dialog);
            d.show();
            (void)QTest::qWaitForWindowActive(&d);
            d.close();
            survivedClose = d.isVisible();
            d.DBLookupComboBox1->setFocus();
            QTest::keyClick(d.DBLookupComboBox1, Qt::Key_Return);
            focusMoved = d.focusWidget() == d.Edit1;
            QTest::keyClick(d.Edit1, Qt::Key_Return);   // no default button
            (void)settle(d);
            survivedEnter = d.isVisible();
            QTest::keyClick(d.Edit1, Qt::Key_Escape);   // "Отмена"
            return d.isVisible() ? -1 : d.result();
        };
        QVERIFY(!f.session.CheckPrava(Right::AllButMechanic));
        QVERIFY(survivedClose);
        QVERIFY(focusMoved);
        QVERIFY(survivedEnter);
        QVERIFY(!f.dlg().isVisible());
        QCOMPARE(f.closeRequests, 0);
    }
};

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
