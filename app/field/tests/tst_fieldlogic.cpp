// The field service's rules without a window: the verification cut-off, the plan's months, the
// checks of a call, the notice's fading and its shape.

#include "calllogic.h"
#include "planlogic.h"
#include "verification.h"

#include <QPainter>
#include <QTest>

using namespace mirav;
using namespace mirav::field;

class TstFieldLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutoff_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("filter");
        QTest::newRow("March") << QDate(2024, 3, 15) << "[ДатаИзготовления] < #15.02.2023#";
        QTest::newRow("January") << QDate(2024, 1, 15) << "[ДатаИзготовления] < #15.12.2022#";
        QTest::newRow("January 10") << QDate(2024, 1, 10) << "[ДатаИзготовления] < #10.12.2022#";
        QTest::newRow("31 May, April has 30") << QDate(2024, 5, 31) << "[ДатаИзготовления] < #30.04.2023#";
        QTest::newRow("29 March, February 2023 has 28") << QDate(2024, 3, 29) << "[ДатаИзготовления] < #28.02.2023#";
        QTest::newRow("leap day") << QDate(2024, 2, 29) << "[ДатаИзготовления] < #29.01.2023#";
        // The year goes back first: February 2024 has a 29th, February 2025 has not.
        QTest::newRow("31 March, year first") << QDate(2025, 3, 31) << "[ДатаИзготовления] < #29.02.2024#";
        QTest::newRow("31 December") << QDate(2024, 12, 31) << "[ДатаИзготовления] < #30.11.2023#";
    }
    void cutoff()
    {
        QFETCH(QDate, today);
        QFETCH(QString, filter);
        QCOMPARE(verificationFilter(today), filter);
    }

    void planMonths_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("title");
        QTest::newRow("January") << QDate(2024, 1, 31)
                                 << QStringList{"Октябрь-23", "Ноябрь-23", "Декабрь-23", "Январь-24", "Февраль-24", "Март-24"}
                                 << "Январь 2024 г.";
        QTest::newRow("February") << QDate(2024, 2, 29)
                                  << QStringList{"Ноябрь-23", "Декабрь-23", "Январь-24", "Февраль-24", "Март-24", "Апрель-24"}
                                  << "Февраль 2024 г.";
        QTest::newRow("November") << QDate(2024, 11, 30)
                                  << QStringList{"Август-24", "Сентябрь-24", "Октябрь-24", "Ноябрь-24", "Декабрь-24", "Январь-25"}
                                  << "Ноябрь 2024 г.";
    }
    void planMonths()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, labels);
        QFETCH(QString, title);
        QCOMPARE(planMonthLabels(today), labels);
        QCOMPARE(planMonthTitle(today), title);
    }

    void callChecks_data()
    {
        QTest::addColumn<QString>("mechanic");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("field");   // -1: accepted
        QTest::newRow("all good") << "3" << "09:30:15" << "05.03.2024" << -1;
        QTest::newRow("hh:mm, mechanic 0") << "0" << "09:30" << "29.02.2024" << -1;
        QTest::newRow("blanks around") << " 6 " << " 23:59 " << " 31.12.2024 " << -1;
        QTest::newRow("mechanic 7") << "7" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        QTest::newRow("mechanic negative") << "-1" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        QTest::newRow("mechanic text") << "три" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        QTest::newRow("mechanic empty") << "" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        QTest::newRow("mechanic fraction") << "2,5" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        QTest::newRow("hour 24") << "1" << "24:00" << "05.03.2024" << int(CallField::Time);
        QTest::newRow("minute 60") << "1" << "10:60:00" << "05.03.2024" << int(CallField::Time);
        QTest::newRow("one-digit hour") << "1" << "9:30" << "05.03.2024" << int(CallField::Time);
        QTest::newRow("time text") << "1" << "утром" << "05.03.2024" << int(CallField::Time);
        QTest::newRow("day 30 of February") << "1" << "09:30" << "30.02.2024" << int(CallField::Date);
        QTest::newRow("ISO date") << "1" << "09:30" << "2024-03-05" << int(CallField::Date);
        QTest::newRow("short year") << "1" << "09:30" << "05.03.24" << int(CallField::Date);
        QTest::newRow("date empty") << "1" << "09:30" << "" << int(CallField::Date);
    }
    void callChecks()
    {
        QFETCH(QString, mechanic);
        QFETCH(QString, time);
        QFETCH(QString, date);
        QFETCH(int, field);
        const CallInput in{mechanic, time, date, QStringLiteral("Сбилась дата")};
        const auto problem = checkCall(in);
        if (field < 0) {
            QVERIFY2(!problem, qPrintable(problem ? problem->message : QString()));
            const Call c = callFrom(in);
            QVERIFY(c.date.isValid() && c.time.isValid());
            QCOMPARE(c.mechanic, mechanic.trimmed().toInt());
            return;
        }
        QVERIFY(problem);
        QCOMPARE(int(problem->field), field);
        const char *named = field == int(CallField::Mechanic) ? "механика" : field == int(CallField::Time) ? "Время" : "Дат";
        QVERIFY2(problem->message.contains(QString::fromUtf8(named)), qPrintable(problem->message));
    }

    void reasonsSorted()
    {
        const QStringList r = callReasons();
        QCOMPARE(r.size(), 9);
        QCOMPARE(r.first(), QStringLiteral("Замена предохранителя"));
        QCOMPARE(r.last(), QStringLiteral("Чистка клавиатуры"));
        QStringList sorted = r;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(r, sorted);
    }

    void noticeMessage()
    {
        QCOMPARE(noticeText(12), QStringLiteral("В базе данных у 12 клиентов истекает поверка весов! Для дополнителной "
                                                "информации откройте отчёт."));
    }

    // The fade starts on the sixth second and ends a little over a second later.
    void fading()
    {
        NoticeFade f;
        for (int tick = 1; tick <= 5; ++tick) QVERIFY2(!f.secondTick(), qPrintable(QString::number(tick)));
        QVERIFY(f.secondTick());
        QCOMPARE(f.opacity(), 230);
        int fast = 0;
        while (!f.fastTick()) {
            ++fast;
            QVERIFY(fast < 1000);
        }
        QCOMPARE(fast, 113);   // 230 → 4 in steps of 2; the next tick closes
        // The second timer keeps counting meanwhile without starting the fade again.
        for (int tick = 1; tick <= 4; ++tick) QVERIFY(!f.secondTick());
    }

    void shapeFromPicture()
    {
        QImage image(8, 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Row 0: a run x = 1 … 3 and one pixel that differs from white by exactly the tolerance.
        for (int x = 1; x <= 3; ++x) image.setPixel(x, 0, qRgb(20, 40, 200));
        image.setPixel(5, 0, qRgb(255, 255, 155));   // 0xFFFFFF − 100: white enough
        image.setPixel(6, 0, qRgb(255, 255, 154));   // 101 away: belongs
        // Row 1: dark to the right edge; the rightmost column never belongs.
        for (int x = 4; x < 8; ++x) image.setPixel(x, 1, qRgb(0, 0, 0));
        const QRegion r = regionFromBitmap(image, qRgb(255, 255, 255), 100);
        const QRegion expected = QRegion(1, 0, 3, 1) + QRegion(6, 0, 1, 1) + QRegion(4, 1, 3, 1);
        QCOMPARE(r, expected);
        QVERIFY(!r.contains(QPoint(7, 1)));
        QVERIFY(!r.contains(QPoint(5, 0)));
    }
};

QTEST_GUILESS_MAIN(TstFieldLogic)
#include "tst_fieldlogic.moc"
