// The billing page driven through the assembled program, offscreen, against a temporary database.

#include "billing.h"
#include "dates.h"
#include "enterpasvord.h"
#include "payments.h"
#include "programfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace mirav;
using namespace mirav::billing;

namespace {

// 5 March 2026, 9:07; the key's digit is drawn as 4 wherever it is free.
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
// The key a new document is expected to get at kNow with the randomBelow override below.
// keysSkipWhatDocumentsAndLinesHold shows that taken keys are passed over: 5039074 taken gives
// 5039076 once 5039075 is also taken.
constexpr int kKey = 5039074;

// Each test builds its own Fixture, so every case starts from its own temporary database and
// clock. bill stays null until assembled() runs.
struct Fixture : test::ProgramFixture {
    TBilling *bill = nullptr;

    // The firm row's VAT 18 and НсП 0 are what a first save copies into the document's нНДС and
    // нНСП, as the stored "…/18/0/…" in the first test shows. ЕжемесячнаяОплата 1 turns monthly
    // payment on unless a test clears it.
    Fixture() : ProgramFixture({.now = kNow}) { firm({{"Резервирование", 0}, {"ЕжемесячнаяОплата", 1}, {"НДС", 18}, {"НсП", 0}}); }
    // A client with one working device of each kind given (0 ККМ, 1 Счётчики, 2 Весы).
    void client(int number, qint64 tariff = 150, const QList<int> &kinds = {0}, bool legal = false)
    {
        // The tariff is given in roubles and stored scaled by Money::Scale. 600 roubles is stored
        // as 6000000, so one rouble is 10000 ticks. The client is a legal entity only when legal
        // is true.
        ProgramFixture::client(number, {{"Имя", QStringLiteral("Заказчик %1").arg(number)}, {"Тариф", tariff * Money::Scale}, {"ЮРлицо", legal ? 1 : 0}});
        // One device per kind in kinds, each with mechanic 1 and a model name built from the kind
        // and the client number, such as "Модель-0 №100".
        for (int kind : kinds) device(number, {{"Тип", kind}, {"Модель", QStringLiteral("Модель-%1 №%2").arg(kind).arg(number)}, {"Механик", 1}});
    }
    // A stored document with lines "name:quantity:roubles".
    void document(int key, int client, int kind, int number, QDate date, const QStringList &lines = {})
    {
        // Writes the Счёт row straight to the table, bypassing the page. It always stores нНДС 18
        // and leaves нНСП empty, whatever the firm's rates are.
        t.insert(QStringLiteral("Счёт"), {{"Код", key}, {"Номер", number}, {"Дата", date.toString(Qt::ISODate)}, {"№Заказчика", client},
                                         {"Тип", kind}, {"нНДС", 18}});
        for (const QString &l : lines) {
            // The name, quantity and price are the first, second and third colon-separated fields.
            // A line's name must therefore hold no colon, and the price is whole roubles scaled by
            // Money::Scale.
            const QStringList p = l.split(u':');
            t.insert(QStringLiteral("ДанныеСчётов"), {{"Код", key}, {"Услуги", p[0]}, {"Количество", p[1].toInt()},
                                                     {"Цена", p[2].toLongLong() * Money::Scale}});
        }
    }
    // Runs once the program is built. It keeps the billing object and replaces its random source
    // before any test draws a key.
    void assembled() override
    {
        bill = &program->billing();
        // The pick becomes repeatable: index 4, or the last index when fewer than five choices
        // exist. For example, n = 3 gives 2.
        bill->randomBelow = [](int n) { return std::min(4, n - 1); };
    }
    // The page that TBilling drives, so tests can reach its controls by their field names.
    TSchetPage &page() { return *bill->page(); }
    // The lines of the document shown are the Uslugi dataset. shownLines and the key checks read
    // it, not the grid.
    Dataset &lines() { return baza->data().Uslugi; }
    QVariant counter(const char *field)
    {
        // The field name is pasted into the SQL in double quotes, so only the literal counter
        // names used below are passed.
        return scalar(QStringLiteral("SELECT \"%1\" FROM \"Фирма\"").arg(QString::fromUtf8(field)));
    }
    // Counts the main tool bar as on if either NewKlient or ToolButton3 is enabled. A new document
    // must turn both off so the client cannot change under it.
    bool mainToolBarEnabled() { return button("NewKlient")->isEnabled() || button("ToolButton3")->isEnabled(); }
    // The lines shown, "name/quantity/price".
    QStringList shownLines()
    {
        QStringList out;
        Dataset &l = lines();
        for (int r = 0; r < l.recordCount(); ++r)
            out << QStringLiteral("%1/%2/%3").arg(l.valueAt(r, l.fieldIndex("Услуги")).toString(),
                                                  l.valueAt(r, l.fieldIndex("Количество")).toString(),
                                                  l.valueAt(r, l.fieldIndex("Цена")).value<Money>().toShort());
        return out;
    }
    // The cell editor of the current cell, opened now if the grid has not yet.
    QWidget *editor()
    {
        TLinesGrid *g = page().GridSchet;
        // Opening is asked for first, so editor() also works when the grid has not opened the cell
        // by itself. openEditor then returns it, or null, which typeCell checks.
        g->openCurrentEditor();
        return g->openEditor();
    }
    // Types into the cell editor of (row, column) and presses Enter.
    void typeCell(int row, int column, const QString &text)
    {
        TLinesGrid *g = page().GridSchet;
        // The current cell must move before editor() is called, because the editor opened is
        // always that of the current cell.
        g->setCurrentIndex(g->model()->index(row, column));
        QWidget *editor = this->editor();
        QVERIFY(editor);
        // The name and price cells edit in a combo box and the quantity cell in a line edit. The
        // text goes into whichever one opened.
        if (auto *c = qobject_cast<QComboBox *>(editor)) c->setEditText(text);
        else static_cast<QLineEdit *>(editor)->setText(text);
        // Enter commits the cell. A refused value leaves the editor open with the typed text, as
        // editingLines checks.
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Starts a document, picks the kind and saves it.
    bool saveNew(int kind, const QStringList &typed = {"Ремонт ККМ"})
    {
        // Gives false without touching the page when starting a document is refused, for example
        // with no client shown.
        if (!bill->NewShetClick()) return false;
        page().VuborSchet->setCurrentIndex(kind);
        for (int i = 0; i < typed.size(); ++i) {
            // Down in the open editor, past the last line, appends a line. That way typed[i] lands
            // in row i.
            if (i > 0) QTest::keyClick(editor(), Qt::Key_Down);
            typeCell(i, TLinesGrid::kName, typed[i]);
        }
        // The save's own result is passed on, so callers can assert both successes and refusals.
        return bill->SchetSaveClick();
    }
};

} // namespace

// Each slot drives the whole program offscreen through its page, its actions and the rows it
// leaves in the database.
class TstBilling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newDocumentIsNumberedAtItsFirstSave()
    {
        Fixture f;
        f.client(100);
        TBaza &b = f.open();
        TSchetPage &p = f.page();
        b.btnSchetClick();
        // The count label reads "position/total". "0/0" means the client has no documents.
        QCOMPARE(p.CountSchets->text(), QStringLiteral("0/0"));
        // With nothing shown, the lines are filtered on key 0, so no line of any document appears.
        QCOMPARE(f.lines().filter(), QStringLiteral("Код = 0"));
        QCOMPARE(p.VuborSchet->currentText(), QStringLiteral("Платёжное требование"));
        for (QToolButton *tb : {p.ToolButton20, p.ToolButton31, p.DeleteSchet, p.ToolButton38, p.SchetSave})
            QVERIFY(!tb->isEnabled());
        QVERIFY(p.NewShet->isEnabled());

