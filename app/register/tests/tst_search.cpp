// The search pop-up on the assembled program, offscreen: type-ahead over clients and devices,
// the refresh after it, the mode switch, "**" with "Найти далее", and the outline rule.

#include "pictures.h"
#include "programfixture.h"
#include "registerdialogs.h"
#include "searchlogic.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace mirav;

namespace {

struct Fixture : test::ProgramFixture {
    TFinds *finds = nullptr;

    Fixture() { firm({{"Резервирование", 0}, {"Название", "Техсервис"}}); }
    void client(int number, const QString &name, const QStringList &models)
    {
        ProgramFixture::client(number, {{"Имя", name}});
        for (const QString &m : models) device(number, {{"Модель", m}});
    }
    // Clients in this order: two of the same name, names in both cases and scripts.
    void people()
    {
        client(100, "Сидоров С.С.", {"Астра-100Ф №11"});
        client(200, "Петров П.П.", {"Касби-02Ф №21"});
        client(300, "ООО «Ива»", {"АМС-100Ф №31"});
        client(400, "Петров П.П.", {"Меркурий-115Ф №41", "Касби-02Ф №42"});
        client(500, "ИП Иванова", {"Орион-100Ф №51"});
    }
    void assembled() override { finds = &program->registerDialogs().finds(); }
    TFinds &show()
    {
        button("btFinds")->click();
        return *finds;
    }
    // Keys go where a keyboard sends them: to the focus widget (the box, not its inner line).
    QWidget *focus()
    {
        QWidget *w = QApplication::focusWidget();
        if (!w) qFatal("no focus widget");
        return w;
    }
    // Letters as the keyboard gives them, Cyrillic ones included.
    void type(const QString &text)
    {
        for (QChar c : text) QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focus(), k, mods); }
    bool settled() { return QTest::qWaitFor([this] { return !finds->TimerFind->isActive(); }, 2000); }
    int shown() { return baza->findChild<QLineEdit *>("Kod")->text().toInt(); }
    QStringList tabs()
    {
        QStringList out;
        for (int i = 0; i < baza->tabs()->count(); ++i) out << baza->tabs()->tabText(i);
        return out;
    }
};

} // namespace

class TstSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pixels of a tiny picture against the rule: more than 100 away from white as the number
    // with red in the low byte; the last column never belongs.
    void outline()
    {
        QImage img(5, 3, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.setPixel(0, 0, qRgb(0, 0, 0));
        img.setPixel(1, 0, qRgb(0, 0, 0));
        img.setPixel(3, 0, qRgb(0, 0, 0));
        img.setPixel(4, 0, qRgb(0, 0, 0));       // last column
        img.setPixel(0, 1, qRgb(154, 255, 255)); // 101 from white
        img.setPixel(1, 1, qRgb(155, 255, 255)); // 100: white enough
        img.setPixel(2, 1, qRgb(255, 254, 255)); // 256: green counts from the second byte
        QRegion expected;
        expected += QRect(0, 0, 2, 1);
        expected += QRect(3, 0, 1, 1);
        expected += QRect(0, 1, 1, 1);
        expected += QRect(2, 1, 1, 1);
        QCOMPARE(outlineOf(img), expected);

        const QRegion shape = outlineOf(pictures::findsBackground().toImage());
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(!shape.contains(QPoint(300, 135)));
        QVERIFY(shape.contains(QPoint(154, 60)));
        QVERIFY(shape.contains(QPoint(34, 132)));   // the pointer
    }

    void popUp()
    {
        Fixture f;
        f.people();
        TBaza &b = f.open();
        b.move(100, 80);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        TFinds &finds = f.show();
        QVERIFY(finds.isVisible());
        QCOMPARE(finds.size(), QSize(308, 140));
        const QRect main = b.frameGeometry();
        QCOMPARE(finds.x(), main.x() + 65);
        QCOMPARE(finds.y() + finds.height(), main.y() + main.height() - 10);
        QCOMPARE(finds.mask(), outlineOf(pictures::findsBackground().toImage()));
        QVERIFY(qAbs(finds.windowOpacity() - 230.0 / 255) < 0.01);
        QVERIFY(finds.FindStr->lineEdit()->hasFocus());
        QCOMPARE(finds.NamePole->text(), QStringLiteral("в поле Заказчика"));

        QCOMPARE(QApplication::focusWidget(), finds.FindStr);
        f.type("сид");
        QCOMPARE(finds.FindStr->currentText(), QStringLiteral("Сидоров С.С."));
        f.key(Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(finds.FindStr->currentText(), QString());
        f.key(Qt::Key_Escape);
        QVERIFY(!finds.isVisible());
        // Enter takes the client found at once and closes the pop-up.
        f.show();
        f.type("петр");
        QVERIFY(finds.TimerFind->isActive());
        f.key(Qt::Key_Return);
        QVERIFY(!finds.isVisible());
        QVERIFY(!finds.TimerFind->isActive());
        QCOMPARE(f.shown(), 200);
        f.show();
        QVERIFY(finds.isVisible());
        finds.Close->trigger();
        QVERIFY(!finds.isVisible());
        // A click on the main window closes it.
        f.show();
        QVERIFY(finds.isVisible());
        QTest::mouseClick(b.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));
        QVERIFY(!finds.isVisible());
        // Enter on the main window opens it again.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &b ? focus : &b, Qt::Key_Return);
        QVERIFY(finds.isVisible());
        finds.close();
    }

    // Typing goes to the first name in view order beginning with the text, any case; the
    // refresh follows; the search text never reaches a dataset.
    void typeAhead_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("client");
        QTest::addColumn<QString>("text");
        QTest::newRow("lower case") << "сид" << 100 << "Сидоров С.С.";
        QTest::newRow("upper case") << "ООО «ИВ" << 300 << "ООО «Ива»";
        QTest::newRow("first of two names") << "петров" << 200 << "Петров П.П.";
        QTest::newRow("no match moves nothing") << "Яковлев" << 500 << "Яковлев";
    }
    void typeAhead()
    {
        QFETCH(QString, typed);
        QFETCH(int, client);
        QFETCH(QString, text);
        Fixture f;
        f.people();
        TBaza &b = f.open();
        b.ToolButton4Click();
        QCOMPARE(f.shown(), 500);
        TFinds &finds = f.show();
        f.type(typed);
        QVERIFY(f.settled());
        QCOMPARE(b.data().Klient.value("№").toInt(), client);
        QCOMPARE(f.shown(), client);
        QCOMPARE(finds.FindStr->currentText(), text);
        QCOMPARE(f.tabs().size(), b.data().KKM.recordCount());
        QVERIFY(!b.data().KlienFind.hasPendingChanges() && !b.data().KKMfind.hasPendingChanges());
        QVERIFY(!b.data().Klient.hasPendingChanges());
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Заказчики\" WHERE \"Имя\" = 'Петров П.П.'").toInt(), 2);
    }

    // An entry of the list stands for the first client of that name.
    void chosenFromTheList()
    {
        Fixture f;
        f.people();
        TBaza &b = f.open();
        TFinds &finds = f.show();
        const int second = 3;   // the second "Петров П.П."
        QCOMPARE(finds.FindStr->itemText(second), QStringLiteral("Петров П.П."));
        Q_EMIT finds.FindStr->activated(second);
        QVERIFY(f.settled());
        QCOMPARE(f.shown(), 200);
        QCOMPARE(b.data().Klient.recNo(), 2);
    }

    // A device found brings its own owner, not the first client of the owner's name; the
    // client's first device is the one shown.
    void deviceOwner()
    {
        Fixture f;
        f.people();
        TBaza &b = f.open();
        TFinds &finds = f.show();
        finds.FindKKM->trigger();
        QCOMPARE(finds.NamePole->text(), QStringLiteral("в поле Аппарата"));
        f.type("мерк");
        QVERIFY(f.settled());
        QCOMPARE(f.shown(), 400);
        QCOMPARE(finds.findKKMpoNameStr->currentText(), QStringLiteral("Петров П.П."));
        QCOMPARE(f.tabs(), QStringList({"Меркурий-115Ф", "Касби-02Ф"}));
        QCOMPARE(b.data().KKM.recNo(), 1);
        f.type("xyz");   // no model begins so: nothing moves
        QVERIFY(f.settled());
        QCOMPARE(f.shown(), 400);
    }

    // While the register views are reopened a pending refresh does not run.
    void busyWindowSkipsTheRefresh()
    {
        Fixture f;
        f.people();
        TBaza &b = f.open();
        TFinds &finds = f.show();
        f.type("ИП");
        QVERIFY(finds.TimerFind->isActive());
        bool wasBusy = false;
        int refreshes = -1;
        QSignalSpy schet(&b.data().Schet, &Dataset::rowsReset);   // the refresh narrows it
        auto c = QObject::connect(&b.data().KKM1, &Dataset::rowsReset, &b, [&]() {
            if (!b.isBusy() || wasBusy) return;
            wasBusy = true;
            const int before = schet.count();
            finds.TimerFindTimer();
            refreshes = schet.count() - before;
        });
        b.findChild<QToolButton *>("btArhiv")->click();
        QObject::disconnect(c);
        QVERIFY(wasBusy);
        QCOMPARE(refreshes, 0);
        QVERIFY(!finds.TimerFind->isActive());
    }

    // Switching the mode rebinds the list only: a pending change of the client shown stays,
    // and so does the client.
    void modeSwitchKeepsTheClient()
    {
        Fixture f;
        f.people();
        TBaza &b = f.open();
        b.ToolButton3Click();
        DataModule &d = b.data();
        QVERIFY(d.Klient.setValue("Контакты", QStringLiteral("тел. 22-33-44")).ok());
        QVERIFY(d.Klient.post().ok());
        TFinds &finds = f.show();
        f.type("ООО");
        QVERIFY(f.settled());
        QCOMPARE(f.shown(), 300);
        QTest::mouseClick(finds.NamePole, Qt::LeftButton);
        QVERIFY(finds.deviceMode());
        QVERIFY(finds.FindKKM->isChecked() && !finds.FindName->isChecked());
        QCOMPARE(finds.FindStr->currentText(), QString());
        QCOMPARE(finds.FindStr->count(), 6);   // the devices
        QCOMPARE(f.shown(), 300);
        QCOMPARE(d.Klient.recNo(), 3);
        finds.FindName->trigger();
        QCOMPARE(finds.NamePole->text(), QStringLiteral("в поле Заказчика"));
        QCOMPARE(finds.FindStr->count(), 5);
        QCOMPARE(d.Klient.recNo(), 3);
        // The contact typed for client 200 was written by the refresh that left it, not lost.
        QCOMPARE(f.t.scalar("SELECT \"Контакты\" FROM \"Заказчики\" WHERE \"№\" = 200").toString(),
                 QStringLiteral("тел. 22-33-44"));

        // A pending change of the client shown survives the switch too.
        QVERIFY(d.Klient.setValue("Контакты", QStringLiteral("тел. 55")).ok());
        QVERIFY(d.Klient.post().ok());
        finds.FindKKM->trigger();
        QVERIFY(d.Klient.hasPendingChanges());
        QCOMPARE(d.Klient.text("Контакты"), QStringLiteral("тел. 55"));
        QVERIFY(b.btSaveClick());
        QCOMPARE(f.t.scalar("SELECT \"Контакты\" FROM \"Заказчики\" WHERE \"№\" = 300").toString(), QStringLiteral("тел. 55"));
    }

    // "**" and "Найти...": the next row after the current one whose name contains the rest,
    // round to the top; none: a message and nothing moves. Without "**", what typing does.
    void findNext_data()
    {
        QTest::addColumn<bool>("devices");
        QTest::addColumn<int>("from");   // client shown first
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("client");
        QTest::addColumn<QString>("message");
        QTest::newRow("found after") << false << 200 << "**ИВ" << 300 << "";
        QTest::newRow("round to the top") << false << 500 << "**ров" << 100 << "";
        QTest::newRow("next of the same") << false << 200 << "**петров" << 400 << "";
        QTest::newRow("device, owner") << true << 100 << "**касби" << 200 << "";
        QTest::newRow("not found") << false << 300 << "**Лютик" << 300
                                   << "В Мирав Техсервис строка: \"Лютик\" ненайдена!";
        QTest::newRow("without stars") << false << 500 << "Петр" << 200 << "";
    }
    void findNext()
    {
        QFETCH(bool, devices);
        QFETCH(int, from);
        QFETCH(QString, text);
        QFETCH(int, client);
        QFETCH(QString, message);
        Fixture f;
        f.people();
        TBaza &b = f.open();
        QVERIFY(b.data().Klient.locate("№", from));
        b.updateStatus();
        TFinds &finds = f.show();
        if (devices) finds.FindKKMClick();
        finds.FindStr->setEditText(text);
        finds.SpeedButton1->click();
        QCOMPARE(f.shown(), client);
        QCOMPARE(f.asker.lastText(), message);
        if (!message.isEmpty()) QCOMPARE(f.asker.asked.first().title, QStringLiteral("Поиск..."));
        // "Найти далее" of the menu is the same command.
        if (text == u"**петров") {
            finds.FindNext->trigger();
            QCOMPARE(f.shown(), 200);
        }
    }
};

QTEST_MAIN(TstSearch)
#include "tst_search.moc"
