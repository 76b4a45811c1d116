#include "dates.h"
#include "money.h"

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
        QTest::newRow("whole") << "150" << qint64(1500000) << "150" << "150,00";
        QTest::newRow("comma") << "150,5" << qint64(1505000) << "150,5" << "150,50";
        QTest::newRow("dot") << "150.50" << qint64(1505000) << "150,5" << "150,50";
        QTest::newRow("negative") << "-100" << qint64(-1000000) << "-100" << "-100,00";
        QTest::newRow("thousands") << "1500" << qint64(15000000) << "1500" << "1500,00";
        QTest::newRow("half to even down") << "0,125" << qint64(1250) << "0,125" << "0,12";
        QTest::newRow("half to even up") << "0,135" << qint64(1350) << "0,135" << "0,14";
        QTest::newRow("four places") << "0,0001" << qint64(1) << "0,0001" << "0,00";
        QTest::newRow("blanks") << " 1 500,25 " << qint64(15002500) << "1500,25" << "1500,25";
        QTest::newRow("negative half") << "-0,125" << qint64(-1250) << "-0,125" << "-0,12";
        QTest::newRow("negative half up") << "-0,135" << qint64(-1350) << "-0,135" << "-0,14";
        QTest::newRow("zero") << "0" << qint64(0) << "0" << "0,00";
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
        QCOMPARE((Money::fromRoubles(150) * 3).toShort(), QStringLiteral("450"));
    }

    void dates()
    {
        QCOMPARE(formatDate(QDate(2006, 3, 15)), QStringLiteral("15.03.2006"));
        QCOMPARE(formatDate(QDate()), QString());
        QCOMPARE(parseDate(u"01.12.2006"), std::optional<QDate>(QDate(2006, 12, 1)));
        QVERIFY(!parseDate(u"31.02.2006"));
        QVERIFY(!parseDate(u"1.12.2006"));
        QCOMPARE(monthLabel(2003, 4), QStringLiteral("Апрель-03"));
        QCOMPARE(monthLabel(2024, 12), QStringLiteral("Декабрь-24"));
        QCOMPARE(monthLabelDate(u"Январь-25"), std::optional<QDate>(QDate(2025, 1, 1)));
        QVERIFY(!monthLabelDate(u"Нечто-25"));
    }
};

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
