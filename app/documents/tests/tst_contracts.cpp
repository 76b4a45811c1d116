// Contracts and the application to the tax inspectorate, printed from the assembled program:
// what the pages hold, the texts' rules, the journal and the current device afterwards.

#include "contractforms.h"
#include "formsfixture.h"
#include "journaltexts.h"
#include "money.h"
#include "session.h"
#include "textmetrics.h"

#include <QComboBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace mirav;
using namespace mirav::documents;
using namespace mirav::report;
using test::textOf;
using test::textsOf;

namespace {

const QString kClientName = QStringLiteral("ООО «Ромашка»");

// Converts roubles to Money ticks. qRound64 rounds to the nearest tick rather than truncating, so
// a tariff like 99.9, which a double cannot hold exactly, still lands on the tick that prints as
// 99,90.
qint64 roubles(double r) { return qRound64(r * Money::Scale); }

// A client with three devices of the kind, contract №17 of 01.03.2024.
int standardClient(test::FormsFixture &f, int kind, double tariff = 150)
{
    // Client 5 is a legal entity holding contract 17 of 01.03.2024. Its tariff is stored in ticks,
    // and its INN starts with 1655, which the application maps to the Vakhitovsky district. Tests
    // that need other values overwrite these rows with SQL after this call.
    f.client(5, {{QStringLiteral("Имя"), kClientName},
                 {QStringLiteral("ИНН"), QStringLiteral("1655000001")},
                 {QStringLiteral("Контакты"), QStringLiteral("Иванов И. И., 222-33-44")},
                 {QStringLiteral("Договор№"), 17},
                 {QStringLiteral("ДоговорДата"), QStringLiteral("2024-03-01")},
                 {QStringLiteral("Тариф"), roubles(tariff)},
                 {QStringLiteral("ЮРлицо"), 1}});
    // The three devices differ in model, address, manufacture date, version and registration
    // number. This lets a test tell from the printed text which device a row or page was taken
    // from: device i is made on 2020-02-0i and installed at ул. Баумана, i.
    for (int i = 1; i <= 3; ++i)
        f.device(5, kind, QStringLiteral("Модель-%1 №%2").arg(i).arg(1000 + i),
                 {{QStringLiteral("Установка"), QStringLiteral("ул. Баумана, %1").arg(i)},
                  {QStringLiteral("ДатаИзготовления"), QStringLiteral("2020-02-0%1").arg(i)},
                  {QStringLiteral("ДатаТО"), QStringLiteral("2024-01-01")},
                  {QStringLiteral("Версия"), QStringLiteral("v%1").arg(i)},
                  {QStringLiteral("Рег№"), QStringLiteral("R%1").arg(i)}});
    // Returns the same id passed to f.client; every caller here ignores it.
    return 5;
}

// Turns the window's base type into the integer kind that f.device expects.
int kindOf(BaseType base) { return static_cast<int>(deviceKindOf(base)); }

// Every word of the column texts of a contract, in reading order.
QStringList columnWords(const Document &doc)
{
    QStringList words;
    for (const Page &p : doc.pages) {
        // Only the first copy is read, so words are not doubled by the repeated second copy.
        if (p.copy != 0) continue;
        for (const PageItem &i : p.items)
            if (i.kind == PageItem::Kind::Text && i.band.startsWith(QStringLiteral("Columns")))
                words += i.text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    return words;
}

} // namespace

// Qt Test runs each private slot as a test. Each *_data slot supplies the rows for the slot with
// the same name minus the suffix. Tests that print build a fresh FormsFixture, so no data carries
// over between them.
class TstContracts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void texts();
    void inspectorates_data();
    void inspectorates();
    void contractKinds_data();
    void contractKinds();
    void footnotes_data();
    void footnotes();
    void basisLines_data();
    void basisLines();
    void pricesWithKopecksAndMissingRow();
    void bodyUsesTheClient();
    void badBodyIsRefused_data();
    void badBodyIsRefused();
    void columnsKeepEveryWord_data();
    void columnsKeepEveryWord();
    void application();
    void applicationWithoutDevice();
    void refusedOrWithoutClientDoesNothing();
    void contractPdf();
};

