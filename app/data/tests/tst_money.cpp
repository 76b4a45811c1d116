/*
 * Checks the fixed-point money type, which keeps amounts as 64-bit ticks of one ten-thousandth of
 * a rouble, together with the date helpers. Parsing turns text into ticks, toShort prints every
 * significant place and toFixed2 rounds to two places half to even. mulDiv and the arithmetic
 * operators carry an out-of-range state that stays once reached, and both printing and coerceValue
 * report it. The date part covers dd.mm.yyyy formatting and parsing, month labels such as
 * Апрель-03, and the message for a date the calendar lacks.
 */
#include "dates.h"
#include "money.h"
#include "schema.h"

#include <QTest>

using namespace mirav;

class TstMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseAndFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ticks");
        QTest::addColumn<QString>("shortForm");
        QTest::addColumn<QString>("fixed2");
        // One rouble is 10000 ticks, so 150 becomes 1500000; toShort drops trailing zeros and
        // writes a comma.
        QTest::newRow("whole") << "150" << qint64(1500000) << "150" << "150,00";
        QTest::newRow("comma") << "150,5" << qint64(1505000) << "150,5" << "150,50";
        QTest::newRow("dot") << "150.50" << qint64(1505000) << "150,5" << "150,50";
        QTest::newRow("negative") << "-100" << qint64(-1000000) << "-100" << "-100,00";
        QTest::newRow("thousands") << "1500" << qint64(15000000) << "1500" << "1500,00";
        // toFixed2 rounds half to even: 0,125 falls to 0,12 and 0,135 rises to 0,14, and negative
        // amounts mirror this.
        QTest::newRow("half to even down") << "0,125" << qint64(1250) << "0,125" << "0,12";
        QTest::newRow("half to even up") << "0,135" << qint64(1350) << "0,135" << "0,14";
        QTest::newRow("four places") << "0,0001" << qint64(1) << "0,0001" << "0,00";
        // Outer and inner blanks are ignored, so a space between thousands is accepted.
        QTest::newRow("blanks") << " 1 500,25 " << qint64(15002500) << "1500,25" << "1500,25";
        QTest::newRow("negative half") << "-0,125" << qint64(-1250) << "-0,125" << "-0,12";
        QTest::newRow("negative half up") << "-0,135" << qint64(-1350) << "-0,135" << "-0,14";
        QTest::newRow("zero") << "0" << qint64(0) << "0" << "0,00";
        // INT64_MAX ticks is the largest amount; the negative end accepted as text is -INT64_MAX,
        // one tick short of INT64_MIN.
        QTest::newRow("largest") << "922337203685477,5807" << qint64(INT64_MAX) << "922337203685477,5807" << "922337203685477,58";
        QTest::newRow("largest negative") << "-922337203685477,5807" << qint64(-INT64_MAX) << "-922337203685477,5807"
                                          << "-922337203685477,58";
    }
    void parseAndFormat()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ticks);
        QFETCH(QString, shortForm);
        QFETCH(QString, fixed2);
        const auto m = Money::parse(text);
        QVERIFY(m.has_value());
        QCOMPARE(m->ticks(), ticks);
        QCOMPARE(m->toShort(), shortForm);
        QCOMPARE(m->toFixed2(), fixed2);
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        // Refused are: empty text, letters or a currency suffix, two separators, a fifth decimal
        // place, a double sign, a lone comma, and anything beyond plus or minus
        // 922337203685477,5807.
        for (const char *t : {"", "abc", "1,2,3", "1.23456", "--1", "12р", ",",
                              "922337203685477,5808", "922337203685477,9999", "-922337203685477,9999", "99999999999999999999"}) QTest::newRow(t) << QString::fromUtf8(t);
    }
    void rejects()
    {
        QFETCH(QString, text);
        QVERIFY(!Money::parse(text).has_value());
    }

    void products()
    {
        // 100 × 18 / 118 = 15,2542372… → 15,2542 (four places), 15,25 printed.
        const Money tax = Money::fromRoubles(100).mulDiv(18, 118);
        QCOMPARE(tax.ticks(), qint64(152542));
        QCOMPARE(tax.toFixed2(), QStringLiteral("15,25"));
        // Negative amounts round like positive ones: -10 × 18 / 118 = -1,5254 → -1,53.
        const Money refund = Money::fromRoubles(-10).mulDiv(18, 118);
        QCOMPARE(refund.ticks(), qint64(-15254));
        QCOMPARE(refund.toFixed2(), QStringLiteral("-1,53"));
        // Half to even at the fourth place: 0,00005 × 1 → 0,0000 ; 0,00015 → 0,0002.
        QCOMPARE(Money::fromTicks(1).mulDiv(1, 2).ticks(), qint64(0));
        QCOMPARE(Money::fromTicks(3).mulDiv(1, 2).ticks(), qint64(2));
        // The same below zero, where the quotient is cut towards zero before it is rounded:
        // -0,00015 → -0,0002 ; -0,00005 → -0,0000 ; -7 × 18 / 118 = -1,067797 → -1,0678.
        QCOMPARE(Money::fromTicks(-3).mulDiv(1, 2).ticks(), qint64(-2));
        QCOMPARE(Money::fromTicks(-1).mulDiv(1, 2).ticks(), qint64(0));
        QCOMPARE(Money::fromRoubles(-7).mulDiv(18, 118).ticks(), qint64(-10678));
        // Multiplying by a whole count needs no rounding: 150 × 3 prints as 450.
        QCOMPARE((Money::fromRoubles(150) * 3).toShort(), QStringLiteral("450"));
    }

    // Arithmetic at the edges of the range never wraps round: the result is out of range, stays
    // so, shows as such and is refused by a money field.
    void rangeEdges_data()
    {
        QTest::addColumn<Money>("result");
        QTest::addColumn<QString>("shortForm");
        // min is -INT64_MAX, so one tick below it is INT64_MIN, which still prints as a number,
        // while two ticks below is out of range.
        const Money max = Money::fromTicks(INT64_MAX), min = Money::fromTicks(-INT64_MAX);
        // 900000000000000 roubles is 9·10^18 ticks, inside the range once but beyond it when
        // doubled or tripled.
        const Money tariff = Money::fromRoubles(900000000000000);
        QTest::newRow("largest stays") << max << "922337203685477,5807";
        QTest::newRow("largest plus a tick") << max + Money::fromTicks(1) << "вне диапазона";
        QTest::newRow("smallest of all") << min - Money::fromTicks(1) << "-922337203685477,5808";
        QTest::newRow("below the smallest") << min - Money::fromTicks(2) << "вне диапазона";
        QTest::newRow("the smallest negated") << -(min - Money::fromTicks(1)) << "вне диапазона";
        QTest::newRow("tariff once") << tariff * 1 << "900000000000000";
        QTest::newRow("tariff three times") << tariff * 3 << "вне диапазона";
        QTest::newRow("sum of two tariffs") << tariff + tariff << "вне диапазона";
        // Once out of range a value stays out, even when later arithmetic would bring the number
        // back inside.
        QTest::newRow("out of range stays out") << (tariff * 3) - tariff * 2 << "вне диапазона";
        QTest::newRow("negated stays out") << -(tariff * 3) << "вне диапазона";
        // 922337203685478 roubles is more than INT64_MAX ticks, while the whole rouble below it
        // still fits.
        QTest::newRow("roubles beyond") << Money::fromRoubles(922337203685478) << "вне диапазона";
        QTest::newRow("roubles at the edge") << Money::fromRoubles(922337203685477) << "922337203685477";
        QTest::newRow("share of a product beyond") << max.mulDiv(3, 2) << "вне диапазона";
        // INT64_MAX / 2 is …903,5 ticks, rounded half to even to …904 and printed as
        // 461168601842738,7904; max × 3 / 2 lies beyond the range and is reported so instead of
        // wrapping.
        QTest::newRow("share within") << max.mulDiv(1, 2) << "461168601842738,7904";
    }
    void rangeEdges()
    {
        QFETCH(Money, result);
        QFETCH(QString, shortForm);
        QCOMPARE(result.toShort(), shortForm);
        // The out-of-range text is shown by toFixed2 as well as by toShort.
        const bool beyond = shortForm == u"вне диапазона";
        QCOMPARE(result.isOutOfRange(), beyond);
        if (beyond) QCOMPARE(result.toFixed2(), shortForm);
        FieldDef tariff;
        tariff.name = QStringLiteral("Тариф");
        tariff.type = FieldType::Money;
        // coerceValue converts a value for a Money field: it succeeds for every in-range row and
        // refuses the others with a message naming the field.
        const auto stored = coerceValue(tariff, QVariant::fromValue(result));
        QCOMPARE(stored.ok(), !beyond);
        if (beyond) QCOMPARE(stored.status().message(), QStringLiteral("Сумма для поля «Тариф» вне допустимого диапазона."));
    }

    void dates()
    {
        // Dates print as dd.mm.yyyy and an invalid date as an empty string; parsing needs two day
        // digits and a day that exists.
        QCOMPARE(formatDate(QDate(2006, 3, 15)), QStringLiteral("15.03.2006"));
        QCOMPARE(formatDate(QDate()), QString());
        QCOMPARE(parseDate(u"01.12.2006"), std::optional<QDate>(QDate(2006, 12, 1)));
        QVERIFY(!parseDate(u"31.02.2006"));
        QVERIFY(!parseDate(u"1.12.2006"));
        // Labels pair the month name with a two-digit year; monthLabelDate reads one back as the
        // first day of that month.
        QCOMPARE(monthLabel(2003, 4), QStringLiteral("Апрель-03"));
        QCOMPARE(monthLabel(2024, 12), QStringLiteral("Декабрь-24"));
        QCOMPARE(monthLabelDate(u"Январь-25"), std::optional<QDate>(QDate(2025, 1, 1)));
        QVERIFY(!monthLabelDate(u"Нечто-25"));
        // Only the form the grid writes: another spelling would be a month the grid never shows.
        for (const char16_t *other : {u"Январь-3", u"Январь-+3", u"Январь- 3", u"Январь-03 ", u"Январь-003", u"Январь-٠٣"})
            QVERIFY2(!monthLabelDate(other), qPrintable(QString::fromUtf16(other)));
    }

    // A text written as a date that names no day is told so; any other refusal is the format's.
    void missingDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Text of the dd.mm.yyyy shape whose day does not exist gets the calendar message: 2023
        // has no 29 February, while 2024 has one.
        QTest::newRow("31 February") << "31.02.2024" << "Даты 31.02.2024 нет в календаре.";
        QTest::newRow("29 February of 2023") << "29.02.2023" << "Даты 29.02.2023 нет в календаре.";
        QTest::newRow("month 13") << "01.13.2024" << "Даты 01.13.2024 нет в календаре.";
        QTest::newRow("day 00") << "00.03.2024" << "Даты 00.03.2024 нет в календаре.";
        // An empty message means the text is either a real date or not of the date's shape, which
        // is left to the format message.
        QTest::newRow("leap day") << "29.02.2024" << "";
        QTest::newRow("one-digit day") << "1.03.2024" << "";
        QTest::newRow("masked and half typed") << "12.03.20  " << "";
        QTest::newRow("words") << "вчера" << "";
    }
    void missingDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(missingDateText(text), message);
    }
};

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
