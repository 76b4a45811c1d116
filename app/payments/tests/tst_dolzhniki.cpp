// "Должники..." on the assembled program: the debt of each client as the status bar shows it,
// sorting, the register switch and the search, Enter to the client, the list on paper and the
// reminder letters from one preview.

#include "debtorsfixture.h"
#include "dolzhniki.h"
#include "enterpasvord.h"
#include "passwords.h"
#include "payments.h"
#include "pechat.h"
#include "previewwindow.h"
#include "programfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace mirav;
using namespace mirav::payments;
using namespace mirav::test;

namespace {

struct Fixture : DebtorsIn<ProgramFixture> {
    TDolzhniki *w = nullptr;

    Fixture() : DebtorsIn(Setup{.now = kDebtNow}) {}
    void assembled() override { w = &program->dolzhniki(); }
    // "Должники..." as the user reaches it: the item of the menu "Документы".
    void menu()
    {
        auto *documents = baza->findChild<QMenu *>(QStringLiteral("Dokumets"));
        QAction *item = baza->findChild<QAction *>(QStringLiteral("mnDolzhniki"));
        QVERIFY(documents && item && documents->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("Должники..."));
        item->trigger();
    }
    void shown()
    {
        menu();
        QVERIFY(w->isVisible());
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Client numbers of the lines in the order shown.
    QList<int> order() const
    {
        QList<int> out;
        for (int r = 0; r < w->view()->rowCount(); ++r)
            out << w->view()->index(r, DebtorModel::Number).data().toInt();
        return out;
    }
    int rowOf(int client) const { return int(order().indexOf(client)); }
    void goToLine(int client)
    {
        w->GridDolzhniki->setFocus();
        w->GridDolzhniki->setCurrentIndex(w->view()->index(rowOf(client), DebtorModel::Client));
    }
    // The debt the list shows for a client, 0 when it is not listed.
    qint64 listed(int client) const
    {
        const int r = rowOf(client);
        if (r < 0) return 0;
        return Money::parse(w->view()->index(r, DebtorModel::Debt).data().toString()).value_or(Money()).ticks() / Money::Scale;
    }
    int current() const { return baza->data().Klient.value(QStringLiteral("№")).toInt(); }
};

void press(int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }

void clickHeader(QTableView *grid, int column)
{
    QHeaderView *h = grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
}

// The preview of the letters as the asker shows it; `play` runs with it on screen.
std::function<int(QDialog *)> inPreview(std::function<void(report::PreviewWindow &)> play)
{
    return [=](QDialog *d) {
        auto *p = qobject_cast<report::PreviewWindow *>(d);
        if (!p) return int(QDialog::Rejected);
        p->show();
        play(*p);
        return p->result();
    };
}

// A page's texts, the lines a text was wrapped into joined again.
QString pageText(const report::Page &page) { return page.texts().join(u' ').replace(u'\n', u' '); }

} // namespace

class TstDolzhniki : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fixture's clients, each in a register its devices are in.
    void debtPerClientEqualsTheStatusBar_data()
    {
        QTest::addColumn<int>("client");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("debt");
        const int kkm = int(BaseType::KKM), vesy = int(BaseType::Vesy), counters = int(BaseType::Schetchiki);
        QTest::newRow("one device") << 201 << kkm << 300;
        QTest::newRow("two devices") << 202 << kkm << 800;
        QTest::newRow("on call") << 203 << kkm << 0;
        QTest::newRow("archived device") << 204 << kkm << 150;
        QTest::newRow("months without rows") << 205 << kkm << 600;
        QTest::newRow("a month holding 0") << 206 << kkm << 150;
        QTest::newRow("two registers: cash register") << 207 << kkm << 100;
        QTest::newRow("two registers: scales") << 207 << vesy << 200;
        QTest::newRow("no ДатаТО") << 208 << kkm << 0;
        QTest::newRow("all paid") << 209 << kkm << 0;
        QTest::newRow("banknote counters") << 210 << counters << 390;
        QTest::newRow("a row before the grid") << 211 << kkm << 1350;
    }
    void debtPerClientEqualsTheStatusBar()
    {
        QFETCH(int, client);
        QFETCH(int, base);
        QFETCH(int, debt);
        Fixture f;
        f.open();
        f.shown();
        f.w->setRegister(BaseType(base));
        QCOMPARE(f.listed(client), qint64(debt));
        QVERIFY(f.baza->showClient(BaseType(base), client));
        QCOMPARE(f.current(), client);
        QCOMPARE(f.baza->statusText(3), debtText(Money::fromRoubles(debt)));
    }