// Pure text helpers, checked without a fixture. Note the separators kept when a part is missing:
// no bank name still leaves the leading space before БИК, and no settlement account still leaves
// the two spaces before К/с.
void TstContracts::texts()
{
    QCOMPARE(priceText(Money::fromRoubles(150)), QStringLiteral("150,00 р."));
    QCOMPARE(priceText(Money::fromTicks(roubles(150.5))), QStringLiteral("150,50 р."));
    QCOMPARE(priceText(std::nullopt), QStringLiteral("0,00 р."));
    QCOMPARE(executorLine(QStringLiteral("ООО «Техсервис»"), QStringLiteral("Сафин Р. М.")),
             QStringLiteral("ООО «Техсервис» в лице директора Сафин Р. М., действующего на основании Устава, именуемый в "
                            "дальнейшем “Исполнитель”, с одной стороны и"));
    // Bank and account lines with parts missing.
    QCOMPARE(bankLine(QStringLiteral("ПАО Банк"), QStringLiteral("049205603")), QStringLiteral("Банк ПАО Банк БИК 049205603"));
    QCOMPARE(bankLine(QString(), QStringLiteral("049205603")), QStringLiteral(" БИК 049205603"));
    QCOMPARE(bankLine(QStringLiteral("ПАО Банк"), QString()), QStringLiteral("Банк ПАО Банк"));
    QCOMPARE(bankLine(QString(), QString()), QString());
    QCOMPARE(accountLine(QStringLiteral("407"), QStringLiteral("301")), QStringLiteral("Р/с.: 407  К/с.: 301"));
    QCOMPARE(accountLine(QString(), QStringLiteral("301")), QStringLiteral("  К/с.: 301"));
    QCOMPARE(accountLine(QStringLiteral("407"), QString()), QStringLiteral("Р/с.: 407"));
    QCOMPARE(contractLine(17, QDate(2024, 3, 1)), QStringLiteral("Договор №17 от 01.03.2024 г."));
}

// The first four INN digits pick the district. 1655 and 1654 both map to Vakhitovsky in Kazan;
// 1648 and 1203 map to districts of the republic. Any other prefix, an empty INN, or one shorter
// than four characters gets a blank line to fill in by hand, with the Kazan district text.
void TstContracts::inspectorates_data()
{
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("nalogovaia");
    QTest::addColumn<QString>("rajona");
    const QString kazan = QStringLiteral("району г. Казани РТ");
    const QString blank = QStringLiteral("по ________________________");
    QTest::newRow("1655") << "1655012345" << QStringLiteral("по ВАХИТОВСКОМУ") << kazan;
    QTest::newRow("1654") << "165400" << QStringLiteral("по ВАХИТОВСКОМУ") << kazan;
    QTest::newRow("1648") << "1648000000" << QStringLiteral("по ЗЕЛЕНОДОЛЬСКОМУ") << QStringLiteral("району РТ");
    QTest::newRow("1203") << "1203" << QStringLiteral("по ЗВЕНИГОВСКОМУ") << QStringLiteral("району РТ");
    QTest::newRow("другой") << "7701000000" << blank << kazan;
    QTest::newRow("пустой") << "" << blank << kazan;
    QTest::newRow("короткий") << "165" << blank << kazan;
}

void TstContracts::inspectorates()
{
    QFETCH(QString, inn);
    QFETCH(QString, nalogovaia);
    QFETCH(QString, rajona);
    const Inspectorate i = inspectorate(inn);
    QCOMPARE(i.nalogovaia, nalogovaia);
    QCOMPARE(i.rajona, rajona);
}

