// Preview and print of billing documents from the page "Счёт" of the assembled program: the
// buttons, the save that comes first, rights, and the journal line after a real print only.

#include "billing.h"
#include "formsfixture.h"
#include "journaltexts.h"
#include "schetpage.h"

#include <QComboBox>
#include <QToolButton>

using namespace mirav;
using namespace mirav::report;
using test::textOf;
using test::textsOf;

namespace {

// The printer's answer is chosen by the test.
class PrinterOutput : public ReportOutput {
public:
    // Records each document sent to preview, so tests can inspect its pages.
    void preview(const Document &doc) override { previews.append(doc); }
    // Records the document as printed, whatever the answer, and returns the answer the test set in
    // result. A non-Done answer therefore still leaves an entry in prints.
    RunResult print(const Document &doc) override
    {
        prints.append(doc);
        return result;
    }
    RunResult result = RunResult::Done;
    QVector<Document> previews, prints;
};

struct Fixture : test::FormsFixture {
    PrinterOutput printer;

    Fixture()
    {
        // Client 5 is a legal entity with contract №17, so an invoice for it carries VAT and no
        // sales tax.
        client(5, {{QStringLiteral("Имя"), QStringLiteral("ООО «Ромашка»")},
                   {QStringLiteral("ИНН"), QStringLiteral("1655123456")},
                   {QStringLiteral("Договор№"), 17},
                   {QStringLiteral("ДоговорДата"), QStringLiteral("2024-03-01")},
                   {QStringLiteral("ЮРлицо"), 1}});
        device(5, 0, QStringLiteral("Меркурий-115Ф"));
    }
    void invoice(int number)
    {
        // The code 5001 is fixed, so invoice() can be called once per fixture.
        t.exec(QStringLiteral("INSERT INTO \"Счёт\" (\"Код\", \"Номер\", \"Дата\", \"№Заказчика\", \"Тип\", \"нНДС\", \"нНСП\") "
                              "VALUES (5001, ?, '2024-03-15', 5, 0, 18, 0)"),
               {number});
        // Price is stored in ticks: 1180 roubles × Money::Scale.
        t.exec(QStringLiteral("INSERT INTO \"ДанныеСчётов\" (\"Код\", \"Услуги\", \"Количество\", \"Цена\") VALUES (5001, 'Ремонт ККМ', 1, ?)"),
               {qint64(1180) * Money::Scale});
    }
    // The output must be replaced before the page opens and before any button is clicked.
    // Otherwise a click would reach the program's real printer path.
    TBaza &show()
    {
        TBaza &b = open();
        program->pechat().setOutput(&printer);
        // Opens the page "Счёт" that owns the buttons used below.
        b.btnSchetClick();
        return b;
    }
    billing::TBilling &bill() { return program->billing(); }
    billing::TSchetPage &page() { return *bill().page(); }
    QStringList printLines()
    {
        // filter() matches by substring, so this keeps every journal line that contains "Печать ".
        return journal().filter(QStringLiteral("Печать "));
    }
};

} // namespace

class TstBillingPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonsPreviewAndPrint();
    void printThatNeverReachedThePrinter_data();
    void printThatNeverReachedThePrinter();
    void newDocumentIsSavedFirst();
    void failedSavePrintsNothing();
    void refusedOrWithoutDocumentDoesNothing();
    void documentOutsideTheRulesIsNotPrinted_data();
    void documentOutsideTheRulesIsNotPrinted();
};

