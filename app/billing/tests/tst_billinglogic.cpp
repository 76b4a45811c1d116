// Rules of billing documents without a window: the rates a document can store, typed
// quantities, prices and dates, the price pick list and the lines of a new contract.

#include "billinglogic.h"

#include <QTest>

using namespace mirav;
using namespace mirav::billing;

// Runs the window-free billing rules as Qt Test data-driven cases. Each *_data slot fills a table
// of named rows, and its paired slot fetches one row, calls one billing function and compares the
// result with the row's expected values. The metatype declaration lets QVector<BillLine> be used
// as a column type. The test runs through QTEST_APPLESS_MAIN, without an application object.
Q_DECLARE_METATYPE(QVector<mirav::billing::BillLine>)

class TstBillingLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void documentRates_data()
    {
        QTest::addColumn<QVariant>("nds");
        QTest::addColumn<QVariant>("nsp");
        QTest::addColumn<QVariant>("storedNds");   // invalid: refused
        QTest::addColumn<QVariant>("storedNsp");
        QTest::newRow("18 and 0") << QVariant(18) << QVariant(0) << QVariant(18) << QVariant(0);
        QTest::newRow("0 and 5") << QVariant(0) << QVariant(5) << QVariant(0) << QVariant(5);
        QTest::newRow("empty stays empty") << QVariant() << QVariant() << QVariant() << QVariant();
        QTest::newRow("largest a document holds") << QVariant(65535) << QVariant(0) << QVariant(65535) << QVariant(0);
        // A storedNds holding an empty QString-typed QVariant marks a row that must be refused;
        // storedNsp is then never read.
        QTest::newRow("VAT -18") << QVariant(-18) << QVariant(0) << QVariant(QMetaType(QMetaType::QString)) << QVariant();
        // 65535 in the row above is accepted and 70000 here is refused, so nsp is bounded
        // somewhere in between.
        QTest::newRow("sales tax 70000") << QVariant(18) << QVariant(70000) << QVariant(QMetaType(QMetaType::QString)) << QVariant();
    }
    void documentRates()
    {
        QFETCH(QVariant, nds);
        QFETCH(QVariant, nsp);
        QFETCH(QVariant, storedNds);
        QFETCH(QVariant, storedNsp);
        const auto rates = billing::documentRates(nds, nsp);
        // A refusal must name the «Налоги» section and the offending rate: nds when it is
        // negative, otherwise nsp. For example, "VAT -18" gives nds.toInt() = -18, so the test
        // expects "НДС", while "sales tax 70000" has nds 18 and so expects "НсП".
        if (storedNds.metaType() == QMetaType(QMetaType::QString)) {
            QVERIFY(!rates);
            QVERIFY(rates.status().message().contains(QStringLiteral("«Налоги»")));
            QVERIFY(rates.status().message().contains(nds.toInt() < 0 ? QStringLiteral("НДС") : QStringLiteral("НсП")));
            return;
        }
        // Accepted rows keep both values unchanged, and empty QVariants stay empty rather than
        // becoming zero.
        QVERIFY(rates);
        QCOMPARE(rates->nds, storedNds);
        QCOMPARE(rates->nsp, storedNsp);
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("good");
        // By these rows a quantity is accepted from 1 to 99999 or left empty. Zero, negatives,
        // 100000, fractions, words and values past 32 bits are refused.
        QTest::newRow("quantity 12") << "quantity" << "12" << true;
        QTest::newRow("quantity empty") << "quantity" << "" << true;
        QTest::newRow("quantity 1,5") << "quantity" << "1,5" << false;
        QTest::newRow("quantity letters") << "quantity" << "два" << false;
        QTest::newRow("quantity past 32 bits") << "quantity" << "3000000000" << false;
        QTest::newRow("quantity 1") << "quantity" << "1" << true;
        QTest::newRow("quantity 99999") << "quantity" << "99999" << true;
        QTest::newRow("quantity 0") << "quantity" << "0" << false;
        QTest::newRow("quantity -100") << "quantity" << "-100" << false;
        QTest::newRow("quantity 100000") << "quantity" << "100000" << false;
        // A price takes either a comma or a point as its decimal mark; five decimals are refused.
        QTest::newRow("price with comma") << "price" << "150,5" << true;
        QTest::newRow("price with point") << "price" << "150.5" << true;
        QTest::newRow("price five decimals") << "price" << "1,23456" << false;
        QTest::newRow("price letters") << "price" << "сто" << false;
        // Dates are day.month.four-digit-year; an impossible day or a two-digit year is refused,
        // and empty is accepted.
        QTest::newRow("date") << "date" << "05.03.2026" << true;
        QTest::newRow("date empty") << "date" << "" << true;
        QTest::newRow("date 31 February") << "date" << "31.02.2026" << false;
        QTest::newRow("date unfinished") << "date" << "05.03.20" << false;
    }
    void typedValues()
    {
        QFETCH(QString, what);
        QFETCH(QString, text);
        QFETCH(bool, good);
        // The 'what' column picks the validator; dateError also receives the field label it
        // reports.
        const std::optional<QString> error = what == u"quantity" ? quantityError(text)
                                             : what == u"price"  ? priceError(text)
                                                                 : dateError(QStringLiteral("Дата документа"), text);
        QCOMPARE(!error.has_value(), good);
        // Every error message must quote the text the user typed.
        if (error) QVERIFY(error->contains(text));
    }

    // A line and a document are billed from 0 up to one trillion roubles; the total line groups
    // thousands; a document with a line outside the rules is not printed.
    void amounts_data()
    {
        QTest::addColumn<QVariantList>("quantities");
        QTest::addColumn<QVariantList>("prices");   // in roubles, as text
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("refusal");       // part of the print refusal; empty: prints
        // 2 × 350 + 1 × 534,5 = 1234,50, shown with a space between thousands and a comma before
        // the kopecks.
        QTest::newRow("ordinary") << QVariantList{2, 1} << QVariantList{"350", "534,5"} << "Итого: 1 234,50 р." << "";
        // 0,125 lies exactly halfway, so it rounds to the even kopeck, giving 0,12 and not 0,13.
        QTest::newRow("kopecks half to even") << QVariantList{1} << QVariantList{"0,125"} << "Итого: 0,12 р." << "";
        QTest::newRow("no lines") << QVariantList{} << QVariantList{} << "Итого: 0,00 р." << "";
        // An empty quantity and an empty price add nothing and do not block printing.
        QTest::newRow("empty quantity and price") << QVariantList{QVariant()} << QVariantList{QVariant()} << "Итого: 0,00 р."
                                                  << "";
        QTest::newRow("just below a trillion") << QVariantList{1} << QVariantList{"999999999999,99"}
                                               << "Итого: 999 999 999 999,99 р." << "";
        QTest::newRow("a trillion") << QVariantList{1000} << QVariantList{"1000000000"} << "Итого: 1 000 000 000 000,00 р."
                                    << "строка 1. Сумма строки (количество × цена) должна быть от 0 до 999 999 999 999,99 р.; "
                                       "получается 1 000 000 000 000,00 р.";
        // A quantity of 1000000 breaks the quantity rule, and the lines' products make the total
        // unshowable, so it reads "вне диапазона".
        QTest::newRow("a million pieces") << QVariantList{1000000, 1000000} << QVariantList{"500000000", "500000000"}
                                          << "Итого: вне диапазона" << "в строке 1 количество 1000000";
        // 99999 × 10^14 is beyond what Money can hold, so the line sum itself reads as out of
        // range.
        QTest::newRow("past the range of money") << QVariantList{99999} << QVariantList{"100000000000000"}
                                                 << "Итого: вне диапазона" << "получается вне диапазона";
        // Each line is 6 × 10^11, within bounds, but their sum of 1.2 × 10^12 is not, so the
        // refusal names the document sum.
        QTest::newRow("lines within, total beyond") << QVariantList{1, 1} << QVariantList{"600000000000", "600000000000"}
                                                    << "Итого: 1 200 000 000 000,00 р." << "Сумма документа";
        QTest::newRow("negative quantity") << QVariantList{1, -1} << QVariantList{"300", "100"} << "Итого: 200,00 р."
                                           << "в строке 2 количество -1";
        // A negative price makes the line sum fall below 0, which is refused.
        QTest::newRow("negative price") << QVariantList{1} << QVariantList{"-100"} << "Итого: -100,00 р." << "Сумма строки";
    }
    void amounts()
    {
        QFETCH(QVariantList, quantities);
        QFETCH(QVariantList, prices);
        QFETCH(QString, total);
        QFETCH(QString, refusal);
        QVector<StoredLine> lines;
        for (int i = 0; i < quantities.size(); ++i)
            lines.append({quantities[i], prices[i].isNull() ? QVariant() : QVariant::fromValue(*Money::parse(prices[i].toString()))});
        // The total is computed and checked even for rows that printRefusal rejects.
        QCOMPARE(totalText(documentTotal(lines)), total);
        const auto why = printRefusal(lines);
        QCOMPARE(why.has_value(), !refusal.isEmpty());
        if (why) {
            // QVERIFY2 prints the actual refusal text when the check fails.
            QVERIFY2(why->startsWith(QStringLiteral("Документ не может быть напечатан: ")) && why->contains(refusal), qPrintable(*why));
        }
    }

    // A chosen service brings its price: the tariff for the register's maintenance and for a month
    // of it, else the price list's; nothing for a name the list does not know.
    void chosenServicePrice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");   // empty: none
        QTest::newRow("price list") << "Поверка весов" << "350";
        // Names are matched ignoring letter case and surrounding blanks.
        QTest::newRow("other case, blanks around") << "  поверка ВЕСОВ " << "350";
        // "ТО весов" is the register's maintenance name passed in, so it takes the tariff of 60
        // instead of the list's 100.
        QTest::newRow("register's maintenance at the tariff") << "ТО весов" << "60";
        // That name followed by "за" and a month-year also takes the tariff.
        QTest::newRow("a month of maintenance at the tariff") << "ТО Масса-К ВК-3 за Март-26" << "60";
        QTest::newRow("another register's maintenance from the list") << "ТО ККМ" << "150";
        // "за неделю" is not a month, so the name matches neither the tariff nor the list.
        QTest::newRow("not a month") << "ТО весов за неделю" << "";
        QTest::newRow("unknown") << "Покраска" << "";
        // A list entry with an empty QVariant brings no price.
        QTest::newRow("listed without a price") << "Выезд" << "";
        QTest::newRow("empty") << "" << "";
    }
    void chosenServicePrice()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        auto m = [](int roubles) { return QVariant::fromValue(Money::fromRoubles(roubles)); };
        const QVector<std::pair<QString, QVariant>> list = {
            {"ТО ККМ", m(150)}, {"ТО весов", m(100)}, {"Поверка весов", m(350)}, {"Выезд", QVariant()}, {"Поверка весов", m(1)}};
        const auto got = billing::chosenServicePrice(name, QStringLiteral("ТО весов"), m(60), list);
        // toShort drops zero kopecks, so the expected text is "350", not "350,00".
        QCOMPARE(got ? got->toShort() : QString(), price);
    }

    void pricePickList_data()
    {
        QTest::addColumn<QString>("tariff");
        QTest::addColumn<QVariantList>("prices");
        QTest::addColumn<QStringList>("list");
        // Judging by these rows, 10 000 ticks make one rouble: 1505000 shows as "150,5".
        auto m = [](qint64 ticks) { return QVariant::fromValue(Money::fromTicks(ticks)); };
        // The tariff comes first, then the prices in the given order, each in its shortest form.
        QTest::newRow("tariff first, shortest forms")
            << "100" << QVariantList{m(1500000), m(1505000), m(500000)} << QStringList{"100", "150", "150,5", "50"};
        // A repeated price appears only once.
        QTest::newRow("same price twice") << "100" << QVariantList{m(1500000), m(1500000)} << QStringList{"100", "150"};
        // A price equal to the tariff is not listed a second time.
        QTest::newRow("service priced like the tariff") << "150" << QVariantList{m(1500000), m(1300000)}
                                                        << QStringList{"150", "130"};
        // An empty tariff and an empty price are both left out.
        QTest::newRow("no client, a price left empty") << "" << QVariantList{QVariant(), m(1300000)} << QStringList{"130"};
    }
    void pricePickList()
    {
        QFETCH(QString, tariff);
        QFETCH(QVariantList, prices);
        QFETCH(QStringList, list);
        QCOMPARE(billing::pricePickList(tariff, QVector<QVariant>(prices.begin(), prices.end())), list);
    }

    void newContractLines_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVector<BillLine>>("lines");
        const Money start = Money::fromRoubles(150), train = Money::fromRoubles(300), tariff = Money::fromRoubles(60);
        // Each maintenance service expands to three lines of quantity 1 at the tariff: the
        // document date's month and the two that follow.
        const BillLine march{"ТО весов за Март-26", 1, tariff}, april{"ТО весов за Апрель-26", 1, tariff},
            may{"ТО весов за Май-26", 1, tariff};
        // Other services keep their own price and their order in the list.
        QTest::newRow("start-up and maintenance, in price list order")
            << QStringList{"Пуск (фискализация ККМ)", "ТО ККМ"}
            << QVector<BillLine>{{"Пуск (фискализация ККМ)", 1, start}, march, april, may};
        QTest::newRow("two maintenance services") << QStringList{"ТО ККМ", "ТО весов"}
                                                  << QVector<BillLine>{march, april, may, march, april, may};
        QTest::newRow("maintenance first") << QStringList{"ТО ККМ", "Обучение кассира-операциониста"}
                                           << QVector<BillLine>{march, april, may, {"Обучение кассира-операциониста", 1, train}};
        // "ТО" is found even inside a longer name.
        QTest::newRow("maintenance inside the name") << QStringList{"Годовое ТО ККМ"} << QVector<BillLine>{march, april, may};
        // A lowercase "то" is not matched, so the line keeps its name and a default Money price.
        QTest::newRow("letter case as written") << QStringList{"то ККМ"} << QVector<BillLine>{{"то ККМ", 1, Money()}};
        // No default services give no lines.
        QTest::newRow("no default service") << QStringList{} << QVector<BillLine>{};
    }
    void newContractLines()
    {
        QFETCH(QStringList, names);
        QFETCH(QVector<BillLine>, lines);
        const QHash<QString, Money> prices = {{"Пуск (фискализация ККМ)", Money::fromRoubles(150)},
                                              {"Обучение кассира-операциониста", Money::fromRoubles(300)}};
        QVector<DefaultService> services;
        // For names missing from the hash, such as the maintenance services, value() yields a
        // default-constructed Money.
        for (const QString &n : names) services.append({n, prices.value(n)});
        // The register word, the document date and the tariff of 60 set the maintenance lines'
        // names, months and price.
        QCOMPARE(billing::newContractLines(services, QStringLiteral("весов"), QDate(2026, 3, 5), Money::fromRoubles(60)), lines);
    }
};

QTEST_APPLESS_MAIN(TstBillingLogic)
#include "tst_billinglogic.moc"