// One row per contract kind. Each names the memo element holding the executor line, the element
// holding the tariff, and the list heading. For Весы the printed price is not the stored tariff:
// tariff 60 prints as 720,00 р.
void TstContracts::contractKinds_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("priceElement");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("listHead");
    QTest::addColumn<double>("tariff");
    QTest::newRow("ККМ") << int(BaseType::KKM) << "QRMemo1" << "Tarif" << "150,00 р."
                         << "СПИСОК ККМ ПОСТАВЛЕНЫХ НА ТЕХНИЧЕСКОЕ СЕРВИСНОЕ ОБСЛУЖИВАНИЕ" << 150.0;
    QTest::newRow("Счётчики") << int(BaseType::Schetchiki) << "QRMemo5" << "Tarif1" << "130,00 р."
                              << "11. СПИСОК СИ ПОСТАВЛЕНЫХ НА ТЕХНИЧЕСКОЕ СЕРВИСНОЕ ОБСЛУЖИВАНИЕ" << 130.0;
    QTest::newRow("Весы") << int(BaseType::Vesy) << "QRMemo8" << "Tarif2" << "720,00 р."
                          << "11. СПИСОК ВЕСОВ ПОСТАВЛЕНЫХ НА ТЕХНИЧЕСКОЕ СЕРВИСНОЕ ОБСЛУЖИВАНИЕ" << 60.0;
}

void TstContracts::contractKinds()
{
    QFETCH(int, base);
    QFETCH(QString, memo);
    QFETCH(QString, priceElement);
    QFETCH(QString, price);
    QFETCH(QString, listHead);
    QFETCH(double, tariff);
    test::FormsFixture f;
    const BaseType kind = static_cast<BaseType>(base);
    standardClient(f, kindOf(kind), tariff);
    f.open(kind);
    // The cursor is moved off the first device, so that restoring the position can be told apart
    // from merely rewinding to the first record.
    f.data().KKM.setRecNo(2);

    // N15Click prints the contract for the current client; the test reads what it sent to preview
    // and to the journal.
    f.docs().N15Click();
    QCOMPARE(f.out.previews.size(), 1);
    QCOMPARE(f.journal().last(), journal::contractPrinted());
    // The walk over the devices leaves the device the window showed current.
    QCOMPARE(f.data().KKM.recNo(), 2);
    // The model combo is checked as well as recNo, which shows that the window's widgets were
    // brought back in step with the dataset, not only the cursor.
    QCOMPARE(f.baza->findChild<QComboBox *>(QStringLiteral("KKMmodel"))->currentText(), QStringLiteral("Модель-2 №1002"));

    const Document &doc = f.out.previews.first();
    // Two copies of contract and appendix, the second a page-for-page repeat of the first.
    QVector<const Page *> first, second;
    // Pages are split by their copy index, so the first and second copies can be compared page by
    // page.
    for (const Page &p : doc.pages) (p.copy == 0 ? first : second).append(&p);
    QVERIFY(first.size() >= 2);
    QCOMPARE(second.size(), first.size());
    for (int i = 0; i < first.size(); ++i) QCOMPARE(second[i]->texts(), first[i]->texts());
    // The contract starts its page; heading, number underlined, date.
    const PageItem *title = first[0]->itemsOf(QStringLiteral("DogovorTitle")).value(0);
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Договор №"));
    QVERIFY(title->font.bold);
    const PageItem *number = first[0]->itemsOf(QStringLiteral("DogovorNomer")).value(0);
    QVERIFY(number && number->font.underline && number->font.bold);
    QCOMPARE(number->text(), QStringLiteral("17"));
    QCOMPARE(textOf(doc, QStringLiteral("DogovorData")), QStringLiteral("01.03.2024"));
    QCOMPARE(textOf(doc, QStringLiteral("Gorod")), QStringLiteral("г. Казань"));
    QCOMPARE(textOf(doc, QStringLiteral("KlientName")), kClientName);
    // The memo wraps across lines, so its newlines are turned into spaces before it is compared
    // with the one-line executor text, which carries the fixture's firm name and director.
    QCOMPARE(textOf(doc, memo).replace(u'\n', u' '), executorLine(QStringLiteral("ООО «Техсервис-Казань»"), QStringLiteral("Сафин Р. М.")));
    // Appendix: prices, particulars, numbered device rows, signatures.
    QCOMPARE(textOf(doc, priceElement), price);
    QCOMPARE(textOf(doc, QStringLiteral("ListHead")), listHead);
    QCOMPARE(textsOf(doc, QStringLiteral("DeviceNum")), (QStringList{"1.", "2.", "3."}));
    QCOMPARE(textsOf(doc, QStringLiteral("DeviceModel")),
             (QStringList{"Модель-1 №1001", "Модель-2 №1002", "Модель-3 №1003"}));
    QCOMPARE(textsOf(doc, QStringLiteral("DeviceMade")), (QStringList{"01.02.2020", "02.02.2020", "03.02.2020"}));
    QCOMPARE(textsOf(doc, QStringLiteral("DeviceAddress")).value(2), QStringLiteral("ул. Баумана, 3"));
    QCOMPARE(textOf(doc, QStringLiteral("SignHead")), QStringLiteral("12. ПОДПИСИ СТОРОН"));
    QCOMPARE(textOf(doc, QStringLiteral("ClientName")), kClientName);
    QCOMPARE(textOf(doc, QStringLiteral("SignDirector")), QStringLiteral("Сафин Р. М."));
    // The ККМ contract prints the price-list and particulars headings without section numbers; the
    // other kinds prefix them with 9. and 10.
    const bool numbered = kind != BaseType::KKM;
    QCOMPARE(textOf(doc, QStringLiteral("PriceHead")),
             (numbered ? QStringLiteral("9. ") : QString()) + QStringLiteral("ПРЕЙСКУРАНТ ЦЕН НА УСЛУГИ ЦТО"));
    QCOMPARE(textOf(doc, QStringLiteral("RekvHead")), (numbered ? QStringLiteral("10. ") : QString()) + QStringLiteral("РЕКВИЗИТЫ СТОРОН"));
    // Nothing runs into the bottom margin.
    for (const Page &p : doc.pages)
        for (const PageItem &i : p.items) QVERIFY2(i.rect.bottom() <= p.height - mm(10), qPrintable(i.element));
}

