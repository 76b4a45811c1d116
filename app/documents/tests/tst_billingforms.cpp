// The printed billing documents: the texts the forms compute, and the pages the five layouts give
// for documents in a temporary database.

#include "billingforms.h"
#include "clock.h"
#include "datamodule.h"
#include "pechat.h"
#include "testdb.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace mirav;
using namespace mirav::documents;
using namespace mirav::report;

namespace {

// Parses a literal amount written with a decimal comma, such as "1234567,89" or "0,5". The parse
// result is dereferenced without a check, so only texts that parse may be passed.
Money rub(const char *text) { return *Money::parse(QString::fromUtf8(text)); }

// Collects the texts of every item drawn for one element, over all pages that carry the given copy
// index, in page order. Both copies of a two-copy form carry copy 0, so a per-row element of three
// lines gives six texts.
QStringList textsOf(const Document &doc, const QString &element, int copy = 0)
{
    QStringList out;
    for (const Page &p : doc.pages)
        if (p.copy == copy)
            for (const PageItem *i : p.itemsOf(element)) out << i->text();
    return out;
}

QString textOf(const Document &doc, const QString &element)
{
    const QStringList all = textsOf(doc, element);
    // Returns a marker such as "<2 items>" when there is not exactly one item. A comparison then
    // fails and shows the count, instead of silently comparing the first text.
    return all.size() == 1 ? all.first() : QStringLiteral("<%1 items>").arg(all.size());
}

// One line of a stored document. The price is kept as text and turned into money ticks by rub()
// when the row is inserted.
struct Line {
    QString name;
    int quantity;
    const char *price;
};

// A database with one client, its documents and their lines, over the window's datasets.
struct BillFixture {
    // The temporary database. It and the rest of the fixture live only as long as one test
    // function.
    test::TestDb t;
    // Pins "now" to 05.03.2026 10:00. The row dates of document() match this date, which is where
    // the "05.03.26" in the expected titles comes from.
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 0))};
    std::unique_ptr<DataModule> data;
    TPechat pechat;
    // Created lazily by open(), together with data, because both need the opened datasets. Later
    // calls keep the same objects, so one fixture prints several documents through one
    // BillingForms.
    std::unique_ptr<BillingForms> forms;

    BillFixture()
    {
        // Installs the fixed clock globally. The destructor clears it again, because the clock
        // member dies with the fixture and must not stay installed.
        Clock::set(&clock);
        t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"Название\" = 'ЦТО «Мирав»', \"Адрес\" = 'г. Казань, ул. Пушкина, 1', "
                              "\"ИНН\" = '1655000000', \"КПП\" = '165501001', \"РасС\" = '40702810000000000001', "
                              "\"КорС\" = '30101810000000000805', \"Бик\" = '049205805', \"Банк\" = 'ПАО «Банк»', "
                              "\"Директор\" = 'Петров П. П.', \"ГлавБух\" = 'Сидорова С. С.', \"НДС\" = 18, \"НсП\" = 0"));
    }
    ~BillFixture() { Clock::set(nullptr); }

    // Inserts a client with contract №17 of 01.03.2024 and bank details. The contract feeds the
    // payment-request tail and the act's contract line. legalEntity is stored as 1 or 0 and
    // decides whether an act adds sales tax.
    void client(int number, bool legalEntity = true)
    {
        t.exec(QStringLiteral("INSERT INTO \"Заказчики\" (\"№\", \"Имя\", \"ИНН\", \"Адрес\", \"Контакты\", \"Договор№\", "
                              "\"ДоговорДата\", \"ЮРлицо\", \"РасСчёт\", \"КорСчёт\", \"Банк\", \"Бик\") "
                              "VALUES (?, 'ООО «Ромашка»', '1655123456', 'г. Казань, ул. Баумана, 5', 'Иванов И. И., 222-33-44', "
                              "17, '2024-03-01', ?, '40702810500000000002', '30101810600000000603', 'АО «Второй банк»', "
                              "'049205603')"),
               {number, legalEntity ? 1 : 0});
        // A working cash register puts the client into the register the window shows.
        t.exec(QStringLiteral("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\", \"Модель\", \"Архив\", \"Механик\") "
                              "VALUES (?, 0, 'Меркурий-115Ф', 0, 0)"),
               {number});
    }

    // A stored document of the client; rates as the first save stored them.
    void document(int client, int code, int kind, int number, const QVariant &nds, const QVariant &nsp,
                  const QVector<Line> &lines, const QVariantList &attorney = {0, QVariant(), QString()})
    {
        // The date is fixed to the clock's day. nds and nsp are QVariant so that a null rate can
        // be stored, as for code 102 in taxColumnsFollowTheDocument. The attorney list is read by
        // index: number, date and the person it was issued to. The default is number 0 with no
        // date.
        t.exec(QStringLiteral("INSERT INTO \"Счёт\" (\"Код\", \"Номер\", \"Дата\", \"№Заказчика\", \"Тип\", \"нНДС\", \"нНСП\", "
                              "\"Довереность№\", \"ДовереностьДата\", \"Выдана\") VALUES (?, ?, '2026-03-05', ?, ?, ?, ?, ?, ?, ?)"),
               {code, number, client, kind, nds, nsp, attorney.value(0), attorney.value(1), attorney.value(2)});
        // Prices are stored as ticks of Money, not as roubles.
        for (const Line &l : lines)
            t.exec(QStringLiteral("INSERT INTO \"ДанныеСчётов\" (\"Код\", \"Услуги\", \"Количество\", \"Цена\") VALUES (?, ?, ?, ?)"),
                   {code, l.name, l.quantity, rub(l.price).ticks()});
    }

    // The window's datasets standing on the client and its document, as the billing page leaves them.
    void open(int client, int code)
    {
        // The datasets are opened once per fixture. Each later open() only moves the cursors.
        if (!data) {
            data = std::make_unique<DataModule>(t.db());
            QVERIFY(data->openAll());
            forms = std::make_unique<BillingForms>(*data, pechat);
        }
        // The order matters. The client is located first, the document list is filtered to that
        // client before the document is located in it, and the service lines are filtered to that
        // document last.
        QVERIFY(data->Klient.locate(QStringLiteral("№"), client));
        QVERIFY(data->Schet.setFilter(QStringLiteral("№Заказчика = %1").arg(client)));
        QVERIFY(data->Schet.locate(QStringLiteral("Код"), code));
        QVERIFY(data->Uslugi.setFilter(QStringLiteral("Код = %1").arg(code)));
    }

    // Prepares the current document and renders the report it names.
    Document print(int client, int code)
    {
        open(client, code);
        const auto name = forms->prepare();
        // qFatal is used instead of QVERIFY because QVERIFY expands to a bare return, which cannot
        // compile in a function that returns a Document. A failure here aborts the whole run.
        if (!name) qFatal("prepare: %s", qPrintable(name.status().toString()));
        auto doc = pechat.produce(name.value());
        if (!doc) qFatal("produce: %s", qPrintable(doc.status().toString()));
        return doc.value();
    }
};

} // namespace

class TstBillingForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titles_data();
    void titles();
    void kplot();
    void totalsLines_data();
    void totalsLines();
    void paymentRequestTexts();

    void everyFormFitsItsPages_data();
    void everyFormFitsItsPages();
    void invoiceInTwoCopies();
    void taxColumnsFollowTheDocument();
    void vatOfTheTotalsIsTheSumOfTheLines();
    void sixtyLinesOverTwoPages();
    void actAddsSalesTaxForPrivatePersons();
    void paymentRequestOnOnePage();
    void waybillPrintsItsStoredNumber();
    void documentWithoutLines();
    void strayKindIsRefusedAtPrinting();
    void pdfText();
};

void TstBillingForms::titles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QString>("title");
    // Numbers are padded to four digits: 12 prints as 0012 and 1500 stays 1500. The date prints as
    // dd.MM.yy.
    QTest::newRow("invoice 12") << 0 << QVariant(12) << "Счёт-фактура №0012 от 05.03.26 г.";
    QTest::newRow("act 7") << 1 << QVariant(7) << "Акт №0007 от 05.03.26 г.";
    QTest::newRow("payment request") << 2 << QVariant(1500) << "ПЛАТЁЖНОЕ ТРЕБОВАНИЕ №1500 от 05.03.26 г.";
    // A number longer than four digits prints in full and is not cut.
    QTest::newRow("five digits in full") << 3 << QVariant(12345) << "Счёт №12345 от 05.03.26 г.";
    QTest::newRow("waybill 12 keeps its number") << 4 << QVariant(12) << "Накладная №0012 от 05.03.26 г.";
}

