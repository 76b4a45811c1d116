// The payments driven through the real main window, offscreen, against a temporary database.

#include "billing.h"
#include "dates.h"
#include "months.h"
#include "payments.h"
#include "programfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace mirav;
using namespace mirav::payments;

namespace {

// Today: 20 March 2024, so cell 8 is Март-24, cell 7 Февраль-24, cell 0 Июль-23.
const QDate kToday(2024, 3, 20);

// Test fixture for the payments window, with the clock fixed at kToday 10:00 and the firm's
// ЕжемесячнаяОплата flag set to 1, which turns on the month grid. Helpers add clients, devices,
// month rows and documents straight into the temporary database before open(). After open() they
// reach the payment page and grid through pay. Money is stored scaled by Money::Scale; the
// expectations below show 100 roubles stored as 1000000.
struct Fixture : test::ProgramFixture {
    // Null until assembled() runs, so grid(), page() and the savePlataEnabled checks can only be
    // used after the program has been opened.
    TPayments *pay = nullptr;

    // The fixed time is what later appears as ДатаВвода (2024-03-20) on stamped months. It also
    // sets which month is cell 8.
    Fixture() : ProgramFixture({.now = QDateTime(kToday, QTime(10, 0))}) { firm({{"Резервирование", 0}, {"ЕжемесячнаяОплата", 1}}); }
    // Adds a client named after its number, with the tariff given in roubles and scaled for
    // storage. It then adds one device per model, each with mechanic 4 and the given ДатаТО; with
    // the default, ДатаТО stays null.
    void client(int number, const QStringList &models, qint64 tariff = 100, const QVariant &dateTO = {})
    {
        // For example, tariff 150 is stored as 150 * Money::Scale. debtAtFirstShowing later checks
        // that the stored tariff still equals this product.
        ProgramFixture::client(number, {{"Имя", QStringLiteral("Заказчик %1").arg(number)}, {"Тариф", tariff * Money::Scale}});
        for (const QString &m : models) ProgramFixture::device(number, {{"Модель", m}, {"Механик", 4}, {"ДатаТО", dateTO}});
    }
    // Finds a device by its model text, so every test gives each device a distinct model string.
    int device(const QString &model)
    {
        return t.scalar(QStringLiteral("SELECT \"№\" FROM \"Аппараты\" WHERE \"Модель\" = ?"), {model}).toInt();
    }
    // Inserts one month row for a device as if another session had written it. ДатаМ is derived
    // from the label, so the label must be one monthLabelDate accepts. A null amount leaves the
    // month unpaid. Otherwise the amount is scaled and truncated to qint64, so 150.5 becomes
    // 1505000.
    void month(int device, const QString &label, const QVariant &roubles, const QVariant &number = {}, const QVariant &date = {})
    {
        t.insert(QStringLiteral("Оплата"), {{"Код", device}, {"Месяц", label}, {"ДатаМ", monthLabelDate(label)->toString(Qt::ISODate)},
                                           {"Оплата", roubles.isNull() ? QVariant() : QVariant(qint64(roubles.toDouble() * Money::Scale))},
                                           {"№", number},
                                           {"Дата", date.isNull() ? QVariant() : QVariant(date.toDate().toString(Qt::ISODate))}});
    }
    // Inserts a payment document with a zero sum. Months are linked to it only by sharing its
    // number and date, through month().
    void document(int client, const QString &kind, const QVariant &number, const QVariant &date)
    {
        t.insert(QStringLiteral("Платёжка"), {{"№Заказчика", client}, {"Документ", kind}, {"Номер", number},
                                             {"Дата", date.isNull() ? QVariant() : QVariant(date.toDate().toString(Qt::ISODate))},
                                             {"Сумма", 0}});
    }
    // Called by the base fixture once the program exists. Every accessor below depends on the
    // pointer taken here.
    void assembled() override { pay = &program->payments(); }
    TMonthGrid &grid() { return *pay->grid(); }
    TPaymentPage &page() { return *pay->page(); }
    // Reads one column of one month row. The column name is spliced into the query text, while the
    // device and label are bound, so name must be a real column of Оплата.
    QVariant field(int device, const QString &label, const char *name)
    {
        return t.scalar(QStringLiteral("SELECT \"%1\" FROM \"Оплата\" WHERE \"Код\" = ? AND \"Месяц\" = ?").arg(QString::fromUtf8(name)),
                        {device, label});
    }
    // Month rows of `Оплата` meeting `where`.
    int monthRows(const QString &where, const QVariantList &binds = {}) { return count(QStringLiteral("Оплата"), where, binds); }
    // These two buttons stand in for the main tool bar. The tests read both as off while a
    // document is being entered, and both as on again once it is saved or left.
    bool mainToolBarEnabled() { return button("NewKlient")->isEnabled() && button("ToolButton1")->isEnabled(); }
    // Starts a payment document and gives it a number and a date.
    void startDocument(const QString &number = QStringLiteral("12"), const QString &date = QStringLiteral("18.03.2024"))
    {
        // The payment page must be shown before ToolButton27 starts a new document. The number and
        // date are then typed, which is what opens the unpaid months.
        baza->btnOlpataClick();
        page().ToolButton27->click();
        QTest::keyClicks(page().NomerPlata, number);
        QTest::keyClicks(page().DataPlata, date);
    }
    // keyClicks appends to whatever the cell already holds, so tests that replace a value call
    // selectAll() first.
    void type(int cell, const QString &text) { QTest::keyClicks(grid().Mans(cell), text); }
    // A real mouse click on the tab's centre, so the tab bar's own signals and its timer run as
    // they would for a user.
    void clickTab(int index) { QTest::mouseClick(baza->tabs(), Qt::LeftButton, {}, baza->tabs()->tabRect(index).center()); }
};

} // namespace

