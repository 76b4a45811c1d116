// "Выписка банка..." on the assembled program: the rights, the refusals, the window driven by the
// keyboard and the refresh of the main window after the load.

#include "passwords.h"
#include "statementfixture.h"
#include "vypiska.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace mirav;
using namespace mirav::payments;
using namespace mirav::test;

namespace {

// Each test gets its own firm with "Резервирование" at 0 and a statement file that matches the
// seeded clients, plus helpers that reach the main window the way a user does.
struct Fixture : Clients {
    QString file;

    Fixture()
    {
        firm({{"Резервирование", 0}});
        // write() truncates, so a later write, such as the cut file in refusedBeforeTheWindow,
        // replaces this matching statement rather than following it.
        file = t.folder() + QStringLiteral("/vypiska.txt");
        write(matchingStatement());
    }
    void write(const QByteArray &bytes)
    {
        QFile f(file);
        // A failed QVERIFY here only returns from write(); the test goes on, but the failure is
        // recorded.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void showClient(int number)
    {
        // Moving to the client and calling updateStatus makes the main window's status texts
        // follow that client; statusText(3) is the debt the tests compare.
        baza->data().Klient.locate(QStringLiteral("№"), number);
        baza->updateStatus();
    }
    // "Выписка банка..." as the user reaches it: the item of the menu "Сервис".
    void menu()
    {
        // The menu and the item are both checked before the trigger, so an item that was renamed
        // or moved fails here instead of silently skipping the load.
        auto *servisu = baza->findChild<QMenu *>(QStringLiteral("Servisu"));
        QAction *item = baza->findChild<QAction *>(QStringLiteral("VypiskaBanka"));
        QVERIFY(servisu && item && servisu->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("Выписка банка..."));
        item->trigger();
    }
};

// A dialog on screen with the keyboard's focus, as the asker shows it.
void shown(QDialog &d)
{
    // The wait matters because press() sends keys to QApplication::focusWidget(); without an
    // active dialog those keys would reach the main window.
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
}

// Plays the window as a person would; `play` runs with the window shown.
std::function<int(QDialog *)> inWindow(std::function<void(TVypiska &)> play, std::function<int(QDialog *)> other = {})
{
    // This becomes the asker's onDialog hook. For "Vypiska" it shows the window, runs play and
    // returns the result as exec would. Any other dialog goes to `other`, or is rejected when
    // there is none.
    return [=](QDialog *d) {
        if (d->objectName() != QStringLiteral("Vypiska")) return other ? other(d) : int(QDialog::Rejected);
        auto &w = static_cast<TVypiska &>(*d);
        shown(w);
        play(w);
        return w.result();
    };
}

// This works only after shown() has made the dialog active, since the key goes to whatever widget
// holds the focus.
void press(int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }

void goToLine(TVypiska &w, int line)
{
    // Focus comes first so the next press lands on the grid. The column is Payer, not Date, which
    // shows that Space and Enter work from any cell of a line.
    w.GridVypiska->setFocus();
    w.GridVypiska->setCurrentIndex(w.GridVypiska->model()->index(line, StatementModel::Payer));
}

QString cell(TVypiska &w, int line, int column) { return w.GridVypiska->model()->index(line, column).data().toString(); }

} // namespace

class TstVypiska : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsWhatTheUserChose()
    {
        Fixture f;
        f.open();
        f.showClient(101);
        // January and February owed at 150.
        QCOMPARE(f.baza->statusText(3), QStringLiteral("300р."));
        f.asker.fileNames = {f.file};
        QString shownTotals;
        f.asker.onDialog = inWindow(
            [&](TVypiska &w) {
                QVERIFY(w.LabelSchet->text().contains(QStringLiteral("Выписка по счёту 40702810762020001234 за 01.03.2026–20.03.2026")));
                QVERIFY(w.LabelWarning->isHidden());
                QCOMPARE(w.GridVypiska->model()->rowCount(), 9);
                QCOMPARE(cell(w, 0, StatementModel::Months), QStringLiteral("Январь-26, Февраль-26 (Касби-03Ф)"));
                QCOMPARE(cell(w, 3, StatementModel::State), QStringLiteral("не сопоставлен"));
                QCOMPARE(cell(w, 5, StatementModel::State), QStringLiteral("не наш счёт"));
                // The window opens on the first line that needs a client.
                QCOMPARE(w.GridVypiska->currentIndex().row(), 2);
                // Ромашка's second payment is left out: Space on its line.
                goToLine(w, 7);
                press(Qt::Key_Space);
                QCOMPARE(w.GridVypiska->model()->index(7, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
                QCOMPARE(cell(w, 7, StatementModel::Months), QString());
                // The unknown payer is the cafe: Enter, its contract number typed, Enter.
                goToLine(w, 3);
                // Enter on the grid opens VyborKlienta through the second hook. That hook types
                // "18" into the search field, which matches the cafe's contract, and presses
                // Enter, so the line becomes "к загрузке" with January spread.
                press(Qt::Key_Return);
                QCOMPARE(cell(w, 3, StatementModel::Client), QStringLiteral("ИП Сафин (кафе)"));
                QCOMPARE(cell(w, 3, StatementModel::State), QStringLiteral("к загрузке"));
                QCOMPARE(cell(w, 3, StatementModel::Months), QStringLiteral("Январь-26 (Меркурий-115Ф)"));
                // The totals are read before the click, because a successful load closes the
                // window.
                shownTotals = w.LabelItogo->text();
                w.btnZagruzit->click();
            },
            [](QDialog *d) {
                if (d->objectName() != QStringLiteral("VyborKlienta")) return int(QDialog::Rejected);
                shown(*d);
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("18"));
                press(Qt::Key_Return);
                return d->result();
            });
        f.menu();
        QCOMPARE(f.asker.dialogs, (QStringList{QStringLiteral("Vypiska"), QStringLiteral("VyborKlienta")}));
        // There is no "не распределено" part, so the three checked payments were spread in full.
        QCOMPARE(shownTotals, QStringLiteral("Отмечено: 3 платежа на сумму 600,00 р.; по месяцам 600,00 р."));
        // The load showed no message box; lastText() explains any that did appear.
        QVERIFY2(f.asker.asked.isEmpty(), qPrintable(f.asker.lastText()));

        QCOMPARE(f.paid(f.deviceOf(101)), QStringLiteral("Январь-26:1,Февраль-26:1"));
        QCOMPARE(f.paid(f.deviceOf(103)), QStringLiteral("Январь-26:4"));
        // mid(1) skips the startup entry. Each loaded document gets its own line, followed by one
        // summary line for the whole load.
        QCOMPARE(f.journal().mid(1), (QStringList{QStringLiteral("Ввод оплаты №1 от 05.03.2026"), QStringLiteral("Ввод оплаты №2 от 06.03.2026"),
                                                  QStringLiteral("Ввод оплаты №4 от 07.03.2026"),
                                                  QStringLiteral("Загрузка выписки банка за 01.03.2026–20.03.2026: 3 платежа на сумму 600,00 р.")}));
        // The main window shows the loaded document, and the debt less what was spread.
        QCOMPARE(f.baza->data().Plata.recordCount(), 1);
        // The debt reads 0 because a successful load calls updateStatus on the main window.
        QCOMPARE(f.baza->statusText(3), QStringLiteral("0р."));
    }