void TstBillingForms::titles()
{
    QFETCH(int, kind);
    QFETCH(QVariant, number);
    QFETCH(QString, title);
    // The kind is the raw stored value 0..4, cast to BillKind. The rows cover each of the five
    // kinds once.
    QCOMPARE(billTitle(static_cast<BillKind>(kind), number, QDate(2026, 3, 5)), title);
}

void TstBillingForms::kplot()
{
    // The payment document date prints with a four-digit year, unlike the two-digit year of the
    // titles.
    QCOMPARE(kplotText(41, QDate(2026, 2, 27)), QStringLiteral("К платёжно-расчётному документу: №41 от 27.02.2026"));
    const QString blank = QStringLiteral("К платёжно-расчётному документу: № _____ от \"___\" ___________ 20__ г.");
    // A zero number, a null number and an empty text number all give the same blank form with
    // fill-in lines.
    QCOMPARE(kplotText(0, QDate(2026, 2, 27)), blank);
    QCOMPARE(kplotText(QVariant(), QDate()), blank);
    QCOMPARE(kplotText(QString(), QDate()), blank);
}

void TstBillingForms::totalsLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // A VAT of 18 % is contained in the total: 1180 × 18 / 118 = 180,00. The total is spelled in
    // words and then repeated in digits.
    QTest::newRow("VAT 18 of 1180,00") << totalsLine(rub("1180"), rub("180"), 18)
                                       << "Одна тысяча сто восемьдесят рублей 00 копеек  (1180,00р.), в том числе НДС 180,00р.";
    // A zero rate with an empty VAT amount switches the tail to the "not subject to VAT" wording.
    QTest::newRow("no VAT") << totalsLine(rub("1180"), Money(), 0)
                            << "Одна тысяча сто восемьдесят рублей 00 копеек  (1180,00р.), НДС не облагается.";
    // Words and digits print one figure: the total in kopecks, half to even.
    QTest::newRow("sub-kopecks") << totalsLine(rub("10,005"), Money(), 0)
                                 << "Десять рублей 00 копеек  (10,00р.), НДС не облагается.";
    // For a private person (last argument false) the act adds 5 % sales tax on top: 1000 × 1,05 =
    // 1050,00, with НсП 50,00 appended after the VAT.
    QTest::newRow("act, private person") << actTotalsLine(rub("1000"), rub("152,54"), 18, 5, false)
                                         << "Одна тысяча пятьдесят рублей 00 копеек  (1050,00р.), в том числе НДС 152,54р. и НсП 50,00р.";
    // A legal entity pays no sales tax, so the total stays 1000,00 and no НсП part is written.
    QTest::newRow("act, legal entity") << actTotalsLine(rub("1000"), rub("152,54"), 18, 5, true)
                                       << "Одна тысяча рублей 00 копеек  (1000,00р.), в том числе НДС 152,54р.";
    QTest::newRow("act, no sales tax") << actTotalsLine(rub("1000"), Money(), 0, 0, false)
                                       << "Одна тысяча рублей 00 копеек  (1000,00р.), НДС не облагается.";
    // 150,70 × 1,05 = 158,235: one rounded figure in words and digits, the sales tax its difference.
    QTest::newRow("act of 158,235") << actTotalsLine(rub("150,70"), Money(), 0, 5, false)
                                    << "Сто пятьдесят восемь рублей 24 копейки  (158,24р.), НДС не облагается. и НсП 7,54р.";
    // 100,005 × 1,05 = 105,00525: rounded once, not the total first and then the tax.
    QTest::newRow("act of 100,005") << actTotalsLine(rub("100,005"), Money(), 0, 5, false)
                                    << "Сто пять рублей 01 копейка  (105,01р.), НДС не облагается. и НсП 5,01р.";
}

void TstBillingForms::totalsLines()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // All the work happens in totalsLines_data. This only compares the computed line with the
    // expected one.
    QCOMPARE(line, expected);
}