        // Starting a document draws its key and shows one empty line. It writes no row until the
        // save.
        QVERIFY(f.bill->NewShetClick());
        QCOMPARE(f.bill->openDocumentKey().toInt(), kKey);
        // A new document starts with one line: an empty name, quantity 1 and price 0.
        QCOMPARE(f.shownLines(), QStringList{"/1/0"});
        QCOMPARE(f.lines().value("Код").toInt(), kKey);
        QCOMPARE(p.DataSchet->text(), QStringLiteral("05.03.2026"));
        QCOMPARE(p.CountSchets->text(), QStringLiteral("1/1"));
        QVERIFY(p.VuborSchet->isEnabled() && p.GridSchet->isEnabled() && p.DataSchet->isEnabled());
        // While the number box is hidden, the selector widens from 125 to 190. A new document has
        // no number until its first save.
        QCOMPARE(p.VuborSchet->width(), 190);
        QVERIFY(p.NamberSchet->isHidden());
        // Of ToolBar5's buttons, only SchetSave is enabled while the new document is open.
        for (QToolButton *tb : p.toolBar5Buttons()) QCOMPARE(tb->isEnabled(), tb == p.SchetSave);
        QVERIFY(!f.mainToolBarEnabled());
        QCOMPARE(f.count("Счёт"), 0);   // nothing written before the save

        // The register cannot change under it.
        b.mnVesuClick();
        // Changing the register is refused, and the message names the kind picked. Kind 2,
        // Платёжное требование, is the default.
        QCOMPARE(f.asker.lastText(), QStringLiteral("Невозможен переход в другую базу пока не сохраните Платёжное требование!"));
        QCOMPARE(b.registerCaption(), QStringLiteral("ККМ"));

        p.VuborSchet->setCurrentIndex(0);
        f.typeCell(0, TLinesGrid::kName, "Ремонт ККМ");
        f.typeCell(0, TLinesGrid::kPrice, "600");
        p.SchetSave->click();
        // One concatenated scalar checks every stored column at once. The number 1 comes from
        // СчётФактура№ 0 plus one, and the rates are the firm's 18 and 0.
        QCOMPARE(f.scalar("SELECT \"Код\" || '/' || \"Номер\" || '/' || \"Тип\" || '/' || \"№Заказчика\" || '/' || \"нНДС\" || '/' || "
                          "\"нНСП\" || '/' || \"Дата\" FROM \"Счёт\"")
                     .toString(),
                 QStringLiteral("5039074/1/0/100/18/0/2026-03-05"));
        // The price typed as 600 is stored as 6000000 ticks.
        QCOMPARE(f.scalar("SELECT \"Код\" || '/' || \"Услуги\" || '/' || \"Количество\" || '/' || \"Цена\" FROM \"ДанныеСчётов\"").toString(),
                 QStringLiteral("5039074/Ремонт ККМ/1/6000000"));
        // The kind's counter is advanced to the number just used, and the journal line names the
        // kind, number and date.
        QCOMPARE(f.counter("СчётФактура№").toInt(), 1);
        QCOMPARE(f.journal().last(), QStringLiteral("Ввод Счёт - фактура №1 от 05.03.2026"));

        // Browsing again; number and date stay correctable until another document is shown.
        QVERIFY(!p.SchetSave->isEnabled() && p.DeleteSchet->isEnabled() && p.NewShet->isEnabled());
        QVERIFY(!p.VuborSchet->isEnabled() && !p.GridSchet->isEnabled());
        QCOMPARE(p.VuborSchet->width(), 125);
        QVERIFY(!p.NamberSchet->isHidden() && p.NamberSchet->isEnabled() && p.DataSchet->isEnabled());
        QCOMPARE(p.NamberSchet->text(), QStringLiteral("1"));
        QVERIFY(f.mainToolBarEnabled());
        p.NamberSchet->selectAll();
        QTest::keyClicks(p.NamberSchet, "15");
        p.DataSchet->selectAll();
        QTest::keyClicks(p.DataSchet, "32.03.2026");
        // ToolButton20 moves to the first document. With a date that does not exist, the move is
        // refused, the message names the typed text, and both boxes stay editable.
        p.ToolButton20->click();   // a date that is none keeps the document where it is
        QVERIFY(f.asker.lastText().contains(QStringLiteral("32.03.2026")));
        QVERIFY(p.NamberSchet->isEnabled() && p.DataSchet->isEnabled());
        p.DataSchet->selectAll();
        QTest::keyClicks(p.DataSchet, "06.03.2026");
        // Showing another page locks the number and date again. The corrections typed before, 15
        // and 06.03.2026, are what the table holds after the close.
        b.btnSchetClick();
        QVERIFY(!p.NamberSchet->isEnabled() && !p.DataSchet->isEnabled());
        QVERIFY(b.close());
        QCOMPARE(f.scalar("SELECT \"Номер\" || '/' || \"Дата\" FROM \"Счёт\"").toString(), QStringLiteral("15/2026-03-06"));
    }

    // Key candidates are checked against both tables. A document of another year and a line
    // without a document each block their key.
    void keysSkipWhatDocumentsAndLinesHold()
    {
        Fixture f;
        f.client(100);
        f.client(200);
        // The same moment of another year, and a line left without its document.
        f.document(kKey, 200, 0, 1, QDate(2025, 3, 5));
        // A line whose key has no document. The save must skip this key too and must leave the
        // line alone.
        f.t.exec("INSERT INTO \"ДанныеСчётов\" (\"Код\", \"Услуги\") VALUES (5039075, 'чужая строка')");
        f.open();
        QVERIFY(f.saveNew(1));
        // 5039074 is taken by client 200's document and 5039075 by the lone line, so the save gets
        // 5039076.
        QCOMPARE(f.scalar("SELECT \"Код\" FROM \"Счёт\" WHERE \"№Заказчика\" = 100").toInt(), 5039076);
        QCOMPARE(f.scalar("SELECT count(*) FROM \"ДанныеСчётов\" WHERE \"Код\" = 5039075").toInt(), 1);
        // Every digit of the minute taken: the next minute.
        for (int d = 0; d <= 8; ++d)
            f.t.exec("INSERT INTO \"ДанныеСчётов\" (\"Код\") VALUES (?)", {5039070 + d});
        QVERIFY(f.saveNew(1));
        // With 5039070 … 5039078 taken by lines, the next key expected is 5039084.
        QCOMPARE(f.scalar("SELECT max(\"Код\") FROM \"Счёт\" WHERE \"№Заказчика\" = 100").toInt(), 5039084);
    }