// Each slot builds its own Fixture, and so its own database and window, so no state carries over
// between tests.
class TstPayments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opening a client whose device has no months creates exactly the twenty grid months once.
    // Later status updates and a save must not create them again.
    void firstDisplayCreatesTheMonthsOnce()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        TBaza &b = f.open();
        const int dev = f.device("Касби-02Ф №1");
        // Twenty rows, one per grid cell, all created by opening the program, since the test
        // inserted none.
        QCOMPARE(f.monthRows("\"Код\" = ?", {dev}), 20);
        for (int i = 0; i < 20; ++i) {
            const QString label = f.grid().MansLabel(i)->text();
            QCOMPARE(label, cellLabel(i));
            // The stored ДатаМ must agree with the label shown, since both are derived from the
            // same month.
            QCOMPARE(f.field(dev, label, "ДатаМ").toString(), monthLabelDate(label)->toString(Qt::ISODate));
            QVERIFY(f.field(dev, label, "Оплата").isNull());
            QVERIFY(f.grid().MansLabel(i)->isEnabled() && f.grid().Mans(i)->isEnabled());
            QVERIFY(f.grid().Mans(i)->text().isEmpty());
            // Read-only here because no document is being entered, even though empty cells are
            // enabled.
            QVERIFY(f.grid().Mans(i)->isReadOnly());
        }
        QCOMPARE(f.grid().MansLabel(0)->text(), QStringLiteral("Июль-23"));
        QCOMPARE(f.grid().MansLabel(8)->text(), QStringLiteral("Март-24"));
        QCOMPARE(f.grid().MansLabel(19)->text(), QStringLiteral("Февраль-25"));

        b.updateStatus();
        b.btSaveClick();
        QCOMPARE(f.monthRows("\"Код\" = ?", {dev}), 20);
        // Counting over the whole table shows the rows belong to this one device and were not
        // duplicated by the save.
        QCOMPARE(f.monthRows("1 = 1"), 20);
    }

    // Outside entry an empty month never takes typing, whatever the cells showed before: a month
    // typed there would belong to no document. Paid months stay open for corrections.
    void emptyMonthsStayClosedOutsideEntry()
    {
        // Client 100's device has all twenty months paid by document 5, while client 200's device
        // has none. The test switches between them to see the cells' state follow the client.
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        f.client(200, {"Касби-02Ф №2"});
        const int dev = f.device("Касби-02Ф №1");
        for (int i = 0; i < 20; ++i) f.month(dev, cellLabel(i), 150, 5, QDate(2023, 7, 5));
        f.document(100, QStringLiteral("Кассовый чек"), 5, QDate(2023, 7, 5));
        TBaza &b = f.open();
        for (int i = 0; i < 20; ++i) QVERIFY(f.grid().isEditable(i));
        // ToolButton3 moves to the next client, 200, as the next check confirms.
        b.ToolButton3Click();
        QCOMPARE(b.data().Klient.value("№").toInt(), 200);
        for (int i = 0; i < 20; ++i) {
            QVERIFY(f.grid().isEmpty(i));
            QVERIFY(!f.grid().isEditable(i));
        }
        // Going back to client 100 makes its paid months correctable again.
        b.ToolButton2Click();
        for (int i = 0; i < 20; ++i) QVERIFY(f.grid().isEditable(i));
    }

    // January is cell 6 and February cell 7 under the fixed date. A paid amount shows with a
    // decimal comma, while a stored zero shows "0" and greys both the cell and its label.
    void cellsShowAmountsAndGreyZeros()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        f.month(dev, "Январь-24", 150.5, 3, QDate(2024, 1, 5));
        f.month(dev, "Февраль-24", 0);
        f.open();
        TMonthGrid &g = f.grid();
        QCOMPARE(g.Mans(6)->text(), QStringLiteral("150,5"));
        QVERIFY(g.Mans(6)->isEnabled() && g.MansLabel(6)->isEnabled());
        QCOMPARE(g.Mans(7)->text(), QStringLiteral("0"));
        QVERIFY(!g.Mans(7)->isEnabled() && !g.MansLabel(7)->isEnabled());
        // March has no row inserted by the test, is unpaid, and stays enabled.
        QVERIFY(g.Mans(8)->isEnabled());
        // Two inserted rows plus eighteen created on opening make twenty; the existing rows are
        // not duplicated.
        QCOMPARE(f.monthRows("\"Код\" = ?", {dev}), 20);
    }

    // With ЕжемесячнаяОплата switched off, opening creates no month rows, yet the labels are still
    // drawn. The debt shows as zero even though the device has an old ДатаТО.
    void plainLayoutCreatesNoMonth()
    {
        Fixture f;
        f.t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"ЕжемесячнаяОплата\" = 0"));
        f.client(100, {"Касби-02Ф №1"}, 100, QStringLiteral("2023-12-31"));
        TBaza &b = f.open();
        QCOMPARE(f.monthRows("1 = 1"), 0);
        QCOMPARE(f.grid().MansLabel(8)->text(), QStringLiteral("Март-24"));
        QCOMPARE(b.statusText(3), QStringLiteral("0р."));
        // Without a debt the status panel 1 is 250 wide; debtOfTwoDevices shows 190 when there is
        // one.
        QCOMPARE(b.statusWidth(1), 250);
    }

    // Browsing two documents, with document 3 paying January and document 4 paying February and
    // March. The bold marks follow whichever document the page shows.
    void browsingDocuments()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        f.month(dev, "Январь-24", 100, 3, QDate(2024, 1, 5));
        f.month(dev, "Февраль-24", 100, 4, QDate(2024, 2, 5));
        f.month(dev, "Март-24", 100, 4, QDate(2024, 2, 5));
        f.document(100, QStringLiteral("Кассовый чек"), 3, QDate(2024, 1, 5));
        f.document(100, QStringLiteral("Приходный кассовый ордер"), 4, QDate(2024, 2, 5));
        TBaza &b = f.open();
        TPaymentPage &p = f.page();
        TMonthGrid &g = f.grid();
        // Outside the payment page no month is marked.
        QVERIFY(!g.isBold(6) && !g.isBold(7));
        b.btnOlpataClick();
        // The page opens on the last document, so the counter reads position/total as 2/2.
        QCOMPARE(p.CountSchets1->text(), QStringLiteral("2/2"));
        QCOMPARE(p.DocumentPlata->currentText(), QStringLiteral("Приходный кассовый ордер"));
        // A stored document can be deleted but not saved again, and its fields are locked.
        QVERIFY(p.DeletaPlata->isEnabled() && !p.SavePlata->isEnabled() && !p.controlsEnabled());
        QVERIFY(!g.isBold(6) && g.isBold(7) && g.isBold(8));
        // ToolButton8 goes to the first document and ToolButton10 to the last, as the counters
        // show.
        p.ToolButton8->click();
        QCOMPARE(p.CountSchets1->text(), QStringLiteral("1/2"));
        QCOMPARE(p.NomerPlata->text(), QStringLiteral("3"));
        QVERIFY(g.isBold(6) && !g.isBold(7) && !g.isBold(8));
        p.ToolButton10->click();
        QCOMPARE(p.CountSchets1->text(), QStringLiteral("2/2"));
        // Leaving for the contract page clears the marks again.
        b.btnDogClick();
        QVERIFY(!g.isBold(7));
    }

    // Which cells take typing during entry depends on whether the number and date are both given.
    // January, cell 6, is already paid by document 3.
    void entryPatterns()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        f.month(dev, "Январь-24", 100, 3, QDate(2024, 1, 5));
        TBaza &b = f.open();
        TMonthGrid &g = f.grid();
        TPaymentPage &p = f.page();
        b.btnOlpataClick();
        QVERIFY(!p.DeletaPlata->isEnabled());
        // This client has no document yet, so there is nothing to delete and the counter reads
        // 0/0.
        QCOMPARE(p.CountSchets1->text(), QStringLiteral("0/0"));

        p.ToolButton27->click();
        QVERIFY(!f.mainToolBarEnabled());
        QVERIFY(p.controlsEnabled());
        // During entry the only enabled button on the page's tool bar is SavePlata.
        for (QToolButton *tb : p.toolBar3Buttons()) QCOMPARE(tb->isEnabled(), tb == p.SavePlata);
        // Number and date missing: only filled cells take typing.
        QVERIFY(!g.isEditable(8));
        QVERIFY(g.isEditable(6));
        QTest::keyClicks(p.NomerPlata, "12");
        QVERIFY(!g.isEditable(8));
        // An incomplete date counts as no date, so the cells stay as they were until the last
        // digit completes it.
        QTest::keyClicks(p.DataPlata, "18.03.202");
        QVERIFY(!g.isEditable(8));
        QTest::keyClicks(p.DataPlata, "4");
        // Both given: the unpaid months open, the paid ones close.
        QVERIFY(g.isEditable(8));
        QVERIFY(g.isEditable(0));
        QVERIFY(!g.isEditable(6));
        // The grid's frame turns Plain while unpaid months are open for entry, and back to Raised
        // when they close.
        QCOMPARE(g.frameShadow(), QFrame::Plain);
        // Clearing the number undoes the switch at once: paid months reopen for correction and
        // unpaid ones close.
        p.NomerPlata->clear();
        QVERIFY(!g.isEditable(8));
        QVERIFY(g.isEditable(6));
        QCOMPARE(g.frameShadow(), QFrame::Raised);
    }

    // Saves a new document paying March and April and checks every stamped column, the document
    // row, the journal line and the page state that follows.
    void newDocumentAndItsMonthsAreSaved()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        TBaza &b = f.open();
        f.startDocument();
        TPaymentPage &p = f.page();
        // A new document on a client with no documents defaults to this kind.
        QCOMPARE(p.DocumentPlata->currentText(), QStringLiteral("Кассовый чек"));
        p.summaOplats->selectAll();
        // Stored later as 3000000, that is 300 scaled by Money::Scale.
        QTest::keyClicks(p.summaOplats, "300");
        f.type(8, "150");
        // Typed with a comma, read as 150.5 and stored as 1505000.
        f.type(9, "150,5");
        p.SavePlata->click();

        for (const char *label : {"Март-24", "Апрель-24"}) {
            QCOMPARE(f.field(dev, label, "№").toInt(), 12);
            QCOMPARE(f.field(dev, label, "Дата").toString(), QStringLiteral("2024-03-18"));
            QCOMPARE(f.field(dev, label, "Документ").toString(), QStringLiteral("Кассовый чек"));
            // The mechanic comes from the device row, which client() set to 4.
            QCOMPARE(f.field(dev, label, "Механик").toInt(), 4);
            QCOMPARE(f.field(dev, label, "ДатаВвода").toString(), QStringLiteral("2024-03-20"));
            QCOMPARE(f.field(dev, label, "ДатаМ").toString(), monthLabelDate(QString::fromUtf8(label))->toString(Qt::ISODate));
        }
        QCOMPARE(f.field(dev, "Апрель-24", "Оплата").toLongLong(), 1505000);
        // Only the two typed months carry a number; the eighteen untouched rows stay unstamped.
        QCOMPARE(f.monthRows("\"№\" IS NOT NULL"), 2);
        // The document's columns are concatenated into one string so a single comparison checks
        // them all. The price columns' values come from the program, not from this fixture.
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT \"Сумма\" || '/' || \"ЦенаПуск\" || '/' || \"ЦенаГолограмма\" || '/' || "
                                           "\"ЦенаОбучение\" || '/' || \"Пуск\" || '/' || \"Номер\" FROM \"Платёжка\""))
                     .toString(),
                 QStringLiteral("3000000/1200000/1800000/1500000/0/12"));
        QCOMPARE(f.journal().last(), QStringLiteral("Ввод оплаты №12 от 18.03.2024"));

        // Browsing again: the saved document is shown with its months bold, everything locked.
        QVERIFY(f.mainToolBarEnabled());
        QVERIFY(!p.controlsEnabled());
        // After saving, the page is back to browsing, so every button except SavePlata is on.
        for (QToolButton *tb : p.toolBar3Buttons()) QCOMPARE(tb->isEnabled(), tb != p.SavePlata);
        for (int i = 0; i < 20; ++i) {
            QVERIFY(!f.grid().isEditable(i));
            // The saved document is now the one shown, so exactly its two months are bold.
            QCOMPARE(f.grid().isBold(i), i == 8 || i == 9);
        }
        QCOMPARE(p.CountSchets1->text(), QStringLiteral("1/1"));

        // The next document takes the kind of the one on screen.
        p.DocumentPlata->setCurrentText(QStringLiteral("Платёжное поручение"));
        // Starting another document copies the kind from the combo box, which the previous line
        // changed.
        p.ToolButton27->click();
        QCOMPARE(b.data().Plata.text(QStringLiteral("Документ")), QStringLiteral("Платёжное поручение"));
        QVERIFY(!f.grid().isBold(8));
    }

    // A document saved with a number and date but no typed cell still creates its document row. It
    // stamps no month, and the month of document 3 keeps its number.
    void untouchedCellsWriteNoMonth()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        f.month(dev, "Январь-24", 100, 3, QDate(2024, 1, 5));
        f.open();
        f.startDocument();
        f.page().SavePlata->click();
        QCOMPARE(f.monthRows("\"№\" IS NOT NULL"), 1);
        QCOMPARE(f.field(dev, "Январь-24", "№").toInt(), 3);
        // Only the new document exists, since the test inserted none.
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT count(*) FROM \"Платёжка\"")).toInt(), 1);
    }

    // Without a number the paid months are open for corrections; saving must not hand them over
    // to the new document.
    void savingWithoutNumberKeepsOtherDocumentsMonths()
    {
        // Here neither number nor date is typed before saving, so January, cell 6, is open for
        // correction.
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        f.month(dev, "Январь-24", 100, 3, QDate(2024, 1, 5));
        TBaza &b = f.open();
        b.btnOlpataClick();
        f.page().ToolButton27->click();
        QVERIFY(f.grid().isEditable(6));
        f.page().SavePlata->click();
        QCOMPARE(f.field(dev, "Январь-24", "№").toInt(), 3);
        QCOMPARE(f.field(dev, "Январь-24", "Дата").toString(), QStringLiteral("2024-01-05"));
        QCOMPARE(f.field(dev, "Январь-24", "Оплата").toLongLong(), 1000000);
    }

    // A correction typed into a paid month outside entry is not written on the keystroke. It is
    // written when UpdateNameMans rebuilds the months, and the month keeps its document number.
    void correctionOutsideEntryIsWrittenByTheNextRebuild()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        f.month(dev, "Январь-24", 100, 3, QDate(2024, 1, 5));
        f.document(100, QStringLiteral("Кассовый чек"), 3, QDate(2024, 1, 5));
        TBaza &b = f.open();
        b.btnOlpataClick();
        QVERIFY(f.grid().isBold(6));
        QVERIFY(f.grid().isEditable(6));
        f.grid().Mans(6)->selectAll();
        // The cell held "100", so selectAll makes the typing replace it with 120.
        f.type(6, "120");
        // Still the old 100 roubles (1000000) right after typing.
        QCOMPARE(f.field(dev, "Январь-24", "Оплата").toLongLong(), 1000000);
        b.UpdateNameMans();
        QCOMPARE(f.field(dev, "Январь-24", "Оплата").toLongLong(), 1200000);
        QCOMPARE(f.field(dev, "Январь-24", "№").toInt(), 3);
    }

    // One document, number 12, pays March on device a and March and April on device b2. Deleting
    // it clears exactly those three months on both devices and leaves document 3 and its January
    // alone.
    void oneDocumentPaysTwoDevicesAndItsDeletionEmptiesBoth()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1", "Астра-100Ф №2"});
        const int a = f.device("Касби-02Ф №1"), b2 = f.device("Астра-100Ф №2");
        f.month(a, "Январь-24", 100, 3, QDate(2024, 1, 5));
        f.document(100, QStringLiteral("Кассовый чек"), 3, QDate(2024, 1, 5));
        TBaza &b = f.open();
        f.startDocument();
        f.type(8, "100");
        // Tab 1 is the second device, b2.
        f.clickTab(1);
        // The months of the device left are stamped before the other device is shown.
        QCOMPARE(f.field(a, "Март-24", "№").toInt(), 12);
        // The cells of the newly shown device open only after the tab timer runs, so the test
        // waits for cell 8 instead of checking at once.
        QVERIFY(QTest::qWaitFor([&] { return f.grid().isEditable(8); }, 2000));
        f.type(8, "100");
        f.type(9, "100");
        f.page().SavePlata->click();
        // Three stamped months: a's March, b2's March and b2's April.
        QCOMPARE(f.monthRows("\"№\" = 12 AND \"Дата\" = '2024-03-18'"), 3);
        QCOMPARE(f.field(b2, "Апрель-24", "Оплата").toLongLong(), 1000000);
        // Document 3 and the new document 12.
        QCOMPARE(b.data().Plata.recordCount(), 2);
        QCOMPARE(f.page().CountSchets1->text(), QStringLiteral("2/2"));
        QCOMPARE(f.journal().last(), QStringLiteral("Ввод оплаты №12 от 18.03.2024"));

        // The fake asker answers the confirmation with Yes, so the deletion goes ahead.
        f.asker.answers = {Asker::Answer::Yes};
        f.page().DeletaPlata->click();
        QCOMPARE(f.asker.asked.last().title, QStringLiteral("Удаление"));
        QCOMPARE(f.asker.asked.last().text, QStringLiteral("Удалить выбранную оплату?"));
        QCOMPARE(f.journal().last(), QStringLiteral("Удаление оплаты №12 от 18.03.2024"));
        QCOMPARE(f.monthRows("\"№\" = 12"), 0);
        for (const auto &[dev, label] : {std::pair{a, "Март-24"}, std::pair{b2, "Март-24"}, std::pair{b2, "Апрель-24"}}) {
            QVERIFY(f.field(dev, label, "Оплата").isNull());
            QVERIFY(f.field(dev, label, "Документ").isNull());
        }
        // Deletion empties the months but keeps their rows, so device a still has all twenty.
        QCOMPARE(f.monthRows("\"Код\" = ?", {a}), 20);
        QCOMPARE(f.field(a, "Январь-24", "№").toInt(), 3);
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT count(*) FROM \"Платёжка\"")).toInt(), 1);
        // The emptied months count as unpaid again, and show empty.
        QVERIFY(f.grid().Mans(8)->text().isEmpty());
        // Right after a deletion the main tool bar stays off while the page still has a document
        // to show.
        QVERIFY(!f.mainToolBarEnabled());
        QVERIFY(f.page().DeletaPlata->isEnabled());

        // The last document goes, and with it the delete button.
        f.asker.answers = {Asker::Answer::Yes};
        f.page().DeletaPlata->click();
        QCOMPARE(f.monthRows("\"№\" IS NOT NULL"), 0);
        QVERIFY(!f.page().DeletaPlata->isEnabled());
        QCOMPARE(f.page().CountSchets1->text(), QStringLiteral("0/0"));
        // Leaving for the contract page is what gives the tool bar back.
        b.btnDogClick();
        QVERIFY(f.mainToolBarEnabled());
    }

    // The device tab timer opens the unpaid months again only for a document with number and
    // date; otherwise a month could be paid by no document at all.
    void tabClickOpensMonthsOnlyWithNumberAndDate()
    {
        // The timer is looked up by its object name. Its running state shows when the tab change
        // has been fully handled.
        Fixture f;
        f.client(100, {"Касби-02Ф №1", "Астра-100Ф №2"});
        TBaza &b = f.open();
        auto *timer = b.findChild<QTimer *>(QStringLiteral("TimerTab"));
        b.btnOlpataClick();
        f.page().ToolButton27->click();
        f.clickTab(1);
        QVERIFY(timer->isActive());
        // QTRY_VERIFY polls until the timer has fired. Without a number and date the unpaid March
        // stays closed even after that.
        QTRY_VERIFY(!timer->isActive());
        QVERIFY(!f.grid().isEditable(8));
        QTest::keyClicks(f.page().NomerPlata, "12");
        QTest::keyClicks(f.page().DataPlata, "18.03.2024");
        // Giving both opens the cells at once, without a tab change.
        QVERIFY(f.grid().isEditable(8));
        f.clickTab(0);
        // After a further tab change and timer run, March stays open because the document now has
        // a number and a date.
        QTRY_VERIFY(!timer->isActive());
        QVERIFY(f.grid().isEditable(8));
    }

    // Two documents on one client, and the one shown last has no number. Deleting it removes only
    // the document row; January, paid by document 3, keeps its number and amount.
    void deletingADocumentWithoutNumberTouchesNoMonth()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        f.month(dev, "Январь-24", 100, 3, QDate(2024, 1, 5));
        f.document(100, QStringLiteral("Кассовый чек"), 3, QDate(2024, 1, 5));
        f.document(100, QStringLiteral("Кассовый чек"), QVariant(), QDate(2024, 1, 5));
        TBaza &b = f.open();
        b.btnOlpataClick();
        // The page opens on the last document, the one without a number.
        QVERIFY(f.page().NomerPlata->text().isEmpty());
        f.asker.answers = {Asker::Answer::Yes};
        f.page().DeletaPlata->click();
        QCOMPARE(f.field(dev, "Январь-24", "№").toInt(), 3);
        QCOMPARE(f.field(dev, "Январь-24", "Оплата").toLongLong(), 1000000);
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT count(*) FROM \"Платёжка\"")).toInt(), 1);
    }

    // Answering No to the confirmation leaves the journal, the months, the documents and the tool
    // bar exactly as they were.
    void deletionAnsweredNoChangesNothing()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        f.month(dev, "Январь-24", 100, 3, QDate(2024, 1, 5));
        f.document(100, QStringLiteral("Кассовый чек"), 3, QDate(2024, 1, 5));
        TBaza &b = f.open();
        b.btnOlpataClick();
        const QStringList journal = f.journal();
        f.asker.answers = {Asker::Answer::No};
        f.page().DeletaPlata->click();
        QCOMPARE(f.journal(), journal);
        QCOMPARE(f.field(dev, "Январь-24", "№").toInt(), 3);
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT count(*) FROM \"Платёжка\"")).toInt(), 1);
        QVERIFY(f.mainToolBarEnabled());
    }

    // With a Механик user in the table and the session authenticated, starting a new document does
    // not reach an editable state. Delete refuses without asking anything; the document count
    // stays at one both times.
    void mechanicMayNeitherCreateNorDelete()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        f.document(100, QStringLiteral("Кассовый чек"), 3, QDate(2024, 1, 5));
        f.t.exec(QStringLiteral("INSERT INTO \"Пользователи\" (\"Пользователь\", \"Пароль\", \"Права\") VALUES ('Петров', '', 'Механик')"));
        TBaza &b = f.open();
        b.session().setAuthenticated(true);
        b.btnOlpataClick();
        f.page().ToolButton27->click();
        QVERIFY(!f.pay->savePlataEnabled());
        QCOMPARE(b.data().Plata.recordCount(), 1);
        f.page().DeletaPlata->click();
        QVERIFY(f.asker.asked.isEmpty());
        QCOMPARE(b.data().Plata.recordCount(), 1);
    }

    // Return in the sum field moves focus to cell 7, the month before the current one.
    void enterInTheSumGoesToTheMonthBefore()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        TBaza &b = f.open();
        // Keyboard focus only moves within an active window, so the window is shown and activated
        // first.
        b.show();
        QApplication::setActiveWindow(&b);
        QVERIFY(QTest::qWaitForWindowActive(&b));
        f.startDocument();
        f.page().summaOplats->setFocus();
        QTest::keyClick(f.page().summaOplats, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.grid().Mans(7));
    }

    // While a document is unsaved, switching to another base is refused with a message and the
    // register caption stays. Closing the window asks to save; a Cancel answer keeps the window
    // open and the document unsaved.
    void unsavedDocumentHoldsTheRegisterAndTheWindow()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        TBaza &b = f.open();
        f.startDocument();
        b.mnVesuClick();
        // The double space is part of the expected message text.
        QCOMPARE(f.asker.lastText(), QStringLiteral("Невозможен переход в другую базу пока не сохраните  документ Кассовый чек!"));
        QCOMPARE(b.registerCaption(), QStringLiteral("ККМ"));
        f.asker.answers = {Asker::Answer::Cancel};
        b.show();
        QVERIFY(!b.close());
        QCOMPARE(f.asker.lastText(), QStringLiteral("Сохранить оплату перед выходом из базы?"));
        QVERIFY(f.pay->savePlataEnabled());
    }

    // Looking at the contract or billing page during entry must not let the client change: the
    // months typed would be written without their document, and the next client's stamped with
    // whatever document it shows.
    void otherPagesDuringEntryKeepTheClient()
    {
        // Two clients exist so that a refused client change can be checked: ToolButton3 would
        // otherwise move to client 200.
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        f.client(200, {"Касби-02Ф №2"});
        const int dev = f.device("Касби-02Ф №1");
        TBaza &b = f.open();
        f.startDocument();
        f.type(8, "150");
        b.btnDogClick();
        QVERIFY(!f.mainToolBarEnabled());
        QVERIFY(!f.button("ToolButton3")->isEnabled());
        b.btnSchetClick();
        QVERIFY(!f.mainToolBarEnabled());
        b.btnOlpataClick();
        // Saving from the payment page still stamps client 100's March with the typed amount, 150
        // stored as 1500000.
        f.page().SavePlata->click();
        QCOMPARE(b.data().Klient.value("№").toInt(), 100);
        QCOMPARE(f.field(dev, "Март-24", "№").toInt(), 12);
        QCOMPARE(f.field(dev, "Март-24", "Оплата").toLongLong(), 1500000);
        QVERIFY(f.mainToolBarEnabled());
        // Outside entry the pages give the tool bar back, as after a deletion.
        b.btnDogClick();
        QVERIFY(f.mainToolBarEnabled());
    }

    // Closing with an Ok answer saves the document and its typed month before the exit is
    // journalled, so the save's line comes just before the exit line.
    void closingWithOkSavesTheDocumentWithItsMonths()
    {
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        TBaza &b = f.open();
        f.startDocument();
        f.type(8, "150");
        f.asker.answers = {Asker::Answer::Ok};
        b.show();
        QVERIFY(b.close());
        QCOMPARE(f.field(dev, "Март-24", "№").toInt(), 12);
        QCOMPARE(f.field(dev, "Март-24", "Оплата").toLongLong(), 1500000);
        const QStringList lines = f.journal();
        QCOMPARE(lines.mid(lines.size() - 2),
                 QStringList({"Ввод оплаты №12 от 18.03.2024", "Выход из программы"}));
        // Exactly one document with number 12, so closing did not save twice.
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT count(*) FROM \"Платёжка\" WHERE \"Номер\" = 12")).toInt(), 1);
    }

    void debtOfTwoDevices()
    {
        Fixture f;
        // Client 100 has two devices with three unpaid months each after its ДатаТО. Client 200
        // has the same three months paid, so its debt is zero.
        f.client(100, {"Касби-03Ф №1", "Астра-100Ф №2"}, 150, QStringLiteral("2023-12-31"));
        f.client(200, {"Касби-03Ф №3"}, 150, QStringLiteral("2023-12-31"));
        for (const char *model : {"Касби-03Ф №1", "Астра-100Ф №2"})
            for (const char *label : {"Январь-24", "Февраль-24", "Март-24"}) f.month(f.device(model), label, QVariant());
        for (const char *label : {"Январь-24", "Февраль-24", "Март-24"}) f.month(f.device("Касби-03Ф №3"), label, 150, 1, kToday);
        TBaza &b = f.open();
        QStringList names;
        QSqlQuery *q = nullptr;
        // The query is handed back through the out-parameter. finish() then releases it before the
        // program queries the table again.
        f.t.db().exec(QStringLiteral("SELECT \"Наименование\" FROM \"Услуги\" ORDER BY \"Код\""), {}, &q);
        while (q->next()) names << q->value(0).toString();
        q->finish();
        // Each debt line takes the model without its "№1" or "№2" suffix, device by device and
        // month by month.
        const QStringList lines{"ТО Касби-03Ф за Январь-24", "ТО Касби-03Ф за Февраль-24", "ТО Касби-03Ф за Март-24",
                                "ТО Астра-100Ф за Январь-24", "ТО Астра-100Ф за Февраль-24", "ТО Астра-100Ф за Март-24"};
        const auto pickList = [&f]() { return f.program->billing().page()->GridSchet->namePickList(); };
        QCOMPARE(b.statusText(3), QStringLiteral("600р."));
        // A debt narrows the status panel 1 from 250 to 190.
        QCOMPARE(b.statusWidth(1), 190);
        // The grid offers the service names and this client's debt lines, however often the
        // client is refreshed; the hidden list keeps the names alone.
        QCOMPARE(pickList(), names + lines);
        // Two further refreshes check that the debt lines are replaced and not appended again.
        b.updateStatus();
        b.updateStatus();
        QCOMPARE(pickList(), names + lines);
        QCOMPARE(b.ListDUslug, names);
        // Moving to client 200 drops the debt lines from the pick list and brings back the
        // zero-debt width.
        b.ToolButton3Click();
        QCOMPARE(b.statusText(3), QStringLiteral("0р."));
        QCOMPARE(b.statusWidth(1), 250);
        QCOMPARE(pickList(), names);
    }

    // A database where no device was ever shown: the debt is right at the first showing, for
    // every device of the client, and stays so.
    void debtAtFirstShowing_data()
    {
        // Each row gives the models of the single client, the tariff in roubles and the debt text
        // expected in status panel 3.
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<qint64>("tariff");
        QTest::addColumn<QString>("debt");
        QTest::newRow("one device") << QStringList{"Касби-03Ф №1"} << qint64(100) << "200р.";
        QTest::newRow("two devices") << QStringList{"Касби-03Ф №1", "Астра-100Ф №2"} << qint64(100) << "400р.";
        // Scaled, this tariff is 9·10^18, which still fits qint64 (limit about 9.22·10^18). A debt
        // of two months, as in the first row's 200 for a tariff of 100, does not fit, and the
        // status says so in words.
        QTest::newRow("a debt beyond the money range") << QStringList{"Касби-03Ф №1"} << qint64(900000000000000) << "вне диапазона";
    }
    void debtAtFirstShowing()
    {
        QFETCH(QStringList, models);
        QFETCH(qint64, tariff);
        QFETCH(QString, debt);
        Fixture f;
        // The ДатаТО at the end of 2023 is what makes the months after it owed.
        f.client(100, models, tariff, QStringLiteral("2023-12-31"));
        TBaza &b = f.open();
        QCOMPARE(b.statusText(3), debt);
        // The first showing creates the twenty months of every device, not only the device on the
        // current tab.
        for (const QString &m : models) QCOMPARE(f.monthRows("\"Код\" = ?", {f.device(m)}), 20);
        b.updateStatus();
        QCOMPARE(b.statusText(3), debt);
        QCOMPARE(f.monthRows("1 = 1"), 20 * models.size());
        if (models.size() > 1) {
            // Showing the second device changes neither the total debt nor the row count.
            f.clickTab(1);
            QCOMPARE(b.statusText(3), debt);
            QCOMPARE(f.monthRows("1 = 1"), 20 * models.size());
        }
        // The tariff itself was never changed by the figure.
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT \"Тариф\" FROM \"Заказчики\"")).toLongLong(), tariff * Money::Scale);
    }

    // A date the document cannot take is refused before anything is stored or journalled; the
    // operator corrects it and saves.
    void invalidDateStopsTheSave()
    {
        // The window is made active so the focus check after the refused save can work.
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        TBaza &b = f.open();
        b.show();
        QApplication::setActiveWindow(&b);
        QVERIFY(QTest::qWaitForWindowActive(&b));
        const QStringList journal = f.journal();
        // 31 February does not exist, so the date counts as not given and the unpaid months stay
        // closed.
        f.startDocument(QStringLiteral("12"), QStringLiteral("31.02.2024"));
        QVERIFY(!f.grid().isEditable(8));
        f.page().SavePlata->click();
        QCOMPARE(f.asker.lastText(),
                 QStringLiteral("Значение «31.02.2024» не подходит для поля «Дата». Даты 31.02.2024 нет в календаре."));
        // Focus goes back to the date field with the refused text kept for correction, and the
        // document stays unsaved.
        QCOMPARE(QApplication::focusWidget(), f.page().DataPlata);
        QCOMPARE(f.page().DataPlata->text(), QStringLiteral("31.02.2024"));
        QVERIFY(f.pay->savePlataEnabled());
        QCOMPARE(f.journal(), journal);
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT count(*) FROM \"Платёжка\"")).toInt(), 0);

        f.page().DataPlata->selectAll();
        // selectAll then del() empties the field, so the new date is not appended to the old one.
        f.page().DataPlata->del();
        QTest::keyClicks(f.page().DataPlata, "28.02.2024");
        f.type(8, "100");
        f.page().SavePlata->click();
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT \"Дата\" FROM \"Платёжка\"")).toString(), QStringLiteral("2024-02-28"));
        QCOMPARE(f.journal().last(), QStringLiteral("Ввод оплаты №12 от 28.02.2024"));
        // The month is stamped with the corrected date, not the refused one.
        QCOMPARE(f.field(f.device("Касби-02Ф №1"), "Март-24", "Дата").toString(), QStringLiteral("2024-02-28"));
    }

    // Number, sum and counts of a document take 1 to 9999999 as typed; 0 cannot be typed.
    void typedNumbersAndSums_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Each row names a line edit on the payment page, what is typed into it and the text it
        // ends up showing.
        QTest::newRow("number 0") << "NomerPlata" << "0" << "";
        QTest::newRow("number with a leading 0") << "NomerPlata" << "012" << "12";
        // The seventh digit already reaches 9999999, so the eighth keystroke is refused.
        QTest::newRow("number of eight digits") << "NomerPlata" << "12345678" << "1234567";
        QTest::newRow("number with a letter") << "NomerPlata" << "1a" << "1";
        QTest::newRow("sum 0") << "summaOplats" << "0" << "";
        // Each keystroke is checked on its own: with the leading 0 refused, only the 5 remains.
        QTest::newRow("sum below a rouble") << "summaOplats" << "0,5" << "5";
        QTest::newRow("sum with kopecks") << "summaOplats" << "150,25" << "150,25";
        QTest::newRow("largest sum") << "summaOplats" << "99999999" << "9999999";
        QTest::newRow("works 0") << "SummaWork" << "0" << "";
        QTest::newRow("start-ups 0") << "SummaPusk" << "0" << "";
        QTest::newRow("trainings") << "SummaObuch" << "3" << "3";
    }
    void typedNumbersAndSums()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        f.open();
        f.baza->btnOlpataClick();
        f.page().ToolButton27->click();
        // The edit is found by its object name, which must match the name in the data row.
        auto *e = f.page().findChild<QLineEdit *>(edit);
        // The edit is cleared first, so the typed text is not appended to a default value.
        e->clear();
        QTest::keyClicks(e, typed);
        QCOMPARE(e->text(), shown);
    }

    // Outside entry "Удалить" follows the documents of the client shown.
    void deleteFollowsTheClient()
    {
        // Only client 100 has a document. Delete must be off for client 200 and must ask nothing
        // when clicked there.
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        f.client(200, {"Касби-02Ф №2"});
        f.document(100, QStringLiteral("Кассовый чек"), 3, QDate(2024, 1, 5));
        TBaza &b = f.open();
        b.btnOlpataClick();
        QVERIFY(f.page().DeletaPlata->isEnabled());
        b.ToolButton3Click();
        QCOMPARE(b.data().Klient.value("№").toInt(), 200);
        QVERIFY(!f.page().DeletaPlata->isEnabled());
        f.asker.answers = {Asker::Answer::Yes};
        f.page().DeletaPlata->click();
        QVERIFY(f.asker.asked.isEmpty());
        b.ToolButton2Click();
        QVERIFY(f.page().DeletaPlata->isEnabled());
    }

    // Another desk at work on the same client: a document it saved meanwhile does not take the
    // place of the one just saved, and a device it archived leaves the page without an error.
    void anotherDeskOnTheSameClient()
    {
        // Document 5 already exists. While this desk types document 12, document 77 is inserted
        // with a later date, as another desk would.
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        f.document(100, QStringLiteral("Кассовый чек"), 5, QDate(2024, 1, 5));
        TBaza &b = f.open();
        f.startDocument();
        f.type(8, "150");
        f.type(9, "150");
        f.document(100, QStringLiteral("Платёжное поручение"), 77, QDate(2024, 3, 19));
        f.page().SavePlata->click();
        // After the save the page still shows document 12, not the newer row 77.
        QCOMPARE(f.page().NomerPlata->text(), QStringLiteral("12"));
        QCOMPARE(b.data().Plata.value("Номер").toInt(), 12);
        for (int i = 0; i < 20; ++i) QCOMPARE(f.grid().isBold(i), i == 8 || i == 9);
        QCOMPARE(f.monthRows("\"№\" = 12"), 2);
        QVERIFY(f.asker.asked.isEmpty());

        // Archiving the device outside the program leaves the client with no device after the
        // refresh.
        f.t.exec(QStringLiteral("UPDATE \"Аппараты\" SET \"Архив\" = 1 WHERE \"№\" = ?"), {dev});
        b.updateStatus();
        QVERIFY(b.data().KKM.isEmpty());
        f.page().ToolButton8->click();   // "Первый"
        QCOMPARE(b.data().Plata.value("Номер").toInt(), 5);
        // Moving to the first document, number 5, with no device shown must raise no message. The
        // last text is printed if one appears.
        QVERIFY2(f.asker.asked.isEmpty(), qPrintable(f.asker.lastText()));
    }

    // A month another desk paid while this one was typing: the save says so once, the month keeps
    // the other document, the rest of this document is stored, and nothing of the refused stamp
    // is tried again at the next moves.
    void monthPaidByAnotherDeskMeanwhile()
    {
        // Cell 8 is taken by another desk between the typing and the save: its row gets 200
        // roubles and document 77.
        Fixture f;
        f.client(100, {"Касби-02Ф №1"});
        const int dev = f.device("Касби-02Ф №1");
        TBaza &b = f.open();
        f.startDocument();
        f.type(8, "150");
        f.type(9, "150");
        // The labels are read from the grid so the update below hits exactly the month typed into
        // cell 8.
        const QString taken = f.grid().MansLabel(8)->text();
        const QString mine = f.grid().MansLabel(9)->text();
        f.t.exec(QStringLiteral("UPDATE \"Оплата\" SET \"Оплата\" = ?, \"№\" = 77, \"Дата\" = '2024-03-19', "
                                "\"Документ\" = 'Платёжное поручение' WHERE \"Код\" = ? AND \"Месяц\" = ?"),
                 {qint64(200) * Money::Scale, dev, taken});
        f.page().SavePlata->click();
        // Exactly one message on the save, and it names the other user's change.
        QCOMPARE(f.asker.asked.size(), 1);
        QVERIFY(f.asker.lastText().contains(QStringLiteral("изменена другим пользователем")));
        QCOMPARE(f.field(dev, taken, "№").toInt(), 77);
        // The other month of this document is stored despite the conflict.
        QCOMPARE(f.field(dev, mine, "№").toInt(), 12);

        f.asker.asked.clear();
        // Two rounds of moving to the first client, refreshing and going to the first document.
        // Any retry of the refused stamp would show as a message or as a changed number.
        for (int i = 0; i < 2; ++i) {
            f.button("ToolButton1")->click();   // "Первый"
            b.updateStatus();
            f.page().ToolButton8->click();
        }
        QVERIFY2(f.asker.asked.isEmpty(), qPrintable(f.asker.lastText()));
        QCOMPARE(f.field(dev, taken, "№").toInt(), 77);
    }

    // The keys and the wheel change the device tab during entry exactly as a click does: the
    // months typed for the device left are stamped, the months shown are the new device's.
    void tabKeysAndWheelDuringEntry()
    {
        // The test checks that key and wheel tab changes do the same stamping and reloading as a
        // click, in both directions between the two devices.
        Fixture f;
        f.client(100, {"Касби-02Ф №1", "Астра-100Ф №2"});
        const int a = f.device("Касби-02Ф №1"), c = f.device("Астра-100Ф №2");
        TBaza &b = f.open();
        QTabBar *tabs = b.tabs();
        f.startDocument();
        f.type(8, "100");
        // Right arrow moves to tab 1, device c. Device a's March is stamped at once and the grid
        // shows c's empty March.
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(b.data().KKM.value("№").toInt(), c);
        QCOMPARE(f.field(a, "Март-24", "№").toInt(), 12);
        QVERIFY(f.grid().Mans(8)->text().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return f.grid().isEditable(8); }, 2000));
        f.type(8, "150");
        // A vertical delta of +120 is one wheel step up, which moves the tab bar back to tab 0.
        QWheelEvent up(tabs->tabRect(1).center(), tabs->mapToGlobal(tabs->tabRect(1).center()), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &up);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(b.data().KKM.value("№").toInt(), a);
        // Back on device a, its saved-in-progress 100 is shown again, while c's typed March has
        // been stamped on leaving.
        QCOMPARE(f.grid().Mans(8)->text(), QStringLiteral("100"));
        QCOMPARE(f.field(c, "Март-24", "№").toInt(), 12);
        f.page().SavePlata->click();
        QCOMPARE(f.field(a, "Март-24", "Оплата").toLongLong(), 1000000);
        // The two devices keep their own amounts: 100 and 150 become 1000000 and 1500000.
        QCOMPARE(f.field(c, "Март-24", "Оплата").toLongLong(), 1500000);
        QCOMPARE(f.monthRows("\"№\" = 12"), 2);
    }

    void paymentList()
    {
        Fixture f;
        f.client(100, {"Касби-03Ф №1", "Астра-100Ф №2"}, 150, QStringLiteral("2023-12-31"));
        TBaza &b = f.open();
        TListOplat &list = *f.pay->list();
        // The list is opened through its action, as the menu would. The journal line appears
        // later, hence the wait.
        b.findChild<QAction *>(QStringLiteral("ListOplatTO"))->trigger();
        QVERIFY(list.isVisible());
        QVERIFY(QTest::qWaitFor([&] { return f.journal().contains(QStringLiteral("Просмотр: Лист оплат на Касби-03Ф №1")); }, 2000));
        QCOMPARE(list.windowTitle(), QStringLiteral("Лист оплат на Касби-03Ф №1"));
        // The months of the device shown after its ДатаТО, paid or not: January 2024 to February 2025.
        QCOMPARE(list.DBGrid1->model()->rowCount(), 14);
        // rowCount 14 is cells 6 to 19, January 2024 (cell 6) through February 2025 (cell 19), the
        // months after a ДатаТО of 31 December 2023.
        QCOMPARE(list.DBGrid1->model()->columnCount(), 4);
        QCOMPARE(list.DBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("Январь-24"));

        const int lines = f.journal().size();
        // Changing tab retitles the open list for the other device without writing a journal line;
        // the line comes only with FormActivate.
        f.clickTab(1);
        QCOMPARE(list.windowTitle(), QStringLiteral("Лист оплат на Астра-100Ф №2"));
        QCOMPARE(f.journal().size(), lines);
        list.FormActivate();
        QCOMPARE(f.journal().last(), QStringLiteral("Просмотр: Лист оплат на Астра-100Ф №2"));
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        // Escape, sent to whichever widget holds focus in the activated list, hides the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!list.isVisible());
    }

    void paymentListOfADeviceWithoutDateTO()
    {
        // Client 100's device has a ДатаТО and client 200's does not. The list is checked before
        // and after moving between them.
        Fixture f;
        f.client(100, {"Касби-03Ф №1"}, 150, QStringLiteral("2023-12-31"));
        f.client(200, {"Астра-100Ф №2"}, 150);
        TBaza &b = f.open();
        TListOplat &list = *f.pay->list();
        // The list is filled on opening even without being shown: 14 months from January 2024.
        QCOMPARE(list.DBGrid1->model()->rowCount(), 14);
        b.ToolButton3Click();   // "Вперёд": the client whose device has no ДатаТО
        QCOMPARE(b.data().KKM.text(QStringLiteral("Модель")), QStringLiteral("Астра-100Ф №2"));
        // Its own twenty months, not the previous client's.
        QCOMPARE(list.DBGrid1->model()->rowCount(), 20);
        // The debt data now points at the device being shown, so the list is not left on the
        // previous client's device.
        QCOMPARE(b.data().Dolg.value(QStringLiteral("Код")), b.data().KKM.value(QStringLiteral("№")));
    }
};

// Creates the QApplication and runs every private slot, including each row of the data-driven
// tests.
QTEST_MAIN(TstPayments)
#include "tst_payments.moc"