    void sortingRegistersAndSearch()
    {
        Fixture f;
        f.open();
        f.shown();
        QCOMPARE(f.w->ComboReestr->currentText(), QStringLiteral("ККМ"));
        // Largest debt first.
        QCOMPARE(f.order().mid(0, 3), (QList<int>{211, 202, 205}));
        QCOMPARE(f.order().last(), 207);
        QCOMPARE(f.w->LabelItogo->text(), QStringLiteral("Должников: 7, долг 3450,00 р.   Отмечено: 0"));
        clickHeader(f.w->GridDolzhniki, DebtorModel::Number);
        QCOMPARE(f.order(), (QList<int>{201, 202, 204, 205, 206, 207, 211}));
        clickHeader(f.w->GridDolzhniki, DebtorModel::Number);
        QCOMPARE(f.order(), (QList<int>{211, 207, 206, 205, 204, 202, 201}));
        // Owing since Март-25, Сентябрь-25, Декабрь-25, Январь-26, then the three since Февраль-26.
        clickHeader(f.w->GridDolzhniki, DebtorModel::Since);
        QCOMPARE(f.order().mid(0, 4), (QList<int>{211, 205, 202, 201}));

        // The register switch, by keyboard.
        f.w->ComboReestr->setFocus();
        press(Qt::Key_Down);
        QCOMPARE(f.order(), QList<int>{207});
        QCOMPARE(f.w->LabelItogo->text(), QStringLiteral("Должников: 1, долг 200,00 р.   Отмечено: 0"));
        press(Qt::Key_Down);
        QCOMPARE(f.order(), QList<int>{210});
        press(Qt::Key_Down);
        QCOMPARE(f.w->ComboReestr->currentText(), QStringLiteral("Все реестры"));
        QCOMPARE(f.order().size(), 8);
        QCOMPARE(f.listed(207), 300);
        QCOMPARE(f.w->LabelItogo->text(), QStringLiteral("Должников: 8, долг 4040,00 р.   Отмечено: 0"));

        // The search narrows by contract number or name, and the totals follow it.
        f.w->EditPoisk->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        QCOMPARE(f.order(), QList<int>{202});
        QCOMPARE(f.w->LabelItogo->text(), QStringLiteral("Должников: 1, долг 800,00 р.   Отмечено: 0"));
        f.w->EditPoisk->setText(QStringLiteral("СТРОК"));
        QCOMPARE(f.order(), QList<int>{205});
        f.w->EditPoisk->clear();
        QCOMPARE(f.order().size(), 8);
    }

    void enterShowsTheClientInTheMainWindow()
    {
        Fixture f;
        f.open();
        f.shown();
        f.goToLine(205);
        press(Qt::Key_Return);
        QCOMPARE(f.current(), 205);
        QCOMPARE(f.baza->statusText(3), QStringLiteral("600р."));
        // Another register: the main window follows.
        f.w->setRegister(std::nullopt);
        f.goToLine(210);
        press(Qt::Key_Enter);
        QCOMPARE(f.baza->registerCaption(), QStringLiteral("Счётчики"));
        QCOMPARE(f.current(), 210);
        QCOMPARE(f.baza->statusText(3), QStringLiteral("390р."));
        // Not while a payment is being entered there.
        f.program->payments().ToolButton27Click();
        f.goToLine(201);
        press(Qt::Key_Return);
        QCOMPARE(f.current(), 210);
        QCOMPARE(f.asker.lastText(), QStringLiteral("Невозможен переход к другому заказчику, пока не сохраните документ Кассовый чек!"));
    }

