// The field service's rules without a window: the verification cut-off, the plan's months, the
// checks of a call, the notice's fading and its shape.

#include "calllogic.h"
#include "fiscaldrives.h"
#include "planlogic.h"
#include "verification.h"

#include <QPainter>
#include <QTest>

using namespace mirav;
using namespace mirav::field;

// QTest runs each slot once for every row added by the slot of the same name ending in _data, and
// QFETCH reads that row's columns by the names given to addColumn.
class TstFieldLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutoff_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("filter");
        // Thirteen months back from 15.03.2024 is 15.02.2023. The comparison is strict, so a scale
        // made on the cut-off day itself is not matched.
        QTest::newRow("March") << QDate(2024, 3, 15) << "[ДатаИзготовления] < #15.02.2023#";
        QTest::newRow("January") << QDate(2024, 1, 15) << "[ДатаИзготовления] < #15.12.2022#";
        QTest::newRow("January 10") << QDate(2024, 1, 10) << "[ДатаИзготовления] < #10.12.2022#";
        // The cut-off month lacks the 31st, so the day clamps to April's last: 31.05.2024 minus 13
        // months is 30.04.2023.
        QTest::newRow("31 May, April has 30") << QDate(2024, 5, 31) << "[ДатаИзготовления] < #30.04.2023#";
        QTest::newRow("29 March, February 2023 has 28") << QDate(2024, 3, 29) << "[ДатаИзготовления] < #28.02.2023#";
        // 29.02.2024 lands on 29.01.2023, a month that has the day, so nothing is clamped.
        QTest::newRow("leap day") << QDate(2024, 2, 29) << "[ДатаИзготовления] < #29.01.2023#";
        // The year goes back first: February 2024 has a 29th, February 2025 has not.
        QTest::newRow("31 March, year first") << QDate(2025, 3, 31) << "[ДатаИзготовления] < #29.02.2024#";
        // 31.12.2024 goes back to November 2023, which ends on the 30th.
        QTest::newRow("31 December") << QDate(2024, 12, 31) << "[ДатаИзготовления] < #30.11.2023#";
    }
    void cutoff()
    {
        QFETCH(QDate, today);
        QFETCH(QString, filter);
        // The whole filter must match character for character, with the date as dd.mm.yyyy between
        // # signs.
        QCOMPARE(verificationFilter(today), filter);
    }

    void planMonths_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("title");
        // Six labels run from three months before today's month to two after, each as Name-yy. The
        // title names today's month with its full year.
        QTest::newRow("January") << QDate(2024, 1, 31)
                                 << QStringList{"Октябрь-23", "Ноябрь-23", "Декабрь-23", "Январь-24", "Февраль-24", "Март-24"}
                                 << "Январь 2024 г.";
        QTest::newRow("February") << QDate(2024, 2, 29)
                                  << QStringList{"Ноябрь-23", "Декабрь-23", "Январь-24", "Февраль-24", "Март-24", "Апрель-24"}
                                  << "Февраль 2024 г.";
        // In November the span crosses the year end: August 2024 to January 2025.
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
        // The rows show that mechanics 0 to 6 are accepted, that a time needs a two-digit hour
        // with or without seconds, and that a date needs dd.mm.yyyy with a four-digit year.
        QTest::newRow("all good") << "3" << "09:30:15" << "05.03.2024" << -1;
        QTest::newRow("hh:mm, mechanic 0") << "0" << "09:30" << "29.02.2024" << -1;
        // Blanks around each field are trimmed before the checks, so this row passes.
        QTest::newRow("blanks around") << " 6 " << " 23:59 " << " 31.12.2024 " << -1;
        QTest::newRow("mechanic 7") << "7" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        QTest::newRow("mechanic negative") << "-1" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        QTest::newRow("mechanic text") << "три" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        QTest::newRow("mechanic empty") << "" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        // A comma fraction is refused, not rounded.
        QTest::newRow("mechanic fraction") << "2,5" << "09:30" << "05.03.2024" << int(CallField::Mechanic);
        QTest::newRow("hour 24") << "1" << "24:00" << "05.03.2024" << int(CallField::Time);
        QTest::newRow("minute 60") << "1" << "10:60:00" << "05.03.2024" << int(CallField::Time);
        // A one-digit hour fails even though 9:30 is a real time.
        QTest::newRow("one-digit hour") << "1" << "9:30" << "05.03.2024" << int(CallField::Time);
        QTest::newRow("time text") << "1" << "утром" << "05.03.2024" << int(CallField::Time);
        // The date is checked against the calendar, not only its pattern, so 30.02 fails.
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
        // The reason is the same in every row, so only the three varied fields decide the outcome.
        const CallInput in{mechanic, time, date, QStringLiteral("Сбилась дата")};
        const auto problem = checkCall(in);
        // An accepted row must also convert: callFrom gives a valid date and time, and the
        // mechanic is the trimmed text as an integer, so " 6 " becomes 6.
        if (field < 0) {
            QVERIFY2(!problem, qPrintable(problem ? problem->message : QString()));
            const Call c = callFrom(in);
            QVERIFY(c.date.isValid() && c.time.isValid());
            QCOMPARE(c.mechanic, mechanic.trimmed().toInt());
            return;
        }
        QVERIFY(problem);
        QCOMPARE(int(problem->field), field);
        // Each message must name its field. For the date only the stem is searched, so any word
        // that begins with it matches.
        const char *named = field == int(CallField::Mechanic) ? "механика" : field == int(CallField::Time) ? "Время" : "Дат";
        QVERIFY2(problem->message.contains(QString::fromUtf8(named)), qPrintable(problem->message));
    }

    void reasonsSorted()
    {
        // The list has nine reasons, already sorted case-insensitively. The call dialog's combo
        // box shows them in this order.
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
        // The count goes in as a plain decimal number between the two fixed parts.
        QCOMPARE(noticeText(12), QStringLiteral("В базе данных у 12 клиентов истекает поверка весов! Для дополнителной "
                                                "информации откройте отчёт."));
    }

    // The fade starts on the sixth second and ends a little over a second later.
    void fading()
    {
        // A fresh fade has counter 0 and opacity 230.
        NoticeFade f;
        // Ticks one to five only raise the counter to 5. The sixth sees it above 4, resets it and
        // starts the fade.
        for (int tick = 1; tick <= 5; ++tick) QVERIFY2(!f.secondTick(), qPrintable(QString::number(tick)));
        QVERIFY(f.secondTick());
        QCOMPARE(f.opacity(), 230);
        int fast = 0;
        while (!f.fastTick()) {
            ++fast;
            // The cap of 1000 keeps the loop finite if fastTick never reports closing.
            QVERIFY(fast < 1000);
        }
        QCOMPARE(fast, 113);   // 230 → 4 in steps of 2; the next tick closes
        // The second timer keeps counting meanwhile without starting the fade again.
        for (int tick = 1; tick <= 4; ++tick) QVERIFY(!f.secondTick());
    }

    void shapeFromPicture()
    {
        // Format_RGB32 is the format regionFromBitmap converts to. Eight columns make x = 7 the
        // excluded rightmost column.
        QImage image(8, 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Row 0: a run x = 1 … 3 and one pixel that differs from white by exactly the tolerance.
        for (int x = 1; x <= 3; ++x) image.setPixel(x, 0, qRgb(20, 40, 200));
        image.setPixel(5, 0, qRgb(255, 255, 155));   // 0xFFFFFF − 100: white enough
        image.setPixel(6, 0, qRgb(255, 255, 154));   // 101 away: belongs
        // Row 1: dark to the right edge; the rightmost column never belongs.
        for (int x = 4; x < 8; ++x) image.setPixel(x, 1, qRgb(0, 0, 0));
        // With tolerance 100 against white, a pixel belongs only when its 0xRRGGBB value differs
        // from 0xFFFFFF by more than 100.
        const QRegion r = regionFromBitmap(image, qRgb(255, 255, 255), 100);
        // Row 0 gives the runs 1…3 and 6. In row 1 the black run 4…7 stops at 6, because column 7
        // is forced out. Row 2 is white and adds nothing.
        const QRegion expected = QRegion(1, 0, 3, 1) + QRegion(6, 0, 1, 1) + QRegion(4, 1, 3, 1);
        QCOMPARE(r, expected);
        QVERIFY(!r.contains(QPoint(7, 1)));
        QVERIFY(!r.contains(QPoint(5, 0)));
    }

    // ---------------------------------------------------------------------------------------
    // Fiscal drives

    void driveExpiry_data()
    {
        QTest::addColumn<QDate>("registered");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("expiry");
        // Months are added keeping the day, clamped to the end of a shorter month: 31.01.2023 plus
        // 13 months falls in February 2024, so the 29th.
        QTest::newRow("same day, 15") << QDate(2024, 3, 15) << 15 << QDate(2025, 6, 15);
        QTest::newRow("31.01 + 13, leap February") << QDate(2023, 1, 31) << 13 << QDate(2024, 2, 29);
        QTest::newRow("31.01 + 13, plain February") << QDate(2024, 1, 31) << 13 << QDate(2025, 2, 28);
        QTest::newRow("leap day + 36") << QDate(2024, 2, 29) << 36 << QDate(2027, 2, 28);
        QTest::newRow("leap day + 48") << QDate(2024, 2, 29) << 48 << QDate(2028, 2, 29);
        QTest::newRow("31.08 + 15, November has 30") << QDate(2024, 8, 31) << 15 << QDate(2025, 11, 30);
        QTest::newRow("over the year end") << QDate(2025, 12, 31) << 1 << QDate(2026, 1, 31);
        QTest::newRow("30.11 + 15") << QDate(2023, 11, 30) << 15 << QDate(2025, 2, 28);
        // A zero term or an invalid registration date gives an invalid date rather than an
        // estimate.
        QTest::newRow("no term") << QDate(2024, 3, 15) << 0 << QDate();
        QTest::newRow("no registration") << QDate() << 15 << QDate();
    }
    void driveExpiry()
    {
        QFETCH(QDate, registered);
        QFETCH(int, months);
        QFETCH(QDate, expiry);
        QCOMPARE(field::driveExpiry(registered, months), expiry);
    }

    void driveStateAtTheEdges()
    {
        // With a 30-day window from 10.03.2026, yesterday is Expired, today through 09.04.2026
        // inclusive is Expiring, and 10.04.2026 is Good.
        const QDate today(2026, 3, 10);
        const int days = 30;
        QCOMPARE(driveState(today.addDays(-1), today, days), DriveState::Expired);
        QCOMPARE(driveState(today, today, days), DriveState::Expiring);   // its last day
        QCOMPARE(driveState(today.addDays(days), today, days), DriveState::Expiring);
        QCOMPARE(driveState(today.addDays(days + 1), today, days), DriveState::Good);
        // No drive at all (nullopt) is Missing. A drive whose date is invalid is Unknown, a
        // separate state.
        QCOMPARE(driveState(std::nullopt, today, days), DriveState::Missing);
        QCOMPARE(driveState(QDate(), today, days), DriveState::Unknown);
        // The panel line puts the end date, as dd.mm.yyyy, after a fixed prefix.
        QCOMPARE(panelLine(DriveState::Expiring, QDate(2026, 4, 9)), QStringLiteral("ФН до 09.04.2026"));
        QCOMPARE(panelLine(DriveState::Missing, std::nullopt), QStringLiteral("ФН не указан"));
        // A good drive gets an invalid QColor. The two warning states must get different colours.
        QVERIFY(!driveColour(DriveState::Good).isValid());
        QVERIFY(driveColour(DriveState::Expiring) != driveColour(DriveState::Expired));
        // Empty or unreadable: the default; a negative number is no warning at all.
        QCOMPARE(warningDays(QVariant()), 30);
        QCOMPARE(warningDays(QStringLiteral("x")), 30);
        QCOMPARE(warningDays(-5), 0);
        QCOMPARE(warningDays(45), 45);
    }

    // The start-up count asks the database only for registrations up to this bound: no drive
    // that ends by the limit may lie after it, month ends and leap days included.
    void registrationBoundMissesNoDrive()
    {
        // The terms include 13 and 15, which are sensitive to month ends, and long ones. Every
        // limit day over three years is tried, leap 2024 included.
        for (int months : {1, 2, 12, 13, 15, 36, 60}) {
            for (QDate limit(2023, 1, 1); limit <= QDate(2025, 12, 31); limit = limit.addDays(1)) {
                // Each of the 40 days after the bound is checked with driveExpiry. Any of them
                // ending on or before the limit fails the test, with the dates in the message.
                const QDate bound = lastRegistrationEndingBy(limit, months);
                for (QDate d = bound.addDays(1); d <= bound.addDays(40); d = d.addDays(1))
                    if (field::driveExpiry(d, months) <= limit)
                        QFAIL(qPrintable(QStringLiteral("%1 + %2 months ends by %3, bound %4")
                                             .arg(d.toString(Qt::ISODate))
                                             .arg(months)
                                             .arg(limit.toString(Qt::ISODate), bound.toString(Qt::ISODate))));
            }
        }
    }

    void badDriveInputIsRefusedNamingTheField_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("field");
        // The number is valid, so the rows after the number cases fail only on the field they
        // vary.
        const QString ok = QStringLiteral("9961440300661130");
        // A number needs exactly 16 digits. A letter O in place of a zero is refused.
        QTest::newRow("15 digits") << "996144030066113" << "15" << "01.03.2026" << "Номер ФН";
        QTest::newRow("17 digits") << "99614403006611301" << "15" << "01.03.2026" << "Номер ФН";
        QTest::newRow("a letter") << "996144030066113O" << "15" << "01.03.2026" << "Номер ФН";
        QTest::newRow("empty number") << "" << "15" << "01.03.2026" << "Номер ФН";
        // A term must be a whole number of months from 1 to 60.
        QTest::newRow("term 0") << ok << "0" << "01.03.2026" << "Срок, мес.";
        QTest::newRow("term 61") << ok << "61" << "01.03.2026" << "Срок, мес.";
        QTest::newRow("term not whole") << ok << "13.5" << "01.03.2026" << "Срок, мес.";
        QTest::newRow("31 February") << ok << "15" << "31.02.2026" << "Дата регистрации";
        QTest::newRow("29.02 of a plain year") << ok << "15" << "29.02.2025" << "Дата регистрации";
        QTest::newRow("empty date") << ok << "15" << "" << "Дата регистрации";
        // The last two arguments of checkDrive are lower bounds. 31.12.2023 falls before the
        // first, and 09.02.2025 before the second; the row names call them the device's making and
        // the replaced drive.
        QTest::newRow("before the device was made") << ok << "15" << "31.12.2023" << "Дата регистрации";
        QTest::newRow("before the drive it replaces") << ok << "15" << "09.02.2025" << "Дата регистрации";
    }
    void badDriveInputIsRefusedNamingTheField()
    {
        QFETCH(QString, number);
        QFETCH(QString, term);
        QFETCH(QString, registered);
        QFETCH(QString, field);
        // The note is left empty. The failure must be an error status whose message starts by
        // quoting the field's label.
        const auto d = checkDrive({number, term, registered, {}}, QDate(2024, 1, 1), QDate(2025, 2, 10));
        QVERIFY(!d);
        QVERIFY2(d.status().message().startsWith(QStringLiteral("Поле «%1»").arg(field)), qPrintable(d.status().message()));
    }

    void goodDriveInputIsRead()
    {
        // Blanks between groups of digits are dropped; 60 and 1 are the ends of the range.
        auto d = checkDrive({QStringLiteral("9961 4403 0066 1130"), QStringLiteral("60"), QStringLiteral("10.02.2025"),
                             QStringLiteral(" после ремонта ")},
                            QDate(2024, 1, 1), QDate(2025, 2, 10));
        // 10.02.2025 equals the second bound and is accepted, so that bound is inclusive. Blanks
        // inside the number are removed, and the note is trimmed.
        QVERIFY(d);
        QCOMPARE(d->number, QStringLiteral("9961440300661130"));
        QCOMPARE(d->months, 60);
        QCOMPARE(d->registered, QDate(2025, 2, 10));
        QCOMPARE(d->note, QStringLiteral("после ремонта"));
        // With only the first bound given, a date equal to it and the smallest term pass, so that
        // bound is inclusive too.
        QVERIFY(checkDrive({QStringLiteral("9961440300661130"), QStringLiteral("1"), QStringLiteral("01.01.2024"), {}}, QDate(2024, 1, 1)));
    }
};

QTEST_GUILESS_MAIN(TstFieldLogic)
#include "tst_fieldlogic.moc"