// The firm's НсП setting decides whether the "prices without НсП" sentence appears, and each kind
// has its own footnote element. At 0 the ККМ line keeps the asterisk on the advance sentence. For
// Весы, which has no advance sentence, the line holds a single space.
void TstContracts::footnotes_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("nsp");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    const QString advance = QStringLiteral("При заключение договора авансовый платёж за техническое обслуживание - три месяца.");
    const QString without = QStringLiteral("*Все цены преведены без НсП.");
    QTest::newRow("ККМ 5") << int(BaseType::KKM) << 5 << "StrokaNsP3" << without + u' ' + advance;
    QTest::newRow("ККМ 0") << int(BaseType::KKM) << 0 << "StrokaNsP3" << u'*' + advance;
    QTest::newRow("Счётчики 5") << int(BaseType::Schetchiki) << 5 << "StrokaNsP2" << without + u' ' + advance;
    QTest::newRow("Весы 5") << int(BaseType::Vesy) << 5 << "StrokaNsP1" << without;
    QTest::newRow("Весы 0") << int(BaseType::Vesy) << 0 << "StrokaNsP1" << " ";
}

void TstContracts::footnotes()
{
    QFETCH(int, base);
    QFETCH(int, nsp);
    QFETCH(QString, element);
    QFETCH(QString, text);
    test::FormsFixture f;
    // The firm value is set before open, so the program reads it when the window loads.
    f.firm(QStringLiteral("НсП"), nsp);
    const BaseType kind = static_cast<BaseType>(base);
    standardClient(f, kindOf(kind));
    f.open(kind);
    f.docs().N15Click();
    QCOMPARE(f.out.previews.size(), 1);
    QCOMPARE(textOf(f.out.previews.first(), element), text);
}

// Cases cover legal entity versus private person, with or without a certificate. A certificate is
// followed by " , " with a space before the comma. A legal entity without one falls back to the
// charter. A private person without one gets only the clause.
void TstContracts::basisLines_data()
{
    QTest::addColumn<bool>("legal");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("line");
    const QString clause = QStringLiteral("именуемый в дальнейшем \"Заказчик\" с другой стороны, заключили настоящий договор о нижеследующем:");
    QTest::newRow("юрлицо со свидетельством") << true << "№ 123" << QStringLiteral("на основание № 123 , ") + clause;
    QTest::newRow("юрлицо без") << true << "" << QStringLiteral("на основание Устава, ") + clause;
    QTest::newRow("частное лицо со свидетельством") << false << "серия 16 № 5"
                                                    << QStringLiteral("на основание свидетельства серия 16 № 5 , ") + clause;
    QTest::newRow("частное лицо без") << false << "" << clause;
}