    void cancelWritesNothing()
    {
        Fixture f;
        f.open();
        f.asker.fileNames = {f.file};
        f.asker.onDialog = inWindow([](TVypiska &w) { w.btnOtmena->click(); });
        // Counting before and after shows that Отмена leaves both tables untouched. The journal
        // holds only the startup entry.
        const int documents = f.count(QStringLiteral("Платёжка")), months = f.count(QStringLiteral("Оплата"));
        f.menu();
        QCOMPARE(f.asker.dialogs, QStringList{QStringLiteral("Vypiska")});
        QCOMPARE(f.count(QStringLiteral("Платёжка")), documents);
        QCOMPARE(f.count(QStringLiteral("Оплата")), months);
        QCOMPARE(f.journal(), QStringList{QStringLiteral("Запуск программы")});
    }

    void aRefusedWriteKeepsTheWindow()
    {
        Fixture f;
        f.open();
        // The trigger refuses only the summary line that starts with "Загрузка". The document
        // counts that are compared afterwards show that nothing of the write remains.
        f.t.exec(QStringLiteral("CREATE TRIGGER refuse_journal BEFORE INSERT ON \"Журнал\" WHEN NEW.\"Действие\" LIKE 'Загрузка%' "
                                "BEGIN SELECT RAISE(ABORT, 'journal refused'); END"));
        const int documents = f.count(QStringLiteral("Платёжка")), months = f.count(QStringLiteral("Оплата"));
        f.asker.fileNames = {f.file};
        bool stayed = false, keptChoice = false;
        f.asker.onDialog = inWindow([&](TVypiska &w) {
            goToLine(w, 7);
            press(Qt::Key_Space);
            w.btnZagruzit->click();
            // A failed write leaves the window open and not accepted.
            stayed = w.isVisible() && w.result() != QDialog::Accepted;
            keptChoice = w.GridVypiska->model()->index(7, 0).data(Qt::CheckStateRole).toInt() == Qt::Unchecked &&
                         w.GridVypiska->model()->index(0, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            w.btnOtmena->click();
        });
        f.menu();
        QVERIFY(stayed);
        QVERIFY(keptChoice);
        // Exactly one message is expected, under the window's title, telling the user the
        // statement was read again.
        QCOMPARE(f.asker.asked.size(), 1);
        QCOMPARE(f.asker.asked[0].title, QStringLiteral("Загрузка выписки банка"));
        QVERIFY2(f.asker.lastText().contains(QStringLiteral("Выписка прочитана заново")), qPrintable(f.asker.lastText()));
        QCOMPARE(f.count(QStringLiteral("Платёжка")), documents);
        QCOMPARE(f.count(QStringLiteral("Оплата")), months);
        QCOMPARE(f.journal(), QStringList{QStringLiteral("Запуск программы")});
    }

    void refusedBeforeTheWindow_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("message");
        QTest::newRow("a cut file") << "cut" << "Выписка «vypiska.txt» не загружена.\nФайл выписки обрезан: нет строки «КонецФайла»";
        QTest::newRow("a payment being entered") << "entry" << "Загрузка выписки банка невозможна, пока не сохраните оплату!";
    }
    void refusedBeforeTheWindow()
    {
        QFETCH(QString, why);
        QFETCH(QString, message);
        Fixture f;
        f.open();
        f.showClient(101);
        // chopped(12) removes the end of the file, including the "КонецФайла" line the parser
        // requires.
        if (why == QStringLiteral("cut")) f.write(matchingStatement().chopped(12));
        else {
            // These clicks leave a payment being entered, which unsavedWork reports as "оплату".
            f.baza->findChild<QToolButton *>(QStringLiteral("btnOlpata"))->click();
            f.baza->findChild<QToolButton *>(QStringLiteral("ToolButton27"))->click();
        }
        f.asker.fileNames = {f.file};
        f.menu();
        QVERIFY(f.asker.dialogs.isEmpty());
        QVERIFY2(f.asker.lastText().startsWith(message), qPrintable(f.asker.lastText()));
        // The entry refusal comes before the file is asked for, so its queued name is still there;
        // the cut file was asked for and taken.
        QCOMPARE(int(f.asker.fileNames.size()), why == QStringLiteral("entry") ? 1 : 0);
    }