void TstBillingForms::paymentRequestTexts()
{
    const QString tail = QStringLiteral(", согласно дог. №17 от 01.03.2024 года, счёт-фактура №12 от 05.03.2026 года.");
    // Names are joined with ", ". Later names lose their capital letter, as "Пуск" → "пуск", while
    // the "ТО ККМ" maintenance names keep theirs.
    QCOMPARE(comentarius({QStringLiteral("ТО ККМ за Март-26"), QStringLiteral("Пуск (фискализация ККМ)"),
                          QStringLiteral("ТО ККМ за Апрель-26")},
                         17, QDate(2024, 3, 1), 12, QDate(2026, 3, 5)),
             QStringLiteral("ТО ККМ за Март-26, пуск (фискализация ККМ), ТО ККМ за Апрель-26") + tail);
    // The first name keeps its capital even when it is not maintenance.
    QCOMPARE(comentarius({QStringLiteral("Пуск (фискализация ККМ)"), QStringLiteral("Обучение кассира")}, 17,
                         QDate(2024, 3, 1), 12, QDate(2026, 3, 5)),
             QStringLiteral("Пуск (фискализация ККМ), обучение кассира") + tail);
    // An empty name and an empty list both leave only the tail, which then starts with its comma.
    QCOMPARE(comentarius({QString()}, 17, QDate(2024, 3, 1), 12, QDate(2026, 3, 5)), tail);
    QCOMPARE(comentarius({}, 17, QDate(2024, 3, 1), 12, QDate(2026, 3, 5)), tail);

    // Digits carry a leading space and separate roubles from kopecks with a dash.
    QCOMPARE(summaCifroj(rub("1500,05")), QStringLiteral(" 1500-05"));
    QCOMPARE(summaCifroj(rub("1500")), QStringLiteral(" 1500-00"));
    // 0,125 rounds half to even to 0,12.
    QCOMPARE(summaCifroj(rub("0,125")), QStringLiteral(" 0-12"));
    QCOMPARE(summaPropis(rub("1500,05")), QStringLiteral(" Одна тысяча пятьсот рублей 05 копеек"));
}

// ---- Pages -----------------------------------------------------------------------------------

void TstBillingForms::everyFormFitsItsPages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("pages");
    QTest::newRow("invoice") << 0 << 2;
    QTest::newRow("act") << 1 << 1;
    QTest::newRow("payment request") << 2 << 1;
    QTest::newRow("invoice for payment") << 3 << 1;
    QTest::newRow("waybill") << 4 << 2;
}

void TstBillingForms::everyFormFitsItsPages()
{
    QFETCH(int, kind);
    QFETCH(int, pages);
    // Every row builds its own fixture, so each kind starts from a fresh database.
    BillFixture f;
    f.client(5);
    // The long service name and the 1234567,89 price are there to stress the column widths. The
    // attorney values fill the fields that the waybill prints.
    f.document(5, 101, kind, 12, 18, 0,
               {{QStringLiteral("ТО ККМ за Март-26"), 1, "1500"},
                {QStringLiteral("Пуск (фискализация ККМ) с выездом специалиста к заказчику"), 2, "1234567,89"},
                {QStringLiteral("Обучение кассира"), 10, "0,5"}},
               {41, QStringLiteral("2026-02-27"), QStringLiteral("Кладовщик Иванов")});
    const Document doc = f.print(5, 101);
    // The invoice and the waybill print two copies, each on its own page. The other three kinds
    // fit on one page.
    QCOMPARE(doc.pages.size(), pages);
    for (const Page &p : doc.pages) {
        // The printable area is the page less 12 mm at the left, 10 mm at the top and 20 mm in
        // total on each axis. A one-unit margin is allowed for rounding.
        const QRect body(mm(12), mm(10), p.width - mm(20), p.height - mm(20));
        for (const PageItem &i : p.items) {
            // A line item has no rect of its own, so its endpoints are turned into a normalized
            // rectangle. This holds even for a line drawn right to left or bottom to top.
            const QRect r = i.kind == PageItem::Kind::Line ? QRect(i.line.p1(), i.line.p2()).normalized() : i.rect;
            QVERIFY2(body.adjusted(-1, -1, 1, 1).contains(r), qPrintable(i.element + u' ' + i.text()));
            // A clipped item means its text did not fit its box.
            QVERIFY2(!i.clip, qPrintable(QStringLiteral("cut: ") + i.element + u' ' + i.text()));
        }
    }
}