void TstContracts::basisLines()
{
    QFETCH(bool, legal);
    QFETCH(QString, certificate);
    QFETCH(QString, line);
    // The helper is checked directly first. The same line is then required under the client's name
    // on the printed page.
    QCOMPARE(basisLine(legal, certificate), line);
    // On the page, under the client's name.
    test::FormsFixture f;
    standardClient(f, 0);
    // The UPDATE has no WHERE clause, but the fixture holds only client 5.
    f.t.exec(QStringLiteral("UPDATE \"Заказчики\" SET \"ЮРлицо\" = ?, \"Свидетельство\" = ?"), {legal ? 1 : 0, certificate});
    f.open();
    f.docs().N15Click();
    // value(0) gives an empty Document when nothing was printed, so the comparison fails instead
    // of reading past the end of the list.
    QCOMPARE(textOf(f.out.previews.value(0), QStringLiteral("Osnovanie")).replace(u'\n', u' '), line);
}

// Checks a fractional tariff, a changed service price and a deleted service row in the appendix
// price list.
void TstContracts::pricesWithKopecksAndMissingRow()
{
    test::FormsFixture f;
    standardClient(f, 0, 99.9);
    // Cena1 comes from the fiscalization service, so raising it to 150.50 must show up there.
    f.t.exec(QStringLiteral("UPDATE \"Услуги\" SET \"Цена\" = ? WHERE \"Наименование\" = 'Пуск (фискализация ККМ)'"), {roubles(150.5)});
    f.t.exec(QStringLiteral("DELETE FROM \"Услуги\" WHERE \"Наименование\" = 'Освидетельствование ККМ'"));
    f.open();
    // The record count is taken before printing, so the unfiltered count can be checked
    // afterwards.
    const int services = f.data().ListUslugi.recordCount();
    f.docs().N15Click();
    const Document &doc = f.out.previews.value(0);
    QCOMPARE(textOf(doc, QStringLiteral("Tarif")), QStringLiteral("99,90 р."));
    QCOMPARE(textOf(doc, QStringLiteral("Cena1")), QStringLiteral("150,50 р."));
    // The deleted service leaves its price slot showing 0,00 р., the same text priceText gives for
    // no value.
    QCOMPARE(textOf(doc, QStringLiteral("Cena2")), QStringLiteral("0,00 р."));
    QCOMPARE(textOf(doc, QStringLiteral("Cena3")), QStringLiteral("50,00 р."));
    QCOMPARE(textOf(doc, QStringLiteral("Cena4")), QStringLiteral("300,00 р."));
    QCOMPARE(textOf(doc, QStringLiteral("Cena5")), QStringLiteral("400,00 р."));
    // The look-up leaves the price list unfiltered.
    QCOMPARE(f.data().ListUslugi.filter(), QString());
    QCOMPARE(f.data().ListUslugi.recordCount(), services);
}

// The firm's ККМ contract body is a template whose {[...]} parts take values from the client and
// firm rows. Its font size comes from the firm's fontSizeKKM setting.
void TstContracts::bodyUsesTheClient()
{
    test::FormsFixture f;
    standardClient(f, 0);
    f.firm(QStringLiteral("ДоговорККМ"), QStringLiteral("Заказчик {[Имя]}, договор № {[Договор№]}, ИНН {[ИНН]}.\r\n\r\nИсполнитель {[Название]}."));
    f.firm(QStringLiteral("fontSizeKKM"), 11);
    f.open();
    f.docs().N15Click();
    const Document &doc = f.out.previews.value(0);
    // Shared names are the client's: its contract number, not the firm's counter (999).
    const PageItem *body = doc.pages.first().itemsOf(QStringLiteral("TextKKM")).value(0);
    QVERIFY(body);
    // The CRLF pairs become plain newlines, and the blank line collapses out of the text.
    QCOMPARE(body->text(), QStringLiteral("Заказчик ООО «Ромашка», договор № 17, ИНН 1655000001.\nИсполнитель ООО «Техсервис-Казань»."));
    QCOMPARE(body->font.size, 11.0);
    // The empty line between them keeps its place.
    QCOMPARE(body->lines[1].baseline - body->lines[0].baseline, 2 * TextMetrics::instance().face(body->font).lineHeight);
}