    void rightsOfTheRoles_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<bool>("opens");
        // Account numbers follow the order in which the accounts are created below.
        QTest::newRow("Механик") << 0 << false;
        QTest::newRow("Оператор") << 1 << false;
        QTest::newRow("Бухгалтер") << 2 << true;
        QTest::newRow("Администратор") << 3 << true;
    }
    void rightsOfTheRoles()
    {
        QFETCH(int, account);
        QFETCH(bool, opens);
        Fixture f;
        for (const auto &[name, role] : {std::pair{"Петров П.П.", "Механик"}, {"Галиев И.Ф.", "Оператор"}, {"Иванова А.С.", "Бухгалтер"},
                                         {"Сидоров К.К.", "Администратор"}})
            f.account(QString::fromUtf8(name), QString::fromUtf8(role), QStringLiteral("p"));
        // The login goes through the asker hook with the chosen account and the shared password.
        f.asker.onDialog = loginAs(account, QStringLiteral("p"));
        f.open();
        // A refusal offers the login again; it is cancelled here.
        f.asker.onDialog = cancelLogin();
        f.asker.dialogs.clear();
        f.asker.fileNames = {f.file};
        f.menu();
        Passwords::setIterations(0);
        // The file is asked for only when the role may open the window.
        QCOMPARE(f.asker.fileNames.empty(), opens);
        QCOMPARE(f.asker.dialogs, opens ? QStringList{QStringLiteral("Vypiska")} : QStringList{QStringLiteral("ePasvord")});
    }
};

QTEST_MAIN(TstVypiska)
#include "tst_vypiska.moc"