void TstBillingPrint::buttonsPreviewAndPrint()
{
    Fixture f;
    f.invoice(12);
    f.show();
    const QStringList before = f.journal();

    // ToolButton38 previews, and ToolButton37 prints.
    f.page().ToolButton38->click();
    QCOMPARE(f.printer.previews.size(), 1);
    QVERIFY(f.printer.prints.isEmpty());
    const Document &shown = f.printer.previews.first();
    // The invoice previews as its two copies.
    QCOMPARE(shown.pages.size(), 2);
    QCOMPARE(textsOf(shown, QStringLiteral("nmCshetFactura")), QStringList(2, QStringLiteral("Счёт-фактура №0012 от 15.03.24 г.")));
    // The save ran first and journalled; the preview did not.
    QCOMPARE(f.journal().mid(before.size()), QStringList{journal::billSaved(QStringLiteral("Счёт - фактура"), QStringLiteral("12"),
                                                                             QStringLiteral("15.03.2024"))});

    f.page().ToolButton37->click();
    QCOMPARE(f.printer.prints.size(), 1);
    QCOMPARE(f.printer.prints.first().pages.size(), 2);
    // Exactly one print line is written, and only after the printer answered Done.
    QCOMPARE(f.printLines(), QStringList{QStringLiteral("Печать Счёт - фактура №12 от 15.03.2024")});
    QCOMPARE(f.journal().last(), QStringLiteral("Печать Счёт - фактура №12 от 15.03.2024"));
}

void TstBillingPrint::printThatNeverReachedThePrinter_data()
{
    QTest::addColumn<RunResult>("result");
    QTest::newRow("cancelled") << RunResult::Cancelled;
    QTest::newRow("no default printer") << RunResult::NoPrinter;
    QTest::newRow("failed") << RunResult::Failed;
}

void TstBillingPrint::printThatNeverReachedThePrinter()
{
    QFETCH(RunResult, result);
    Fixture f;
    f.invoice(12);
    f.show();
    f.printer.result = result;
    // The click is called on the documents object directly, without going through the page's
    // button.
    f.program->documents().ToolButton37Click();
    // The document did reach the output; only the answer differs from Done.
    QCOMPARE(f.printer.prints.size(), 1);
    // Cancelled, no printer and failed all leave the journal without a print line.
    QVERIFY(f.printLines().isEmpty());
}

void TstBillingPrint::newDocumentIsSavedFirst()
{
    Fixture f;
    // The firm's waybill counter stands at 11, so the save must give the new waybill number 12.
    f.firm(QStringLiteral("Накладная№"), 11);
    f.show();
    QVERIFY(f.bill().NewShetClick());
    // Index 4 in the kind list selects the waybill.
    f.page().VuborSchet->setCurrentIndex(4);
    f.program->documents().ToolButton38Click();

    // Numbered by the save, then shown: the waybill prints the number it was given.
    QCOMPARE(f.data().Schet.value(QStringLiteral("Номер")).toInt(), 12);
    // A disabled save button shows that the new document was saved before the preview.
    QVERIFY(!f.page().SchetSave->isEnabled());
    QCOMPARE(f.printer.previews.size(), 1);
    QCOMPARE(textsOf(f.printer.previews.first(), QStringLiteral("nmNakladnaja")),
             QStringList(2, QStringLiteral("Накладная №0012 от 15.03.24 г.")));
    QVERIFY(f.printLines().isEmpty());
}

void TstBillingPrint::failedSavePrintsNothing()
{
    Fixture f;
    // The firm's act counter holds a word instead of a number, so the save of a new act fails.
    f.firm(QStringLiteral("Акт№"), QStringLiteral("двенадцать"));
    f.show();
    QVERIFY(f.bill().NewShetClick());
    // Index 1 in the kind list selects the act.
    f.page().VuborSchet->setCurrentIndex(1);
    f.program->documents().ToolButton37Click();
    // Both buttons are tried after the failed save, and neither goes past it.
    f.program->documents().ToolButton38Click();

    QVERIFY(f.printer.prints.isEmpty());
    QVERIFY(f.printer.previews.isEmpty());
    QVERIFY(f.printLines().isEmpty());
    QVERIFY(f.page().SchetSave->isEnabled());   // still the new document
}