void TstContracts::badBodyIsRefused_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("скобка не закрыта") << "Первая строка\nВторая {[Имя]\n" << "строка 2";
    QTest::newRow("нет поля") << "Первая строка\n\nТретья {[Отчество]}" << "строка 3: нет поля «Отчество»";
}

void TstContracts::badBodyIsRefused()
{
    QFETCH(QString, body);
    QFETCH(QString, message);
    test::FormsFixture f;
    standardClient(f, 0);
    f.firm(QStringLiteral("ДоговорККМ"), body);
    f.open();
    // The journal is captured after open, so anything printing adds would show up as a difference.
    const QStringList before = f.journal();
    f.docs().N15Click();
    QVERIFY(f.out.previews.isEmpty());
    QCOMPARE(f.journal(), before);
    QVERIFY2(f.asker.lastText().contains(message), qPrintable(f.asker.lastText()));
    // The device cursor is back on the first record even though printing stopped part way.
    QCOMPARE(f.data().KKM.recNo(), 1);
    // Mended, the same contract prints.
    f.t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"ДоговорККМ\" = 'Текст'"));
    // The firm dataset is refreshed so the program reads the corrected body from the table.
    f.data().Rekvesit.refresh();
    f.docs().N15Click();
    QCOMPARE(f.out.previews.size(), 1);
}

// Checks that the two-column fixed text loses no word and starts on the first page. Twelve repeats
// of the long form make the client name wrap over several lines and push the columns down.
void TstContracts::columnsKeepEveryWord_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("nameRepeat");
    QTest::newRow("счётчики") << int(BaseType::Schetchiki) << 1;
    QTest::newRow("весы") << int(BaseType::Vesy) << 1;
    QTest::newRow("весы, длинное имя") << int(BaseType::Vesy) << 12;
}

void TstContracts::columnsKeepEveryWord()
{
    QFETCH(int, base);
    QFETCH(int, nameRepeat);
    test::FormsFixture f;
    const BaseType kind = static_cast<BaseType>(base);
    standardClient(f, kindOf(kind));
    f.t.exec(QStringLiteral("UPDATE \"Заказчики\" SET \"Имя\" = ?"),
             {QStringList(nameRepeat, QStringLiteral("Общество с ограниченной ответственностью")).join(u' ')});
    f.open(kind);
    f.docs().N15Click();
    const Document &doc = f.out.previews.value(0);

    QStringList expected;
    // The expected words come from the same fixed paragraphs the contract prints. A leading "# "
    // is not printed, so it is stripped before splitting.
    for (const QString &p : fixedContractText(kind == BaseType::Vesy))
        expected += QString(p).remove(QRegularExpression(QStringLiteral("^# "))).split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(columnWords(doc), expected);

    const Page &page = doc.pages.first();
    // The first item's left edge is the page reference. Column items starting more than 90 mm to
    // its right count as the right column.
    const int left = page.items.first().rect.left();
    int onFirst = 0, right = 0;
    for (const PageItem &i : page.items) {
        if (!i.band.startsWith(QStringLiteral("Columns"))) continue;
        ++onFirst;
        if (i.rect.left() > left + mm(90)) ++right;
        // No column text may cross the 10 mm right margin.
        QVERIFY(i.rect.right() <= page.width - mm(10));
    }
    // The text starts on the contract's first page, in both columns.
    QVERIFY(onFirst > 0 && right > 0 && right < onFirst);
    // Headings bold, in order, each once per copy.
    QStringList headings;
    for (const Page &p : doc.pages)
        for (const PageItem &i : p.items)
            if (p.copy == 0 && i.band.startsWith(QStringLiteral("Columns")) && i.font.bold) headings << i.text();
    // Eight bold headings in the first copy, numbered 1 to 8 from the subject to the term of the
    // contract.
    QCOMPARE(headings.size(), 8);
    QCOMPARE(headings.first(), QStringLiteral("1. ПРЕДМЕТ ДОГОВОРА"));
    QCOMPARE(headings.last(), QStringLiteral("8. СРОК ДЕЙСТВИЯ ДОГОВОРА"));
}