void TstBillingForms::invoiceInTwoCopies()
{
    BillFixture f;
    f.client(5);
    f.document(5, 101, 0, 12, 18, 0, {{QStringLiteral("ТО ККМ за Март-26"), 1, "1180"}}, {41, QStringLiteral("2026-02-27"), QString()});
    const Document doc = f.print(5, 101);

    // One job: the invoice twice, each copy on a page of its own, each with its own total.
    QCOMPARE(doc.pages.size(), 2);
    // Both pages belong to copy 0, and each page repeats the title, the total and the
    // payment-document line of its own copy.
    for (const Page &p : doc.pages) {
        QCOMPARE(p.copy, 0);
        QCOMPARE(p.itemsOf(QStringLiteral("nmCshetFactura")).size(), 1);
        QCOMPARE(p.itemsOf(QStringLiteral("nmCshetFactura")).first()->text(), QStringLiteral("Счёт-фактура №0012 от 05.03.26 г."));
        QCOMPARE(p.itemsOf(QStringLiteral("SummaSchet1")).first()->text(),
                 QStringLiteral("Одна тысяча сто восемьдесят рублей 00 копеек  (1180,00р.), в том числе НДС 180,00р."));
        QCOMPARE(p.itemsOf(QStringLiteral("Kplot")).first()->text(),
                 QStringLiteral("К платёжно-расчётному документу: №41 от 27.02.2026"));
    }
    const Page &p = doc.pages.first();
    // The row number carries a trailing dot, and the service name is indented by two spaces.
    QCOMPARE(p.itemsOf(QStringLiteral("Nomer")).first()->text(), QStringLiteral("1."));
    QCOMPARE(p.itemsOf(QStringLiteral("Usluga")).first()->text(), QStringLiteral("  ТО ККМ за Март-26"));
    QCOMPARE(p.itemsOf(QStringLiteral("Nds")).first()->text(), QStringLiteral("18%"));
    QCOMPARE(p.itemsOf(QStringLiteral("NdsSum")).first()->text(), QStringLiteral("180,00"));
    // The amount without tax is 1180 − 180 = 1000,00.
    QCOMPARE(p.itemsOf(QStringLiteral("BezNaloga")).first()->text(), QStringLiteral("1000,00"));
    QCOMPARE(p.itemsOf(QStringLiteral("Direktor")).first()->text(), QStringLiteral("/Петров П. П./"));
    QCOMPARE(p.itemsOf(QStringLiteral("Pokupatel")).first()->font.bold, true);
    QCOMPARE(p.itemsOf(QStringLiteral("Pokupatel")).first()->font.underline, true);
    // The column-title cell is framed on all four sides.
    QCOMPARE(p.itemsOf(QStringLiteral("tUsluga")).first()->frame, Sides::all());
}

void TstBillingForms::taxColumnsFollowTheDocument()
{
    // Saved without VAT, printed after the firm's rate became 18: the document's own rate rules.
    BillFixture f;
    f.client(5);
    // The three documents differ only in their stored rates: 0, null and 18.
    f.document(5, 101, 3, 4, 0, 0, {{QStringLiteral("Ремонт"), 1, "1180"}});
    f.document(5, 102, 3, 5, QVariant(), QVariant(), {{QStringLiteral("Ремонт"), 1, "1180"}});
    f.document(5, 103, 3, 6, 18, 0, {{QStringLiteral("Ремонт"), 1, "1180"}});
    for (int code : {101, 102}) {
        const Document doc = f.print(5, code);
        // Both a zero and a null rate print "---" in the VAT columns, even though the firm's rate
        // is 18.
        QCOMPARE(textOf(doc, QStringLiteral("nds1")), QStringLiteral("---"));
        QCOMPARE(textOf(doc, QStringLiteral("Sumnds1")), QStringLiteral("---"));
        QVERIFY(textOf(doc, QStringLiteral("SummaSchet2")).endsWith(QStringLiteral("  (1180,00р.), НДС не облагается.")));
    }
    // The next document is prepared afresh: nothing of the last one stays.
    const Document doc = f.print(5, 103);
    // This document is printed through the same BillingForms that just printed two VAT-free
    // documents.
    QCOMPARE(textOf(doc, QStringLiteral("nds1")), QStringLiteral("18%"));
    QCOMPARE(textOf(doc, QStringLiteral("Sumnds1")), QStringLiteral("180,00"));
    QVERIFY(textOf(doc, QStringLiteral("SummaSchet2")).endsWith(QStringLiteral(", в том числе НДС 180,00р.")));
    // Kind 3 is titled "Счёт", and number 6 is padded to 0006.
    QCOMPARE(textOf(doc, QStringLiteral("nmCshet")), QStringLiteral("Счёт №0006 от 05.03.26 г."));
}