void TstBillingPrint::refusedOrWithoutDocumentDoesNothing()
{
    {
        Fixture f;
        f.invoice(12);
        // With this user present, the buttons are refused under the fixture's current rights.
        f.t.exec(QStringLiteral("INSERT INTO \"Пользователи\" (\"Пользователь\", \"Пароль\", \"Права\") VALUES ('Петров', 'x', 'Механик')"));
        f.show();
        const QStringList before = f.journal();
        const int dialogs = f.asker.dialogs.size();
        f.page().ToolButton38->click();
        f.page().ToolButton37->click();
        // Each refusal offered the login (declined here); nothing was saved, shown or printed.
        QCOMPARE(f.asker.dialogs.size(), dialogs + 2);
        QVERIFY(f.printer.previews.isEmpty() && f.printer.prints.isEmpty());
        QCOMPARE(f.journal(), before);
    }
    {
        Fixture f;
        f.show();
        // Client 5 has no document here, so there is nothing to preview or print.
        QVERIFY(f.data().Schet.isEmpty());
        const int dialogs = f.asker.dialogs.size();
        f.program->documents().ToolButton38Click();
        f.program->documents().ToolButton37Click();
        QVERIFY(f.printer.previews.isEmpty() && f.printer.prints.isEmpty());
        // No dialog either: with no document, nothing is asked.
        QCOMPARE(f.asker.dialogs.size(), dialogs);
        QVERIFY(f.printLines().isEmpty());
    }
}

void TstBillingPrint::documentOutsideTheRulesIsNotPrinted_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantList>("quantities");
    // Quantities and prices are both whole numbers, and prices are turned into ticks on insert.
    QTest::addColumn<QVariantList>("prices");   // whole roubles
    QTest::addColumn<QString>("says");
    QTest::newRow("waybill with a negative line") << 4 << QVariantList{1, -1} << QVariantList{300, 100} << "количество -1";
    QTest::newRow("act with quantity 0") << 1 << QVariantList{0} << QVariantList{300} << "количество 0";
    QTest::newRow("two lines past the range of money")
        << 0 << QVariantList{1000000, 1000000} << QVariantList{500000000, 500000000} << "количество 1000000";
    // Each line is 99999 × 6000000 = 599 994 000 000 roubles. Two lines make 1 199 988 000 000,
    // past one trillion.
    QTest::newRow("total from a trillion") << 3 << QVariantList{99999, 99999} << QVariantList{6000000, 6000000}
                                           << "Сумма документа должна быть меньше одного триллиона рублей";
}

void TstBillingPrint::documentOutsideTheRulesIsNotPrinted()
{
    QFETCH(int, kind);
    QFETCH(QVariantList, quantities);
    QFETCH(QVariantList, prices);
    QFETCH(QString, says);
    Fixture f;
    f.t.exec(QStringLiteral("INSERT INTO \"Счёт\" (\"Код\", \"Номер\", \"Дата\", \"№Заказчика\", \"Тип\", \"нНДС\", \"нНСП\") "
                            "VALUES (5001, 3, '2024-03-15', 5, ?, 18, 0)"),
             {kind});
    for (int i = 0; i < quantities.size(); ++i)
        f.t.exec(QStringLiteral("INSERT INTO \"ДанныеСчётов\" (\"Код\", \"Услуги\", \"Количество\", \"Цена\") VALUES (5001, 'Товар', ?, ?)"),
                 {quantities[i], prices[i].toLongLong() * Money::Scale});
    f.show();
    const QStringList before = f.journal();
    f.page().ToolButton38->click();
    f.page().ToolButton37->click();
    QVERIFY(f.printer.previews.isEmpty() && f.printer.prints.isEmpty());
    // One message for each button. The checks that follow read only the last message.
    QCOMPARE(f.asker.asked.size(), 2);
    QVERIFY2(f.asker.lastText().startsWith(QStringLiteral("Документ не может быть напечатан: ")) && f.asker.lastText().contains(says),
             qPrintable(f.asker.lastText()));
    // Refused before the save: no journal line at any try.
    QCOMPARE(f.journal(), before);
}

QTEST_MAIN(TstBillingPrint)
#include "tst_billingprint.moc"