    void remindersFromOnePreview()
    {
        Fixture f;
        f.open();
        f.shown();
        // Two clients checked by keyboard, in the order shown: 202 (800) before 201 (300).
        for (int client : {201, 202}) {
            f.goToLine(client);
            press(Qt::Key_Space);
        }
        QVERIFY(f.w->LabelItogo->text().endsWith(QStringLiteral("Отмечено: 2")));
        const int letters = f.count(QStringLiteral("SELECT count(*) FROM \"Исходящие\""));
        QStringList before, after;
        bool enabledAfter = true;
        f.asker.onDialog = inPreview([&](report::PreviewWindow &p) {
            for (const report::Page &page : p.document().pages) before << pageText(page);
            QVERIFY(p.commandAction());
            QCOMPARE(p.commandAction()->text(), QStringLiteral("Создать письма"));
            p.commandAction()->trigger();
            enabledAfter = p.commandAction()->isEnabled();
            QCOMPARE(p.commandAction()->text(), QStringLiteral("Письма созданы"));
            for (const report::Page &page : p.document().pages) after << pageText(page);
            p.accept();
        });
        f.w->btnNapominania->click();
        QCOMPARE(before.size(), 2);
        QVERIFY(before[0].contains(QStringLiteral("ООО «Два аппарата»")));
        QVERIFY(before[0].contains(QStringLiteral("Задолженность составляет 800,00 р. (Восемьсот рублей 00 копеек)")));
        QVERIFY(before[0].contains(QStringLiteral("за Декабрь-25 – Февраль-26")));
        QVERIFY(before[0].contains(QStringLiteral("от 20.03.2026г.   № ")));
        QVERIFY(before[1].contains(QStringLiteral("ООО «Один»")));
        QVERIFY(before[1].contains(QStringLiteral("Триста рублей 00 копеек")));
        QVERIFY(!enabledAfter);

        // Written in the order shown, numbered, with one journal line.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"Исходящие\"")), letters + 2);
        const int first = f.count(QStringLiteral("SELECT \"№\" FROM \"Исходящие\" WHERE \"Кому\" = 'ООО «Два аппарата»'"));
        QCOMPARE(f.count(QStringLiteral("SELECT \"№\" FROM \"Исходящие\" WHERE \"Кому\" = 'ООО «Один»'")), first + 1);
        QVERIFY(after[0].contains(QStringLiteral("от 20.03.2026г.   № %1").arg(first)));
        QVERIFY(after[1].contains(QStringLiteral("от 20.03.2026г.   № %1").arg(first + 1)));
        QCOMPARE(f.journal().filter(QStringLiteral("напоминаний")), QStringList{QStringLiteral("Создание напоминаний: 2 письма / ")});
        QVERIFY(f.w->LabelItogo->text().endsWith(QStringLiteral("Отмечено: 0")));
    }