void TstBillingForms::vatOfTheTotalsIsTheSumOfTheLines()
{
    // Each line of 10,00 shows VAT 1,53; the total of 30,00 would give 4,58 at 18 %.
    BillFixture f;
    f.client(5);
    QVector<Line> lines(3, {QStringLiteral("Ремонт"), 1, "10"});
    f.document(5, 101, 4, 12, 18, 0, lines);
    const Document doc = f.print(5, 101);
    // Each line shows 10 × 18 / 118 = 1,525…, which rounds to 1,53. Three lines on each of two
    // copies give six texts.
    QCOMPARE(textsOf(doc, QStringLiteral("Summanal")), QStringList(6, QStringLiteral("1,53")));   // two copies
    const QStringList totals = textsOf(doc, QStringLiteral("QRLabel398"));
    // The total's VAT is 3 × 1,53 = 4,59, not the 4,58 that the 30,00 total alone would give.
    QCOMPARE(totals, QStringList(2, QStringLiteral("Тридцать рублей 00 копеек  (30,00р.), в том числе НДС 4,59р.")));
}

void TstBillingForms::sixtyLinesOverTwoPages()
{
    BillFixture f;
    f.client(5);
    QVector<Line> lines;
    for (int i = 1; i <= 60; ++i) lines.append({QStringLiteral("Услуга %1").arg(i), 1, "10"});
    f.document(5, 101, 0, 12, 18, 0, lines);
    const Document doc = f.print(5, 101);

    // Two pages a copy; the column titles head every page; the totals follow the last row.
    QCOMPARE(doc.pages.size(), 4);
    int lastRowPage = -1, lastRowBottom = 0;
    // Only the first copy, pages 0 and 1, is scanned for the last row.
    for (int i = 0; i < 2; ++i) {
        const Page &p = doc.pages[i];
        QCOMPARE(p.itemsOf(QStringLiteral("tUsluga")).size(), 1);
        for (const PageItem *item : p.itemsOf(QStringLiteral("Nomer")))
            if (item->text() == QStringLiteral("60.")) { lastRowPage = i; lastRowBottom = item->rect.bottom(); }
    }
    QCOMPARE(lastRowPage, 1);
    const auto totals = doc.pages[1].itemsOf(QStringLiteral("SummaSchet1"));
    QCOMPARE(totals.size(), 1);
    // The totals must start below the bottom of the last row on that page.
    QVERIFY(totals.first()->rect.top() > lastRowBottom);
    QCOMPARE(totals.first()->text(),
             QStringLiteral("Шестьсот рублей 00 копеек  (600,00р.), в том числе НДС 91,80р."));
    // 60 row numbers in each of the two copies.
    QCOMPARE(textsOf(doc, QStringLiteral("Nomer")).size(), 120);
}