// N18Click prints the application to the tax inspectorate. The client is given INN 1648…, a BIK
// and both accounts but no bank name, and the cursor is left on the third device.
void TstContracts::application()
{
    test::FormsFixture f;
    standardClient(f, 0);
    f.t.exec(QStringLiteral("UPDATE \"Заказчики\" SET \"ИНН\" = '1648123456', \"Бик\" = '049205603', \"РасСчёт\" = '40702810', "
                            "\"КорСчёт\" = '30101810'"));
    f.open();
    f.data().KKM.setRecNo(3);
    f.docs().N18Click();
    QCOMPARE(f.out.previews.size(), 1);
    QCOMPARE(f.journal().last(), journal::applicationPrinted());
    QCOMPARE(f.data().KKM.recNo(), 3);

    const Document &doc = f.out.previews.first();
    QCOMPARE(doc.pages.size(), 1);
    QCOMPARE(textOf(doc, QStringLiteral("Nalogovaia")), QStringLiteral("по ЗЕЛЕНОДОЛЬСКОМУ"));
    QCOMPARE(textOf(doc, QStringLiteral("Rajona")), QStringLiteral("району РТ"));
    // No bank name, so the bank line begins with the space before БИК, as bankLine gives.
    QCOMPARE(textOf(doc, QStringLiteral("Banki")), QStringLiteral(" БИК 049205603"));
    QCOMPARE(textOf(doc, QStringLiteral("Banki1")), QStringLiteral("Р/с.: 40702810  К/с.: 30101810"));
    QCOMPARE(textOf(doc, QStringLiteral("NameDogovor")), QStringLiteral("Договор №17 от 01.03.2024 г."));
    // The first device, whichever the window showed.
    QCOMPARE(textOf(doc, QStringLiteral("Model")), QStringLiteral("ККМ модели: Модель-1 №1001, дата изготовления: 01.02.2020"));
    QCOMPARE(textOf(doc, QStringLiteral("Ustanovka")), QStringLiteral("ул. Баумана, 1"));
    QCOMPARE(textOf(doc, QStringLiteral("FirmName")), QStringLiteral("ООО «Техсервис-Казань»"));
    // The client name appears exactly once under KlientName; Item1Name carries it separately.
    QCOMPARE(textsOf(doc, QStringLiteral("KlientName")), QStringList{kClientName});
    QCOMPARE(textOf(doc, QStringLiteral("Item1Name")), kClientName);

    // Items 1 to 7 from top to bottom.
    QStringList numbers;
    QVector<const PageItem *> items;
    for (const PageItem &i : doc.pages.first().items)
        if (i.kind == PageItem::Kind::Text && QRegularExpression(QStringLiteral("^[1-7]\\.")).match(i.text()).hasMatch()) items << &i;
    std::stable_sort(items.begin(), items.end(), [](const PageItem *a, const PageItem *b) { return a->rect.top() < b->rect.top(); });
    for (const PageItem *i : items) numbers << i->text().left(2);
    QCOMPARE(numbers, (QStringList{"1.", "2.", "3.", "4.", "5.", "6.", "7."}));
    const QStringList all = doc.pages.first().texts();
    QVERIFY(all.contains(QStringLiteral("З А Я В Л Е Н И Е")));
    QVERIFY(all.contains(QStringLiteral("(подпись должностного лица налогового органа, печать)")));
}