    // Documents are saved one after another on the same page. Each kind keeps its own counter, in
    // the order of the fields array in numbering.
    void numbering_data()
    {
        QTest::addColumn<QList<int>>("kinds");       // saved one after the other
        QTest::addColumn<QList<int>>("numbers");     // what each got
        QTest::addColumn<QVariant>("invoiceCounter");   // СчётФактура№ before
        // Two invoices get 1 and 2, because the counter starts at 0 and each save adds one.
        QTest::newRow("two invoices") << QList<int>{0, 0} << QList<int>{1, 2} << QVariant(0);
        // An act saved in between takes Акт№'s own 1 and does not move the invoice numbers.
        QTest::newRow("an act between") << QList<int>{0, 1, 0} << QList<int>{1, 1, 2} << QVariant(0);
        // The next number is the stored counter plus one: 41 gives 42.
        QTest::newRow("counter 41") << QList<int>{0} << QList<int>{42} << QVariant(41);
        QTest::newRow("each kind its counter") << QList<int>{4, 3, 2, 1, 0, 4} << QList<int>{1, 1, 1, 1, 1, 2} << QVariant(0);
    }
    void numbering()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(QList<int>, numbers);
        QFETCH(QVariant, invoiceCounter);
        Fixture f;
        // Only СчётФактура№ is set from the data. The other counters keep their starting 0.
        f.t.exec("UPDATE \"Фирма\" SET \"СчётФактура№\" = ?", {invoiceCounter});
        f.client(100);
        f.open();
        f.baza->btnSchetClick();
        for (int kind : kinds) QVERIFY(f.saveNew(kind));
        QSqlQuery *q = nullptr;
        // Rows are read back in insertion order through _rid, so kinds and numbers line up with
        // the order of the saves.
        f.t.db().exec("SELECT \"Тип\", \"Номер\" FROM \"Счёт\" ORDER BY \"_rid\"", {}, &q);
        QList<int> gotKinds, gotNumbers;
        while (q->next()) {
            gotKinds << q->value(0).toInt();
            gotNumbers << q->value(1).toInt();
        }
        // Ends the statement so it is no longer active when the fixture goes on to use or close
        // the database.
        q->finish();
        QCOMPARE(gotKinds, kinds);
        QCOMPARE(gotNumbers, numbers);
        const char *fields[] = {"СчётФактура№", "Акт№", "ПлТребование", "Счёт№", "Накладная№"};
        for (int k = 0; k < 5; ++k) {
            // The counter expected for kind k is the number of the last document of that kind.
            // When there is none, it is the start value: invoiceCounter for kind 0 and 0 for the
            // rest.
            int last = k == 0 ? invoiceCounter.toInt() : 0;
            for (int i = 0; i < kinds.size(); ++i)
                if (kinds[i] == k) last = numbers[i];
            QCOMPARE(f.counter(fields[k]).toInt(), last);
        }
        // After the saves, the last document saved is shown, so the label reads "n/n".
        QCOMPARE(f.page().CountSchets->text(), QStringLiteral("%1/%1").arg(kinds.size()));
    }

    void ratesAreThoseInForceAtTheFirstSave_data()
    {
        QTest::addColumn<QVariant>("nds");
        QTest::addColumn<QVariant>("nsp");
        QTest::addColumn<QString>("stored");   // empty: refused
        QTest::newRow("18 and 0") << QVariant(18) << QVariant(0) << "18/0";
        QTest::newRow("0 and 5") << QVariant(0) << QVariant(5) << "0/5";
        // Empty rates are stored empty. ifnull shows them as '-'.
        QTest::newRow("no rates") << QVariant() << QVariant() << "-/-";
        // A negative VAT refuses the save before anything is written. No rows, no counter change
        // and no journal entry follow, and the new document stays open.
        QTest::newRow("VAT -18") << QVariant(-18) << QVariant(0) << "";
    }
    void ratesAreThoseInForceAtTheFirstSave()
    {
        QFETCH(QVariant, nds);
        QFETCH(QVariant, nsp);
        QFETCH(QString, stored);
        Fixture f;
        f.t.exec("UPDATE \"Фирма\" SET \"НДС\" = ?, \"НсП\" = ?", {nds, nsp});
        f.client(100);
        TBaza &b = f.open();
        const int journalled = f.journal().size();
        const bool saved = f.saveNew(4);
        QCOMPARE(saved, !stored.isEmpty());
        if (!saved) {
            QVERIFY(f.asker.lastText().contains(QStringLiteral("НДС")));
            QCOMPARE(f.count("Счёт"), 0);
            QCOMPARE(f.count("ДанныеСчётов"), 0);
            QCOMPARE(f.counter("Накладная№").toInt(), 0);
            QCOMPARE(f.journal().size(), journalled);
            QVERIFY(f.page().SchetSave->isEnabled() && f.page().GridSchet->isEnabled());
            return;
        }
        QCOMPARE(f.scalar("SELECT ifnull(\"нНДС\", '-') || '/' || ifnull(\"нНСП\", '-') FROM \"Счёт\"").toString(), stored);
        // A later change of the rates leaves what the document stored.
        Dataset &firm = b.data().Rekvesit;
        // The firm's VAT is changed through its dataset and applied. The second document stores
        // 10, while the first keeps its own rate.
        QVERIFY(firm.setValue("НДС", 10));
        QVERIFY(firm.applyUpdates());
        QVERIFY(f.saveNew(4));
        QCOMPARE(f.scalar("SELECT group_concat(ifnull(\"нНДС\", '-'), ',') FROM \"Счёт\"").toString(),
                 stored.section(u'/', 0, 0) + QStringLiteral(",10"));
        // Both saves were kind 4, so Накладная№ reaches 2.
        QCOMPARE(f.counter("Накладная№").toInt(), 2);
    }

    void unusableCounterRefusesTheSave_data()
    {
        QTest::addColumn<QVariant>("value");
        // Each value leaves Акт№ with no next number. At 2147483647, adding one would pass the
        // largest int.
        QTest::newRow("empty") << QVariant();
        QTest::newRow("text") << QVariant(QStringLiteral("десять"));
        QTest::newRow("fraction") << QVariant(7.5);
        QTest::newRow("at its largest") << QVariant(qint64(2147483647));
    }
    void unusableCounterRefusesTheSave()
    {
        QFETCH(QVariant, value);
        Fixture f;
        f.t.exec("UPDATE \"Фирма\" SET \"Акт№\" = ?", {value});
        f.client(100);
        f.open();
        const QStringList journalled = f.journal();
        // Two lines are typed, so the refusal can be checked to keep both.
        QVERIFY(!f.saveNew(1, {"Ремонт ККМ", "Чековая лента (рулон)"}));
        const QString message = f.asker.lastText();
        QVERIFY2(message.contains(QStringLiteral("«Акт работ»")) && message.contains(QStringLiteral("«Текущие номера документов»")) &&
                     message.contains(QStringLiteral("Акт№")),
                 qPrintable(message));
        QCOMPARE(f.count("Счёт"), 0);
        QCOMPARE(f.count("ДанныеСчётов"), 0);
        QCOMPARE(f.journal(), journalled);
        // The refused save leaves the counter exactly as it was. An empty counter stays empty, and
        // any other value keeps its text.
        QCOMPARE(f.counter("Акт№").isNull(), value.isNull());
        QCOMPARE(f.counter("Акт№").toString(), value.toString());
        // Still the new document, lines and all.
        TSchetPage &p = f.page();
        QVERIFY(p.SchetSave->isEnabled() && p.VuborSchet->isEnabled());
        // "Чековая лента (рулон)" came with its price-list price of 15 when chosen, and it
        // survives the refusal.
        QCOMPARE(f.shownLines(), (QStringList{"Ремонт ККМ/1/600", "Чековая лента (рулон)/1/15"}));
        QVERIFY(f.lines().value("Код").toInt() == kKey);

        // Put right in the settings, it saves.
        f.t.exec("UPDATE \"Фирма\" SET \"Акт№\" = 6");
        // A counter of 6 put right in the table is read at this save, which gives number 7 and
        // both lines.
        QVERIFY(f.bill->SchetSaveClick());
        QCOMPARE(f.scalar("SELECT \"Номер\" FROM \"Счёт\"").toInt(), 7);
        QCOMPARE(f.count("ДанныеСчётов"), 2);
        QCOMPARE(f.journal().last(), QStringLiteral("Ввод Акт работ №7 от 05.03.2026"));
    }

    void refusedWriteIsRetriedWithTheSameNumber()
    {
        Fixture f;
        f.client(100);
        f.open();
        // The trigger aborts the insert of the line named 'Сбой' after the document row and the
        // first line have gone in. The checks below expect none of them to remain.
        f.t.exec("CREATE TRIGGER refuse BEFORE INSERT ON \"ДанныеСчётов\" WHEN NEW.\"Услуги\" = 'Сбой' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const QStringList journalled = f.journal();
        QVERIFY(!f.saveNew(3, {"Ремонт ККМ", "Сбой"}));
        QCOMPARE(f.count("Счёт"), 0);
        QCOMPARE(f.count("ДанныеСчётов"), 0);
        // The counter is not advanced by a save that fails.
        QCOMPARE(f.counter("Счёт№").toInt(), 0);
        QCOMPARE(f.journal(), journalled);
        TSchetPage &p = f.page();
        QVERIFY(p.SchetSave->isEnabled() && p.GridSchet->isEnabled());
        // The shown document's number is still empty after the failure, so the retry draws counter
        // plus one again and gets 1.
        QVERIFY(f.baza->data().Schet.value("Номер").isNull());
        QCOMPARE(f.shownLines(), (QStringList{"Ремонт ККМ/1/600", "Сбой/1/0"}));

        f.t.exec("DROP TRIGGER refuse");
        QVERIFY(f.bill->SchetSaveClick());
        QCOMPARE(f.scalar("SELECT \"Номер\" || '/' || \"Тип\" FROM \"Счёт\"").toString(), QStringLiteral("1/3"));
        QCOMPARE(f.count("ДанныеСчётов"), 2);
        QCOMPARE(f.counter("Счёт№").toInt(), 1);
        QCOMPARE(f.journal().last(), QStringLiteral("Ввод Счёт для оплаты №1 от 05.03.2026"));
    }

    void newDocumentKeepsItsClient()
    {
        Fixture f;
        f.client(100);
        f.client(200);
        // Two stored documents and a payment document of client 100 give the page something to
        // browse and something to refresh.
        f.document(11, 100, 0, 5, QDate(2026, 1, 10), {"Пуск (фискализация ККМ):1:500"});
        f.document(12, 100, 1, 6, QDate(2026, 2, 10), {"Ремонт ККМ:1:600"});
        f.t.exec("INSERT INTO \"Платёжка\" (\"№Заказчика\", \"Документ\", \"Номер\", \"Дата\", \"Сумма\") "
                 "VALUES (100, 'Кассовый чек', 3, '2026-03-01', 0)");
        TBaza &b = f.open();
        TSchetPage &p = f.page();
        b.btnSchetClick();
        QCOMPARE(p.CountSchets->text(), QStringLiteral("2/2"));
        // The first document is shown before the new one starts. The later checks prove the stored
        // ones are left unchanged.
        p.ToolButton20->click();
        QVERIFY(f.bill->NewShetClick());
        p.VuborSchet->setCurrentIndex(3);
        QVERIFY(!f.mainToolBarEnabled());

        // Whoever asks for the main tool bar, and whatever page is shown, the client stays.
        b.setToolBar1Enabled(true);
        QVERIFY(!f.mainToolBarEnabled());
        b.btnDogClick();
        QVERIFY(!f.mainToolBarEnabled());
        b.btnSchetClick();
        QVERIFY(!f.mainToolBarEnabled());
        QCOMPARE(p.CountSchets->text(), QStringLiteral("3/3"));
        QVERIFY(p.SchetSave->isEnabled() && p.VuborSchet->isEnabled() && p.GridSchet->isEnabled());
        // A refresh (a payment document deleted) keeps it open, with the kind picked.
        b.btnOlpataClick();
        // Deleting the payment document refreshes the data. The open document survives with its
        // kind, 3, and its client.
        f.program->payments().DeletaPlataClick();
        QCOMPARE(f.count("Платёжка"), 0);
        b.btnSchetClick();
        QVERIFY(!f.mainToolBarEnabled());
        QCOMPARE(p.VuborSchet->currentIndex(), 3);
        QCOMPARE(b.data().Klient.value("№").toInt(), 100);

        f.typeCell(0, TLinesGrid::kName, "Программирование ККМ");
        QVERIFY(f.bill->SchetSaveClick());
        // The saved document has the key drawn at its start, the client it began with, and number
        // 1 from Счёт№.
        QCOMPARE(f.scalar("SELECT \"№Заказчика\" || '/' || \"Тип\" || '/' || \"Номер\" FROM \"Счёт\" WHERE \"Код\" = ?", {kKey}).toString(),
                 QStringLiteral("100/3/1"));
        // The documents shown before are as they were.
        QCOMPARE(f.scalar("SELECT group_concat(\"Тип\" || ':' || \"Номер\", ',') FROM \"Счёт\" WHERE \"Код\" IN (11, 12)").toString(),
                 QStringLiteral("0:5,1:6"));
        QVERIFY(f.mainToolBarEnabled());

        // Without a client (no legal entity to show) nothing can be started.
        f.button("Juredich")->click();
        QVERIFY(b.data().Klient.isEmpty());
        QVERIFY(!p.NewShet->isEnabled() && !p.PredoplataSchet->isEnabled() && !p.N3->isEnabled());
        QCOMPARE(p.CountSchets->text(), QStringLiteral("0/0"));
        QVERIFY(f.shownLines().isEmpty());
    }

    void browsingShowsEachDocumentLaidOutForItsKind()
    {
        Fixture f;
        f.client(100);
        f.document(21, 100, 4, 3, QDate(2026, 1, 10), {"Чековая лента (рулон):10:15", "Контрольная лента (рулон):2:15"});
        f.document(22, 100, 1, 4, QDate(2026, 2, 10), {"Ремонт ККМ:1:600"});
        f.document(23, 100, 0, 5, QDate(2026, 3, 1), {"Замена аккумулятора:1:350"});
        TBaza &b = f.open();
        TSchetPage &p = f.page();
        b.btnSchetClick();
        // notebookHeight 0 means Notebook2 is hidden. top is the row of the selector, number and
        // date. gridTop and gridHeight give the lines area.
        struct Shown {
            const char *count, *kind;
            int notebookPage, notebookHeight, top, labelTop, gridTop, gridHeight, lines;
        };
        auto check = [&](const Shown &s) {
            QCOMPARE(p.CountSchets->text(), QString::fromUtf8(s.count));
            QCOMPARE(p.VuborSchet->currentText(), QString::fromUtf8(s.kind));
            QCOMPARE(p.Notebook2->isHidden(), s.notebookHeight == 0);
            if (s.notebookHeight) {
                QCOMPARE(p.Notebook2->currentIndex(), s.notebookPage);
                QCOMPARE(p.Notebook2->height(), s.notebookHeight);
            }
            QCOMPARE(p.VuborSchet->y(), s.top);
            QCOMPARE(p.NamberSchet->y(), s.top);
            QCOMPARE(p.DataSchet->y(), s.top);
            QCOMPARE(p.LabelNschet->y(), s.labelTop);
            // The grid with the total line below it fills the kind's lines area.
            QCOMPARE(p.GridSchet->y(), s.gridTop);
            // The total label's bottom ends the lines area, or the page's bottom when the page is
            // shorter, so the label is never cut off.
            QCOMPARE(p.ItogoSchet->geometry().bottom() + 1,
                     std::min(s.gridTop + s.gridHeight, p.ItogoSchet->parentWidget()->height()));
            QCOMPARE(p.ItogoSchet->y(), p.GridSchet->geometry().bottom() + 1);
            QCOMPARE(f.lines().recordCount(), s.lines);
            for (QWidget *w : QList<QWidget *>{p.VuborSchet, p.NamberSchet, p.DataSchet, p.GridSchet} + p.notebookFields())
                QVERIFY(!w->isEnabled());
        };
        // Kinds 0 and 4 show Notebook2 at height 44 and put the row at 50 and the grid at 72. Kind
        // 1 hides it and moves the row to 10 and the grid to 32. Both lines areas end at 210: 72 +
        // 138 and 32 + 178.
        check({"3/3", "Счёт - фактура", 0, 44, 50, 53, 72, 138, 1});
        QCOMPARE(p.NamberSchet->text(), QStringLiteral("5"));
        // Documents are ordered by date, and the page opens on the last. ToolButton28 goes
        // forward, ToolButton23 back, and ToolButton31 to the last.
        p.ToolButton28->click();   // past the end: stays
        check({"3/3", "Счёт - фактура", 0, 44, 50, 53, 72, 138, 1});
        p.ToolButton23->click();
        // Both pages, and the hidden Notebook2, follow the kind of the document shown.
        check({"2/3", "Акт работ", 0, 0, 10, 13, 32, 178, 1});
        p.ToolButton20->click();
        // Kind 4 uses Notebook2's page 1, and its two lines follow the document.
        check({"1/3", "Накладная", 1, 44, 50, 53, 72, 138, 2});
        QCOMPARE(f.shownLines(), (QStringList{"Чековая лента (рулон)/10/15", "Контрольная лента (рулон)/2/15"}));
        p.ToolButton23->click();
        check({"1/3", "Накладная", 1, 44, 50, 53, 72, 138, 2});
        p.ToolButton31->click();
        check({"3/3", "Счёт - фактура", 0, 44, 50, 53, 72, 138, 1});
    }

    void deleting()
    {
        Fixture f;
        // Two accounts: one whose role is offered a login before deleting, and one allowed to
        // delete.
        f.account("Петров П.П.", "Механик", "m");
        f.account("Орлова Е.В.", "Оператор", "o");
        using test::loginAs;
        f.t.exec("UPDATE \"Фирма\" SET \"СчётФактура№\" = 7");
        f.client(100);
        f.document(31, 100, 0, 7, QDate(2026, 3, 2), {"Ремонт ККМ:1:600", "Замена аккумулятора:1:350"});
        f.document(32, 100, 1, 2, QDate(2026, 3, 3), {"Программирование ККМ:1:150"});
        // The program opens logged in as the first account, the Механик.
        f.asker.onDialog = loginAs(0, "m");
        TBaza &b = f.open();
        TSchetPage &p = f.page();
        b.btnSchetClick();
        p.ToolButton20->click();

        // A Механик is offered the login; cancelled, nothing is asked or deleted.
        f.asker.onDialog = test::cancelLogin();
        const int asked = f.asker.asked.size();
        p.DeleteSchet->click();
        // Two dialogs: the login at opening and the one offered by the delete. Cancelling it asks
        // no question.
        QCOMPARE(f.asker.dialogs.size(), 2);
        QCOMPARE(f.asker.asked.size(), asked);
        QCOMPARE(f.count("Счёт"), 2);

        // Logged in as Оператор in the offered dialog: the question comes at once; No keeps it.
        f.asker.onDialog = loginAs(1, "o");
        // A scripted No to the delete question keeps both documents and their three lines.
        f.asker.answers = {Asker::Answer::No};
        p.DeleteSchet->click();
        QCOMPARE(f.asker.asked.last().title, QStringLiteral("Удаление"));
        QCOMPARE(f.asker.lastText(), QStringLiteral("Удалить выбранный счёт?"));
        QCOMPARE(f.asker.asked.last().buttons, Asker::Buttons::YesNo);
        QCOMPARE(f.count("Счёт"), 2);
        QCOMPARE(f.count("ДанныеСчётов"), 3);
        QCOMPARE(p.CountSchets->text(), QStringLiteral("1/2"));

        // No scripted answer is left, and this click deletes, as the assertions show.
        p.DeleteSchet->click();   // Yes
        // The document and its lines go together. Only key 32 remains in both tables.
        QCOMPARE(f.scalar("SELECT group_concat(\"Код\", ',') FROM \"Счёт\"").toString(), QStringLiteral("32"));
        QCOMPARE(f.scalar("SELECT group_concat(\"Код\", ',') FROM \"ДанныеСчётов\"").toString(), QStringLiteral("32"));
        QCOMPARE(f.journal().last(), QStringLiteral("Удаление Счёт - фактура №7 от 02.03.2026"));
        QCOMPARE(p.CountSchets->text(), QStringLiteral("1/1"));
        QCOMPARE(p.VuborSchet->currentText(), QStringLiteral("Акт работ"));
        // Deleting does not rewind the counter, so the next invoice gets 8 and not 7.
        QCOMPARE(f.counter("СчётФактура№").toInt(), 7);
        QVERIFY(f.saveNew(0));
        QCOMPARE(f.scalar("SELECT \"Номер\" FROM \"Счёт\" WHERE \"Тип\" = 0").toInt(), 8);
    }

    void prepayment_data()
    {
        QTest::addColumn<QString>("reg");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<QStringList>("lines");
        // December checks the move into the next year: the months after Декабрь-26 are labelled
        // Январь-27 and Февраль-27.
        const QDate march(2026, 3, 5), december(2026, 12, 20);
        QTest::newRow("scales, March") << "Весы" << march << true
                                       << QStringList{"ТО весов за Март-26/1/60", "ТО весов за Апрель-26/1/60", "ТО весов за Май-26/1/60"};
        QTest::newRow("scales, December") << "Весы" << december << true
                                          << QStringList{"ТО весов за Декабрь-26/1/60", "ТО весов за Январь-27/1/60",
                                                         "ТО весов за Февраль-27/1/60"};
        QTest::newRow("cash registers, March") << "ККМ" << march << true
                                               << QStringList{"ТО ККМ за Март-26/1/60", "ТО ККМ за Апрель-26/1/60", "ТО ККМ за Май-26/1/60"};
        // With monthly payment off, the cash-register prepayment still brings the same three
        // months.
        QTest::newRow("cash registers, December, plain layout")
            << "ККМ" << december << false
            << QStringList{"ТО ККМ за Декабрь-26/1/60", "ТО ККМ за Январь-27/1/60", "ТО ККМ за Февраль-27/1/60"};
        QTest::newRow("counters, March") << "Счётчики" << march << true
                                         << QStringList{"ТО счётчика-купюр за Март-26/1/60", "ТО счётчика-купюр за Апрель-26/1/60",
                                                        "ТО счётчика-купюр за Май-26/1/60"};
        QTest::newRow("counters, December") << "Счётчики" << december << true
                                            << QStringList{"ТО счётчика-купюр за Декабрь-26/1/60",
                                                           "ТО счётчика-купюр за Январь-27/1/60",
                                                           "ТО счётчика-купюр за Февраль-27/1/60"};
    }
    void prepayment()
    {
        QFETCH(QString, reg);
        QFETCH(QDate, today);
        QFETCH(bool, monthly);
        QFETCH(QStringList, lines);
        Fixture f;
        // The clock is moved to the case's day, which fixes the first month of the prepayment.
        f.clock.setNow(QDateTime(today, QTime(11, 30)));
        f.t.exec("UPDATE \"Фирма\" SET \"ЕжемесячнаяОплата\" = ?", {monthly ? 1 : 0});
        f.client(100, 60, {0, 1, 2});
        TBaza &b = f.open();
        // The register is switched through its menu before the page is shown, and the line names
        // follow it.
        if (reg == u"Весы") b.mnVesuClick();
        else if (reg == u"Счётчики") b.mnSchetchikClick();
        QCOMPARE(b.registerCaption(), reg);
        b.show();
        // The window is shown and exposed so the action runs as it does for a user. The short wait
        // lets queued events run before the lines are read.
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        b.btnSchetClick();
        f.page().PredoplataSchet->trigger();
        QTest::qWait(20);
        QCOMPARE(f.shownLines(), lines);
        // The grid shows each line in its own row.
        QAbstractItemModel *m = f.page().GridSchet->model();
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r)
            rows << QStringLiteral("%1/%2/%3").arg(m->index(r, 0).data().toString(), m->index(r, 1).data().toString(),
                                                   m->index(r, 2).data().toString());
        QCOMPARE(rows, lines);
        QVERIFY(f.page().SchetSave->isEnabled() && f.page().VuborSchet->isEnabled());
        // Prepayment only fills the new document. Nothing is written until the save, which then
        // stores the three lines.
        QCOMPARE(f.count("Счёт") + f.count("ДанныеСчётов"), 0);
        QVERIFY(f.bill->SchetSaveClick());
        QCOMPARE(f.count("ДанныеСчётов"), 3);
    }

    // Months of the prepayment paid already on the grid are billed only when the user says so.
    void prepaymentOfPaidMonths_data()
    {
        QTest::addColumn<QStringList>("paid");
        QTest::addColumn<int>("answer");   // Asker::Answer given
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("months");
        QTest::newRow("Нет leaves them out") << QStringList{"Март-26", "Апрель-26"} << int(Asker::Answer::No)
                                             << "Месяцы Март-26, Апрель-26 уже оплачены. Включить их в счёт?"
                                             << QStringList{"Май-26"};
        QTest::newRow("Да keeps them") << QStringList{"Март-26", "Апрель-26"} << int(Asker::Answer::Yes)
                                       << "Месяцы Март-26, Апрель-26 уже оплачены. Включить их в счёт?"
                                       << QStringList{"Март-26", "Апрель-26", "Май-26"};
        QTest::newRow("one month") << QStringList{"Май-26"} << int(Asker::Answer::No)
                                   << "Месяц Май-26 уже оплачен. Включить его в счёт?" << QStringList{"Март-26", "Апрель-26"};
        QTest::newRow("all three, Нет") << QStringList{"Март-26", "Апрель-26", "Май-26"} << int(Asker::Answer::No)
                                        << "Месяцы Март-26, Апрель-26, Май-26 уже оплачены. Включить их в счёт?" << QStringList{};
        QTest::newRow("a month paid before them asks nothing") << QStringList{"Февраль-26"} << int(Asker::Answer::No) << ""
                                                               << QStringList{"Март-26", "Апрель-26", "Май-26"};
    }
    void prepaymentOfPaidMonths()
    {
        QFETCH(QStringList, paid);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, months);
        Fixture f;
        f.client(100, 60);
        for (const QString &label : paid) {
            const QDate first = *monthLabelDate(label);
            // Each month in paid gets a payment row of 60 roubles for every device, which marks it
            // as already paid.
            f.t.exec("INSERT INTO \"Оплата\" (\"Код\", \"Месяц\", \"ДатаМ\", \"Оплата\") SELECT \"№\", ?, ?, ? FROM \"Аппараты\"",
                     {label, first.toString(Qt::ISODate), qint64(60) * Money::Scale});
        }
        TBaza &b = f.open();
        b.btnSchetClick();
        f.asker.answers = {Asker::Answer(answer)};
        f.page().PredoplataSchet->trigger();
        // The question is singular for one month and plural for several. A paid month outside the
        // three asks nothing.
        QCOMPARE(f.asker.lastText(), question);
        QCOMPARE(f.asker.asked.size(), question.isEmpty() ? 0 : 1);
        QStringList lines;
        for (const QString &m : months) lines << QStringLiteral("ТО ККМ за %1/1/60").arg(m);
        // Leaving out all three leaves the single empty line a new document starts with.
        QCOMPARE(f.shownLines(), months.isEmpty() ? QStringList{"/1/0"} : lines);
        QVERIFY(f.page().SchetSave->isEnabled());
    }

    void newContract_data()
    {
        // Each entry names a service marked as a default, with its price in roubles.
        QTest::addColumn<QStringList>("defaults");   // "name:roubles", in price list order
        QTest::addColumn<QStringList>("lines");
        // The delivered price list holds "ТО ККМ" and "ТО весов" before the other services.
        QTest::newRow("start-up and maintenance")
            << QStringList{"Пуск (фискализация ККМ):150", "ТО ККМ:150"}
            << QStringList{"ТО ККМ за Март-26/1/70", "ТО ККМ за Апрель-26/1/70", "ТО ККМ за Май-26/1/70",
                           "Пуск (фискализация ККМ)/1/150"};
        QTest::newRow("two maintenance services")
            << QStringList{"Обучение кассира-операциониста:300", "ТО ККМ:150", "ТО весов:100"}
            << QStringList{"ТО ККМ за Март-26/1/70", "ТО ККМ за Апрель-26/1/70", "ТО ККМ за Май-26/1/70",
                           "ТО ККМ за Март-26/1/70", "ТО ККМ за Апрель-26/1/70", "ТО ККМ за Май-26/1/70",
                           "Обучение кассира-операциониста/1/300"};
        QTest::newRow("none") << QStringList{} << QStringList{"/1/0"};
    }
    void newContract()
    {
        QFETCH(QStringList, defaults);
        QFETCH(QStringList, lines);
        Fixture f;
        // Every default mark is cleared first, so only the services listed are marked.
        f.t.exec("UPDATE \"Услуги\" SET \"Поумолчанию\" = 0");
        // Marked in the price list's order, which is not the order given here.
        for (const QString &d : defaults)
            f.t.exec("UPDATE \"Услуги\" SET \"Поумолчанию\" = 1, \"Цена\" = ? WHERE \"Наименование\" = ?",
                     {d.section(u':', 1).toLongLong() * Money::Scale, d.section(u':', 0, 0)});
        f.client(100, 70);
        TBaza &b = f.open();
        b.btnSchetClick();
        f.page().N3->trigger();
        // Each maintenance default brings three months at the client's tariff of 70, placed first.
        // The other defaults follow at their list price.
        QCOMPARE(f.shownLines(), lines);
        QCOMPARE(f.count("Счёт") + f.count("ДанныеСчётов"), 0);
        QVERIFY(f.page().SchetSave->isEnabled());
    }

    void pickListsAreTheShownClients()
    {
        Fixture f;
        // The price list is rebuilt with three services, so the pick lists can be compared
        // exactly.
        f.t.exec("DELETE FROM \"Услуги\"");
        for (const auto &[name, price] : {std::pair{"ТО ККМ", 150}, {"Ремонт ККМ", 600}, {"Пуск (фискализация ККМ)", 150}})
            f.t.exec("INSERT INTO \"Услуги\" (\"Наименование\", \"Цена\", \"Поумолчанию\") VALUES (?, ?, 0)",
                     {QString::fromUtf8(name), qint64(price) * Money::Scale});
        f.client(100, 100);
        f.client(200, 250);
        // Client 200 owes February and March of its device.
        f.t.exec("UPDATE \"Аппараты\" SET \"ДатаТО\" = '2026-01-31' WHERE \"№Заказчика\" = 200");
        for (const auto &[label, first] : {std::pair{"Февраль-26", "2026-02-01"}, {"Март-26", "2026-03-01"}})
            f.t.exec("INSERT INTO \"Оплата\" (\"Код\", \"Месяц\", \"ДатаМ\") "
                     "SELECT \"№\", ?, ? FROM \"Аппараты\" WHERE \"№Заказчика\" = 200",
                     {QString::fromUtf8(label), QString::fromUtf8(first)});
        TBaza &b = f.open();
        TLinesGrid *g = f.page().GridSchet;
        // The maintenance service's price is replaced by the client's tariff: 100 for client 100,
        // then 250 for client 200. The other services keep 150 and 600.
        QCOMPARE(g->pricePickList(), (QStringList{"100", "150", "600"}));
        QCOMPARE(g->namePickList(), (QStringList{"ТО ККМ", "Ремонт ККМ", "Пуск (фискализация ККМ)"}));
        b.ToolButton3Click();
        QCOMPARE(b.data().Klient.value("№").toInt(), 200);
        QCOMPARE(g->pricePickList(), (QStringList{"250", "150", "600"}));
        const QStringList withDebts{"ТО ККМ", "Ремонт ККМ", "Пуск (фискализация ККМ)", "ТО Модель-0 за Февраль-26",
                                    "ТО Модель-0 за Март-26"};
        QCOMPARE(g->namePickList(), withDebts);
        // A status update keeps the lists. ListDUslug holds only the price-list names, while
        // ListCUslug matches the grid's prices.
        b.updateStatus();
        QCOMPARE(g->namePickList(), withDebts);
        QCOMPARE(b.ListDUslug, (QStringList{"ТО ККМ", "Ремонт ККМ", "Пуск (фискализация ККМ)"}));
        QCOMPARE(b.ListCUslug, g->pricePickList());

        // The editors offer them, twenty rows at a time.
        b.btnSchetClick();
        QVERIFY(f.bill->NewShetClick());
        g->setCurrentIndex(g->model()->index(0, TLinesGrid::kPrice));
        g->openCurrentEditor();
        // The price editor is a combo box that offers the pick list, at most twenty entries
        // visible, with the tariff first.
        auto *prices = qobject_cast<QComboBox *>(g->openEditor());
        QVERIFY(prices);
        QCOMPARE(prices->maxVisibleItems(), 20);
        QCOMPARE(prices->count(), 3);
        QCOMPARE(prices->itemText(0), QStringLiteral("250"));
    }

    void editingLines()
    {
        Fixture f;
        f.client(100);
        f.open();
        f.baza->btnSchetClick();
        QVERIFY(f.bill->NewShetClick());
        TLinesGrid *g = f.page().GridSchet;

        // A quantity or price the line cannot take: a message, and the cell keeps the typing.
        f.typeCell(0, TLinesGrid::kQuantity, "два");
        QVERIFY(f.asker.lastText().startsWith(QStringLiteral("Количество «два»")));
        QVERIFY(g->openEditor());
        QCOMPARE(qobject_cast<QLineEdit *>(g->openEditor())->text(), QStringLiteral("два"));
        QCOMPARE(f.lines().value("Количество").toInt(), 1);
        const int messages = f.asker.asked.size();
        // Saving with a refused cell still open fails and adds one message, and no document is
        // written.
        QVERIFY(!f.bill->SchetSaveClick());
        QCOMPARE(f.asker.asked.size(), messages + 1);
        QCOMPARE(f.count("Счёт"), 0);
        f.typeCell(0, TLinesGrid::kQuantity, "3");
        QCOMPARE(f.lines().value("Количество").toInt(), 3);
        f.typeCell(0, TLinesGrid::kPrice, "150.5");
        // A dot works as the decimal separator as well as a comma. 150.5 becomes 1505000 ticks.
        QCOMPARE(f.lines().value("Цена").value<Money>(), Money::fromTicks(1505000));
        f.typeCell(0, TLinesGrid::kPrice, "1,23456");
        QVERIFY(f.asker.lastText().startsWith(QStringLiteral("Цена «1,23456»")));
        f.typeCell(0, TLinesGrid::kPrice, "150,5");

        // Down past the last line appends one; Ctrl+Del drops a line without asking.
        QTest::keyClick(f.editor(), Qt::Key_Down);
        // Down past the last line appends "/1/0" under the same key as the document.
        QCOMPARE(f.shownLines(), (QStringList{"/3/150,5", "/1/0"}));
        QCOMPARE(f.lines().value("Код").toInt(), kKey);
        QTest::keyClick(f.editor(), Qt::Key_Up);
        QCOMPARE(f.lines().recNo(), 1);
        const int asked = f.asker.asked.size();
        // Ctrl+Del drops the current line without a question.
        QTest::keyClick(f.editor(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.shownLines(), QStringList{"/1/0"});
        QCOMPARE(f.asker.asked.size(), asked);

        // A date that is none is refused at the save, and the box keeps it.
        f.page().DataSchet->selectAll();
        // A date that is not in the calendar is caught only at the save. The box keeps the text so
        // it can be corrected.
        QTest::keyClicks(f.page().DataSchet, "31.02.2026");
        QVERIFY(!f.bill->SchetSaveClick());
        QVERIFY(f.asker.lastText().startsWith(QStringLiteral("Даты 31.02.2026 нет в календаре.")));
        QCOMPARE(f.page().DataSchet->text(), QStringLiteral("31.02.2026"));
        QCOMPARE(f.count("Счёт"), 0);
        f.page().DataSchet->selectAll();
        QTest::keyClicks(f.page().DataSchet, "04.03.2026");
        QVERIFY(f.bill->SchetSaveClick());
        QCOMPARE(f.scalar("SELECT \"Дата\" FROM \"Счёт\"").toString(), QStringLiteral("2026-03-04"));
    }

    // A service chosen in a line without a price brings one: the register's maintenance and a
    // month of it at the client's tariff, anything else at the price list's price. A price given
    // by hand stays. Keys go to the focus widget, the cell editor.
    void chosenServiceBringsItsPrice_data()
    {
        // The price typed before the name. "0" counts as no price and is filled.
        QTest::addColumn<QString>("priceFirst");   // typed before the name; empty: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromList");         // picked from the list, else typed and Enter
        QTest::addColumn<QString>("price");
        QTest::newRow("picked from the list") << "" << "Поверка весов" << true << "350";
        QTest::newRow("typed and Enter") << "" << "Поверка весов" << false << "350";
        QTest::newRow("maintenance at the tariff") << "" << "ТО ККМ" << true << "250";
        QTest::newRow("an unpaid month at the tariff") << "" << "ТО Модель-0 за Март-26" << true << "250";
        QTest::newRow("a price typed first stays") << "500" << "Поверка весов" << true << "500";
        QTest::newRow("a price of 0 is filled") << "0" << "Поверка весов" << true << "350";
        QTest::newRow("a name the list does not know") << "" << "Покраска" << false << "0";
    }
    void chosenServiceBringsItsPrice()
    {
        QFETCH(QString, priceFirst);
        QFETCH(QString, name);
        QFETCH(bool, fromList);
        QFETCH(QString, price);
        Fixture f;
        f.client(100, 250);
        // A maintenance date at the end of February and an empty March payment row put "ТО
        // Модель-0 за Март-26" into the names, priced at the tariff.
        f.t.exec("UPDATE \"Аппараты\" SET \"ДатаТО\" = '2026-02-28'");
        f.t.exec("INSERT INTO \"Оплата\" (\"Код\", \"Месяц\", \"ДатаМ\") SELECT \"№\", 'Март-26', '2026-03-01' FROM \"Аппараты\"");
        TBaza &b = f.open();
        b.show();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        b.btnSchetClick();
        QVERIFY(f.bill->NewShetClick());
        TLinesGrid *g = f.page().GridSchet;
        if (!priceFirst.isEmpty()) f.typeCell(0, TLinesGrid::kPrice, priceFirst);
        g->setCurrentIndex(g->model()->index(0, TLinesGrid::kName));
        auto *names = qobject_cast<QComboBox *>(f.editor());
        QVERIFY(names);
        QCOMPARE(QApplication::focusWidget(), names);
        if (fromList) {
            const int at = names->findText(name);
            QVERIFY(at >= 0);
            names->setCurrentIndex(at);
            // Emitting activated stands for the user's click on the list entry.
            Q_EMIT names->activated(at);   // the click on the entry
        } else {
            // Characters go one by one to whatever holds the focus, so the test fails if the focus
            // is not the cell editor.
            for (QChar c : name)
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(f.shownLines(), QStringList{name + QStringLiteral("/1/") + price});
        QCOMPARE(g->model()->index(0, TLinesGrid::kPrice).data().toString(), price);
        // The total follows at once, with two decimals. 350 shows as "Итого: 350,00 р.".
        QCOMPARE(f.page().ItogoSchet->text(), QStringLiteral("Итого: %1,00 р.").arg(price));
        QVERIFY(f.asker.asked.isEmpty());
    }

    // The total under the lines follows them; it groups thousands. A quantity is 1 … 99999, and
    // a line or a document past what a document carries is refused when typed, the cell keeping
    // the typing.
    void totalAndRefusedAmounts()
    {
        Fixture f;
        f.client(100);
        // 2 × 350 + 534 gives 1234, shown as "1 234,00" with its thousands grouped.
        f.document(7001, 100, 3, 1, QDate(2026, 3, 1), {"Ремонт ККМ:2:350", "Ремонт весов:1:534"});
        TBaza &b = f.open();
        b.show();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        b.btnSchetClick();
        QLabel *total = f.page().ItogoSchet;
        QVERIFY(total->isVisible());
        QCOMPARE(total->text(), QStringLiteral("Итого: 1 234,00 р."));
        QVERIFY(total->geometry().top() > f.page().GridSchet->geometry().bottom());
        QVERIFY(total->parentWidget()->rect().contains(total->geometry()));   // not cut off by the page

        QVERIFY(f.bill->NewShetClick());
        QCOMPARE(total->text(), QStringLiteral("Итого: 0,00 р."));
        f.typeCell(0, TLinesGrid::kPrice, "150,5");
        f.typeCell(0, TLinesGrid::kQuantity, "3");
        // 3 × 150.5 gives 451.50.
        QCOMPARE(total->text(), QStringLiteral("Итого: 451,50 р."));
        QVERIFY(f.asker.asked.isEmpty());

        const struct {
            int column;
            const char *typed, *says;
        } refused[] = {{TLinesGrid::kQuantity, "0", "от 1 до 99999"},
                       {TLinesGrid::kQuantity, "-100", "от 1 до 99999"},
                       {TLinesGrid::kQuantity, "100000", "от 1 до 99999"},
                       {TLinesGrid::kPrice, "-1", "Сумма строки (количество × цена) должна быть от 0"},
                       {TLinesGrid::kPrice, "500000000000", "Сумма строки"}};
        for (const auto &r : refused) {
            const int asked = f.asker.asked.size();
            f.typeCell(0, r.column, QString::fromUtf8(r.typed));
            QCOMPARE(f.asker.asked.size(), asked + 1);
            QVERIFY2(f.asker.lastText().contains(QString::fromUtf8(r.says)), qPrintable(f.asker.lastText()));
            // After each refusal, the editor still holds the typed text and the stored line stays
            // 3 × 150.5.
            QCOMPARE(LineDelegate::editorText(f.page().GridSchet->openEditor()), QString::fromUtf8(r.typed));
            QCOMPARE(f.shownLines(), QStringList{"/3/150,5"});
        }
        f.typeCell(0, TLinesGrid::kQuantity, "1");
        f.typeCell(0, TLinesGrid::kPrice, "600000000000");
        QTest::keyClick(f.editor(), Qt::Key_Down);
        f.typeCell(1, TLinesGrid::kPrice, "400000000000");
        // 600000000000 plus 400000000000 reaches one trillion, and the document total must stay
        // below it.
        QVERIFY2(f.asker.lastText().startsWith(QStringLiteral("Сумма документа должна быть меньше одного триллиона рублей")),
                 qPrintable(f.asker.lastText()));
        QCOMPARE(f.shownLines(), (QStringList{"/1/600000000000", "/1/0"}));
        // This price brings the total to 999 999 999 999,99, the largest allowed.
        f.typeCell(1, TLinesGrid::kPrice, "399999999999,99");
        QCOMPARE(total->text(), QStringLiteral("Итого: 999 999 999 999,99 р."));
        // Deleting the second line brings the total back to 600 billion, and the save keeps it.
        QTest::keyClick(f.editor(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(total->text(), QStringLiteral("Итого: 600 000 000 000,00 р."));
        QVERIFY(f.bill->SchetSaveClick());
        QCOMPARE(total->text(), QStringLiteral("Итого: 600 000 000 000,00 р."));
    }

    // Typing goes into the open cell: a document started while the window is in the background
    // leaves the window's focus on the grid, and the grid coming back to the front hands the
    // focus to its open cell instead of taking every key and dropping it.
    void typingReachesTheOpenCell()
    {
        Fixture f;
        f.client(100);
        TBaza &b = f.open();
        b.show();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        // The page button is found by its object name and clicked like a user would.
        b.findChild<QToolButton *>("btnSchet")->click();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(f.bill->NewShetClick());
        TLinesGrid *g = f.page().GridSchet;
        // The cell editor opens while another window is active.
        QVERIFY(QTest::qWaitFor([&] { return g->openEditor() != nullptr; }, 2000));
        b.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        // Once the window is back in front, the focus is on the open editor, so the keys typed
        // reach it.
        QCOMPARE(QApplication::focusWidget(), g->openEditor());
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        QCOMPARE(LineDelegate::editorText(g->openEditor()), QStringLiteral("abc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.shownLines(), QStringList{"abc/1/0"});
    }

    void closingAfterAFailedSaveKeepsTheWindow()
    {
        Fixture f;
        // An empty ПлТребование leaves kind 2, the default, without a next number.
        f.t.exec("UPDATE \"Фирма\" SET \"ПлТребование\" = NULL");
        f.client(100);
        TBaza &b = f.open();
        b.btnSchetClick();
        QVERIFY(f.bill->NewShetClick());
        f.typeCell(0, TLinesGrid::kName, "Ремонт ККМ");
        QSignalSpy closed(&b, &TBaza::closed);
        QVERIFY(!b.close());
        // The question before last asks to save before leaving. The last message names the counter
        // that refused it, and the window stays open.
        QCOMPARE(f.asker.asked.at(f.asker.asked.size() - 2).text, QStringLiteral("Сохранить счёт перед выходом из базы?"));
        QVERIFY(f.asker.lastText().contains(QStringLiteral("Текущие номера документов")));
        QCOMPARE(closed.count(), 0);
        QCOMPARE(f.count("Счёт") + f.count("ДанныеСчётов"), 0);
        QVERIFY(!f.journal().contains(QStringLiteral("Выход из программы")));

        // Counter put right: the same question, and this time it closes with the document saved.
        f.t.exec("UPDATE \"Фирма\" SET \"ПлТребование\" = 0");
        QVERIFY(b.close());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(f.scalar("SELECT \"Номер\" || '/' || \"Тип\" FROM \"Счёт\"").toString(), QStringLiteral("1/2"));
        // The entry journal line comes before the exit line, so the save happens before closing.
        QCOMPARE(f.journal().mid(f.journal().size() - 2),
                 (QStringList{"Ввод Платёжное требование №1 от 05.03.2026", "Выход из программы"}));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every slot.
QTEST_MAIN(TstBilling)
#include "tst_billing.moc"