    void nothingWrittenOnCancelOrRefusal()
    {
        Fixture f;
        f.open();
        f.shown();
        f.goToLine(211);
        press(Qt::Key_Space);
        // Closed without "Создать письма".
        int pages = 0;
        f.asker.onDialog = inPreview([&](report::PreviewWindow &p) {
            pages = int(p.document().pages.size());
            p.reject();
        });
        f.w->btnNapominania->click();
        QCOMPARE(pages, 1);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"Исходящие\"")), 0);
        QVERIFY(f.journal().filter(QStringLiteral("напоминаний")).isEmpty());
        QVERIFY(f.w->LabelItogo->text().endsWith(QStringLiteral("Отмечено: 1")));

        // The write refused.
        f.t.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"Исходящие\" BEGIN SELECT RAISE(ABORT, 'отказ'); END"));
        pages = 0;
        bool stays = false;
        f.asker.onDialog = inPreview([&](report::PreviewWindow &p) {
            pages = int(p.document().pages.size());
            p.commandAction()->trigger();
            stays = p.commandAction()->isEnabled() && p.isVisible();
            p.reject();
        });
        f.w->btnNapominania->click();
        QCOMPARE(pages, 1);
        QVERIFY(stays);
        QVERIFY2(f.asker.lastText().startsWith(QStringLiteral("Письма не созданы: ")), qPrintable(f.asker.lastText()));
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"Исходящие\"")), 0);
        QVERIFY(f.journal().filter(QStringLiteral("напоминаний")).isEmpty());
        // The check stays for another try.
        QVERIFY(f.w->LabelItogo->text().endsWith(QStringLiteral("Отмечено: 1")));
    }

    void aBadTextIsRefusedBeforeThePreview()
    {
        Fixture f;
        f.t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"ТекстНапоминания\" = ?"), {QStringLiteral("Долг {[Долг]} р.\nЗа {[МесяцыДолгa]}")});
        f.open();
        f.shown();
        f.goToLine(201);
        press(Qt::Key_Space);
        f.asker.dialogs.clear();
        f.w->btnNapominania->click();
        QCOMPARE(f.asker.dialogs, QStringList());
        QVERIFY2(f.asker.lastText().startsWith(QStringLiteral("Ошибка в тексте напоминания, строка 2: нет поля «МесяцыДолгa»")),
                 qPrintable(f.asker.lastText()));
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"Исходящие\"")), 0);
        // Nothing checked: told so, nothing shown.
        f.w->btnSnyat->click();
        f.w->btnNapominania->click();
        QCOMPARE(f.asker.dialogs, QStringList());
        QVERIFY(f.asker.lastText().startsWith(QStringLiteral("Отметьте должников")));
    }

    void theListOnPaper()
    {
        Fixture f;
        // Enough debtors for a second page.
        for (int i = 0; i < 60; ++i) {
            f.client(300 + i, QStringLiteral("ООО «Должник %1»").arg(i), 100, 100 + i);
            f.months(f.device(300 + i, Debtors::Kkm, QStringLiteral("Касби-02Ф №%1").arg(300 + i), QDate(2025, 12, 31)), {"Январь-26"}, {});
        }
        f.open();
        RecordingOutput out;
        f.program->pechat().setOutput(&out);
        f.shown();
        f.w->btnProsmotr->click();
        QCOMPARE(out.previews.size(), 1);
        const report::Document &doc = out.previews.first();
        QVERIFY(doc.pages.size() >= 2);
        QVERIFY(pageText(doc.pages.first()).contains(QStringLiteral("Задолженность по техническому обслуживанию на 20.03.2026")));
        QVERIFY(pageText(doc.pages.first()).contains(QStringLiteral("Реестр: ККМ")));
        for (int p = 0; p < doc.pages.size(); ++p)
            QVERIFY(doc.pages[p].texts().contains(QStringLiteral("Страница %1").arg(p + 1)));
        // Each of them owes January and February: the grid's row of February is made first.
        QVERIFY(pageText(doc.pages.last()).contains(QStringLiteral("Итого: должников 67, долг 15450,00 р.")));
        // The lines in the order the window shows them.
        QStringList names;
        for (const report::Page &page : doc.pages)
            for (const report::PageItem *item : page.itemsOf(QStringLiteral("QRDetail1"))) names << item->text();
        QCOMPARE(names.size(), 67);
        QCOMPARE(names.first(), QStringLiteral("ООО «Старый долг»"));
        QCOMPARE(names[1], QStringLiteral("ООО «Два аппарата»"));
        // Straight to the printer, the same.
        f.w->btnPechat->click();
        QCOMPARE(out.prints.size(), 1);
        QCOMPARE(out.prints.first().pages.size(), doc.pages.size());
    }

    void rightsOfTheRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Механик") << "Механик" << false;
        QTest::newRow("Оператор") << "Оператор" << true;
        QTest::newRow("Бухгалтер") << "Бухгалтер" << true;
    }
    void rightsOfTheRoles()
    {
        QFETCH(QString, role);
        QFETCH(bool, opens);
        Fixture f;
        Passwords::setIterations(1000);
        f.t.exec(QStringLiteral("INSERT INTO \"Пользователи\" (\"Пользователь\", \"Пароль\", \"Права\") VALUES (?, ?, ?)"),
                 {QStringLiteral("Сотрудник"), Passwords::makeRecord(QStringLiteral("p")), role});
        // The start-up login.
        f.asker.onDialog = [](QDialog *d) {
            auto &login = static_cast<TePasvord &>(*d);
            login.show();
            login.DBLookupComboBox1->setCurrentIndex(0);
            Q_EMIT login.DBLookupComboBox1->activated(0);
            QTest::keyClicks(login.Edit1, QStringLiteral("p"));
            if (!QTest::qWaitFor([&] { return !login.isVisible(); }, 5000)) return -1;
            return login.result();
        };
        f.open();
        Passwords::setIterations(0);
        QVERIFY(f.baza->session().isAuthenticated());
        // A refusal offers the login again; it is cancelled here.
        f.asker.onDialog = [](QDialog *d) { return int(QDialog::Rejected); };
        f.asker.dialogs.clear();
        f.menu();
        QCOMPARE(f.w->isVisible(), opens);
        QCOMPARE(f.asker.dialogs, opens ? QStringList() : QStringList{QStringLiteral("ePasvord")});
    }
};

QTEST_MAIN(TstDolzhniki)
#include "tst_dolzhniki.moc"