// Checks the application and the contract when the client has no devices.
void TstContracts::applicationWithoutDevice()
{
    test::FormsFixture f;
    standardClient(f, 0);
    f.open();
    // Somebody else removed the devices; the refresh leaves the client without any.
    f.t.exec(QStringLiteral("DELETE FROM \"Аппараты\""));
    // updateStatus re-reads the datasets, which leaves KKM empty for the current client.
    f.baza->updateStatus();
    QVERIFY(f.data().KKM.isEmpty());
    f.docs().N18Click();
    const Document &doc = f.out.previews.value(0);
    QCOMPARE(textOf(doc, QStringLiteral("Model")), QString());
    QCOMPARE(textOf(doc, QStringLiteral("Ustanovka")), QString());
    // Neither bank nor BIK is set here, so bankLine yields an empty string.
    QCOMPARE(textOf(doc, QStringLiteral("Banki")), QString());
    // The fixture's INN 1655000001 still selects the Vakhitovsky district.
    QCOMPARE(textOf(doc, QStringLiteral("Nalogovaia")), QStringLiteral("по ВАХИТОВСКОМУ"));
    // The contract's appendix prints without device rows.
    f.docs().N15Click();
    // The contract is the second preview, after the application.
    QCOMPARE(f.out.previews.size(), 2);
    QVERIFY(textsOf(f.out.previews.last(), QStringLiteral("DeviceNum")).isEmpty());
    QCOMPARE(textsOf(f.out.previews.last(), QStringLiteral("SignHead")).size(), 1);
}

void TstContracts::refusedOrWithoutClientDoesNothing()
{
    {
        test::FormsFixture f;
        standardClient(f, 0);
        // A second user with Механик rights is added. With that user in the table, each print
        // command asks for a login instead of printing; the test declines every prompt.
        f.t.exec(QStringLiteral("INSERT INTO \"Пользователи\" (\"Пользователь\", \"Пароль\", \"Права\") VALUES ('Петров', 'x', 'Механик')"));
        f.open();
        const QStringList before = f.journal();
        const int dialogs = f.asker.dialogs.size();
        f.docs().N15Click();
        f.docs().N18Click();
        f.docs().N16Click();
        // Each refusal offered the login (declined here), nothing else happened.
        QCOMPARE(f.asker.dialogs.size(), dialogs + 3);
        // The IshodMail dialog, which the refused commands must not reach, never opened.
        QVERIFY(!f.asker.dialogs.contains(QStringLiteral("IshodMail")));
        QVERIFY(f.out.previews.isEmpty());
        QCOMPARE(f.journal(), before);
    }
    {
        test::FormsFixture f;
        f.open();
        // Without any client, both print commands return without output or a contract journal
        // entry.
        QVERIFY(f.data().Klient.isEmpty());
        f.docs().N15Click();
        f.docs().N18Click();
        QVERIFY(f.out.previews.isEmpty());
        QVERIFY(!f.journal().contains(journal::contractPrinted()));
    }
}

void TstContracts::contractPdf()
{
    // The PDF text is checked with the external pdftotext tool, so the test is skipped where it is
    // not on PATH.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    test::FormsFixture f;
    standardClient(f, kindOf(BaseType::Vesy), 60);
    f.open(BaseType::Vesy);
    // prepareContract builds the same composite document that printing uses, without opening a
    // preview, so it can be written straight to PDF.
    const auto composite = f.docs().forms().prepareContract(BaseType::Vesy);
    QVERIFY(composite.ok());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dogovor.pdf"));
    const Status st = f.program->pechat().SavePdf(composite.value(), path);
    QVERIFY2(st.ok(), qPrintable(st.toString()));
    QProcess proc;
    // The "-" argument makes pdftotext write the text to standard output, which is read below.
    proc.start(pdftotext, {path, QStringLiteral("-")});
    QVERIFY(proc.waitForFinished(30000));
    const QString text = QString::fromUtf8(proc.readAllStandardOutput());
    for (const QString &s : {QStringLiteral("Договор №"), QStringLiteral("На комплексное техническое"), QStringLiteral("1.2.5 Калибровка весов:"),
                             QStringLiteral("720,00 р."),
                             QStringLiteral("12. ПОДПИСИ СТОРОН"), QStringLiteral("Модель-3 №1003")})
        QVERIFY2(text.count(s) == 2, qPrintable(s + QStringLiteral(": %1").arg(text.count(s))));
}

QTEST_MAIN(TstContracts)
#include "tst_contracts.moc"