void TstBillingForms::actAddsSalesTaxForPrivatePersons()
{
    BillFixture f;
    // Client 5 is a private person and client 6 a legal entity. Otherwise their documents are the
    // same.
    f.client(5, false);
    f.client(6, true);
    f.document(5, 101, 1, 7, 0, 5, {{QStringLiteral("Ремонт ККМ"), 2, "500"}});
    f.document(6, 102, 1, 8, 0, 5, {{QStringLiteral("Ремонт ККМ"), 2, "500"}});
    // The firm's sales tax changed since: the act keeps the rate it was saved with.
    f.t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"НсП\" = 0"));

    Document doc = f.print(5, 101);
    QCOMPARE(textsOf(doc, QStringLiteral("SummaSchet")),
             QStringList(2, QStringLiteral("Одна тысяча пятьдесят рублей 00 копеек  (1050,00р.), НДС не облагается. и НсП 50,00р.")));
    QCOMPARE(textsOf(doc, QStringLiteral("nmAKT")), QStringList(2, QStringLiteral("Акт №0007 от 05.03.26 г.")));
    // Act rows are numbered without the trailing dot that the invoice uses.
    QCOMPARE(textsOf(doc, QStringLiteral("Nomer")).first(), QStringLiteral("1"));
    QCOMPARE(textsOf(doc, QStringLiteral("EdIzm")).first(), QStringLiteral("усл."));
    QCOMPARE(textsOf(doc, QStringLiteral("Summa")).first(), QStringLiteral("1000,00"));
    QCOMPARE(textsOf(doc, QStringLiteral("Dogovor")).first(),
             QStringLiteral("Объём работ выполнен Исполнителем в полном объёме и в соответствии с договором: №17 от 01.03.2024 г."));

    doc = f.print(6, 102);
    QCOMPARE(textsOf(doc, QStringLiteral("SummaSchet")),
             QStringList(2, QStringLiteral("Одна тысяча рублей 00 копеек  (1000,00р.), НДС не облагается.")));
}

void TstBillingForms::paymentRequestOnOnePage()
{
    BillFixture f;
    f.client(5);
    f.document(5, 101, 2, 12, 18, 0,
               {{QStringLiteral("ТО ККМ за Март-26"), 1, "1350"}, {QStringLiteral("Пуск (фискализация ККМ)"), 1, "150,05"}});
    const Document doc = f.print(5, 101);
    QCOMPARE(doc.pages.size(), 1);
    QCOMPARE(textOf(doc, QStringLiteral("nmPlatTr")), QStringLiteral("ПЛАТЁЖНОЕ ТРЕБОВАНИЕ №0012 от 05.03.26 г."));
    QCOMPARE(textOf(doc, QStringLiteral("Data")), QStringLiteral("05.03.2026"));
    QCOMPARE(textOf(doc, QStringLiteral("SummaCifroj")), QStringLiteral(" 1500-05"));
    QCOMPARE(textOf(doc, QStringLiteral("SummaPropis")), QStringLiteral(" Одна тысяча пятьсот рублей 05 копеек"));
    QCOMPARE(textOf(doc, QStringLiteral("Comentarius")),
             QStringLiteral("ТО ККМ за Март-26, пуск (фискализация ККМ), согласно дог. №17 от 01.03.2024 года, "
                            "счёт-фактура №12 от 05.03.2026 года."));
    QCOMPARE(textOf(doc, QStringLiteral("Platelshik")), QStringLiteral("Плательщик ООО «Ромашка»"));
    // The payer's account comes from the client and the recipient's account from the firm.
    QCOMPARE(textOf(doc, QStringLiteral("RasSchetPlat")), QStringLiteral("40702810500000000002"));
    QCOMPARE(textOf(doc, QStringLiteral("RasSPoluch")), QStringLiteral("40702810000000000001"));
    // Both fixed codes are printed with two leading spaces.
    QCOMPARE(textOf(doc, QStringLiteral("VidOpKod")), QStringLiteral("  02"));
    QCOMPARE(textOf(doc, QStringLiteral("Ochered")), QStringLiteral("  5"));
    QCOMPARE(textOf(doc, QStringLiteral("DataOtsilki")),
             QStringLiteral("Дата отсылки (вручения) плательщику предусмотренных договором документов  05.03.2026"));
}

void TstBillingForms::waybillPrintsItsStoredNumber()
{
    BillFixture f;
    f.client(5);
    f.document(5, 101, 4, 12, 18, 0, {{QStringLiteral("Весы ВР-15"), 2, "1180"}},
               {7, QStringLiteral("2026-03-01"), QStringLiteral("Кладовщик Иванов")});
    const Document doc = f.print(5, 101);
    QCOMPARE(textsOf(doc, QStringLiteral("nmNakladnaja")), QStringList(2, QStringLiteral("Накладная №0012 от 05.03.26 г.")));
    // first() reads copy 0's first page; the waybill repeats these fields on its second copy.
    QCOMPARE(textsOf(doc, QStringLiteral("DoverennostNomer")).first(), QStringLiteral("7"));
    QCOMPARE(textsOf(doc, QStringLiteral("DoverennostData")).first(), QStringLiteral("01.03.2026"));
    QCOMPARE(textsOf(doc, QStringLiteral("Vidana")).first(), QStringLiteral("Кладовщик Иванов"));
    QCOMPARE(textsOf(doc, QStringLiteral("Poluchatel")).first(), QStringLiteral("Получатель: ИНН 1655123456  ООО «Ромашка»"));
    QCOMPARE(textsOf(doc, QStringLiteral("Deklaracia")).first(), QStringLiteral("----"));
}

void TstBillingForms::documentWithoutLines()
{
    BillFixture f;
    f.client(5);
    // An invoice and a payment request with no service lines at all.
    f.document(5, 101, 0, 3, 18, 0, {});
    f.document(5, 102, 2, 4, 18, 0, {});
    Document doc = f.print(5, 101);
    // No rows are drawn, yet the totals still print, as zero, on both copies.
    QCOMPARE(textsOf(doc, QStringLiteral("Nomer")).size(), 0);
    QCOMPARE(textsOf(doc, QStringLiteral("SummaSchet1")),
             QStringList(2, QStringLiteral("Ноль рублей 00 копеек  (0,00р.), в том числе НДС 0,00р.")));
    doc = f.print(5, 102);
    // With no services, the comment starts directly with the contract tail.
    QVERIFY(textOf(doc, QStringLiteral("Comentarius")).startsWith(QStringLiteral(", согласно дог. №17")));
    QCOMPARE(textOf(doc, QStringLiteral("SummaCifroj")), QStringLiteral(" 0-00"));
}

void TstBillingForms::strayKindIsRefusedAtPrinting()
{
    // billKind maps a stored value to a kind and is false for anything it does not know.
    QCOMPARE(billKind(4), BillKind::Nakladnaia);
    // Values past the top kind, negative values and a null value are all refused.
    for (const QVariant &stray : {QVariant(5), QVariant(-1), QVariant()}) QVERIFY(!billKind(stray));
    BillFixture f;
    f.client(5);
    // The document is stored with kind 5, which passes the insert but is not one of the five
    // kinds.
    f.document(5, 101, 5, 3, 18, 0, {{QStringLiteral("Ремонт ККМ"), 1, "500"}});
    f.open(5, 101);
    const auto name = f.forms->prepare();
    // Preparing fails instead of picking a layout, and the message says the kind is missing.
    QVERIFY(!name);
    QVERIFY(name.status().message().contains(QStringLiteral("не указан вид")));
}

void TstBillingForms::pdfText()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The test is skipped, not failed, on machines without pdftotext.
    if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    BillFixture f;
    f.client(5);
    f.document(5, 101, 0, 12, 18, 0, {{QStringLiteral("ТО ККМ за Март-26"), 1, "1180"}});
    f.open(5, 101);
    const auto name = f.forms->prepare();
    QVERIFY(name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shet.pdf"));
    // The prepared report is written to a PDF instead of being rendered in memory, so the text is
    // checked as a PDF reader would extract it.
    QVERIFY(f.pechat.SavePdf(name.value(), path));
    QProcess proc;
    // The "-" output argument makes pdftotext write the text to standard output.
    proc.start(pdftotext, {path, QStringLiteral("-")});
    // Waits up to 30 s for pdftotext to finish.
    QVERIFY(proc.waitForFinished(30000));
    const QString text = QString::fromUtf8(proc.readAllStandardOutput());
    // Each of the two copies contributes one title and one VAT phrase.
    QCOMPARE(text.count(QStringLiteral("Счёт-фактура №0012 от 05.03.26 г.")), 2);
    QCOMPARE(text.count(QStringLiteral("в том числе НДС 180,00р.")), 2);
    QVERIFY(text.contains(QStringLiteral("Продавец:")));
}

QTEST_MAIN(TstBillingForms)
#include "tst_billingforms.moc"
