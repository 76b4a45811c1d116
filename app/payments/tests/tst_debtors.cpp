// The list of debtors without its window: the month rows given first, the debt of every client
// by register and over all of them, the months as a letter names them, and the reminder letters
// set from the firm's text and written all or nothing.

#include "debtors.h"
#include "debtorsfixture.h"
#include "delivered.h"
#include "reminders.h"

#include <QTest>

using namespace mirav;
using namespace mirav::payments;
using namespace mirav::test;

namespace {

// Client number → debt in roubles, of the lines of one register or of all of them.
QMap<int, qint64> debts(const DebtorList &list, std::optional<BaseType> base)
{
    // The map is keyed by client number. Debt ticks are divided by Money::Scale in integer
    // arithmetic, so kopecks are dropped: 800,00 becomes 800.
    QMap<int, qint64> out;
    for (const DebtorLine &l : list.lines(base)) out.insert(list.debtors()[l.debtor].number().toInt(), l.share.debt.ticks() / Money::Scale);
    return out;
}

// Returns a pointer into `lines`, or nullptr when the client has no line there. The vector must
// outlive the pointer.
const DebtorLine *lineOf(const DebtorList &list, const QVector<DebtorLine> &lines, int client)
{
    for (const DebtorLine &l : lines)
        if (list.debtors()[l.debtor].number().toInt() == client) return &l;
    return nullptr;
}

// The label must parse, because the optional is dereferenced without a check.
QDate month(const char *label) { return *monthLabelDate(QString::fromUtf8(label)); }

// A trigger of the database's own that refuses the second letter, or every journal line.
void refuse(Database &db, const QString &table, int after)
{
    // With after greater than zero, an insert is refused once the table already holds `after`
    // rows. With after = 1 the first insert passes (count 0) and the second fails (count 1); with
    // after = 0 every insert fails.
    const QString when = after > 0 ? QStringLiteral("(SELECT count(*) FROM \"%1\") >= %2").arg(table).arg(after) : QStringLiteral("1 = 1");
    // PostgreSQL takes a trigger function plus a trigger. The other branch uses one trigger with a
    // WHEN clause and RAISE(ABORT).
    const QStringList statements =
        db.engine() == Engine::PostgreSQL
            ? QStringList{QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF %1 THEN "
                                         "RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$").arg(when),
                          QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"%1\" FOR EACH ROW EXECUTE FUNCTION refuse()").arg(table)}
            : QStringList{QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"%1\" WHEN %2 BEGIN SELECT RAISE(ABORT, 'отказ'); END")
                              .arg(table, when)};
    // A failed setup statement stops the run through qFatal, so no case can pass without its
    // trigger in place.
    for (const QString &s : statements)
        if (Status st = db.exec(s); !st) qFatal("%s", qPrintable(st.toString()));
}

} // namespace

class TstDebtors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingMonthRowsComeFirst()
    {
        Debtors f;
        const int rowsBefore = f.count(QStringLiteral("SELECT count(*) FROM \"Оплата\""));
        DebtorList list(f.t.db());
        QVERIFY(list.read().ok());
        // Every working device gets Июль-25 … Март-26 where it has no row: 205 and 211 nine each,
        // the others what they lack; archived devices none.
        const int archived = f.count(QStringLiteral("SELECT min(\"№\") FROM \"Аппараты\" WHERE \"Архив\" = 1"));
        // The archived device keeps its two existing rows, and read adds none to it.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"Оплата\" WHERE \"Код\" = ?"), {archived}), 2);
        const int working = f.count(QStringLiteral("SELECT count(*) FROM \"Аппараты\" WHERE \"Архив\" = 0"));
        // After read, every working device has a row for all nine months from Июль-25 to Март-26,
        // whether read made the row or it was there already.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"Оплата\" o JOIN \"Аппараты\" d ON d.\"№\" = o.\"Код\" "
                                        "WHERE d.\"Архив\" = 0 AND o.\"ДатаМ\" >= ? AND o.\"ДатаМ\" <= ?"),
                         {f.dateValue(QDate(2025, 7, 1)), f.dateValue(QDate(2026, 3, 1))}),
                 working * 9);
        // rowsMade matches exactly the number of rows the table grew by.
        QCOMPARE(list.rowsMade(), f.count(QStringLiteral("SELECT count(*) FROM \"Оплата\"")) - rowsBefore);
        const int device205 = f.count(QStringLiteral("SELECT \"№\" FROM \"Аппараты\" WHERE \"№Заказчика\" = 205"));
        // The rows read makes are unpaid (Оплата NULL) and dated on the first day of their month.
        QCOMPARE(f.t.joined(QStringLiteral("SELECT \"Месяц\" || ' ' || \"ДатаМ\" FROM \"Оплата\" WHERE \"Код\" = ? AND \"Оплата\" IS NULL "
                                           "ORDER BY \"ДатаМ\" LIMIT 2"),
                            {device205}),
                 QStringLiteral("Июль-25 2025-07-01,Август-25 2025-08-01"));
        // Made once.
        QVERIFY(list.read().ok());
        // A second read finds every row present and makes none.
        QCOMPARE(list.rowsMade(), 0);
    }

    void debtsOfEveryRegister()
    {
        Debtors f;
        DebtorList list(f.t.db());
        QVERIFY(list.read().ok());
        // Client 207 owes 100 under KKM and 200 under Vesy, and 300 over all registers, so the
        // total adds up the per-register debts.
        QCOMPARE(debts(list, BaseType::KKM),
                 (QMap<int, qint64>{{201, 300}, {202, 800}, {204, 150}, {205, 600}, {206, 150}, {207, 100}, {211, 1350}}));
        QCOMPARE(debts(list, BaseType::Vesy), (QMap<int, qint64>{{207, 200}}));
        QCOMPARE(debts(list, BaseType::Schetchiki), (QMap<int, qint64>{{210, 390}}));
        QCOMPARE(debts(list, std::nullopt), (QMap<int, qint64>{{201, 300}, {202, 800}, {204, 150}, {205, 600}, {206, 150}, {207, 300},
                                                               {210, 390}, {211, 1350}}));

        const QVector<DebtorLine> kkm = list.lines(BaseType::KKM);
        const DebtorLine *two = lineOf(list, kkm, 202);
        // deviceMonths is 4 over 3 months and 2 devices, so it counts owed device-month pairs, and
        // not every device owes every month.
        QCOMPARE(two->share.devices, (QStringList{"Меркурий-115Ф", "Астра-100Ф"}));
        QCOMPARE(two->share.months, (QVector<QDate>{month("Декабрь-25"), month("Январь-26"), month("Февраль-26")}));
        QCOMPARE(two->share.deviceMonths, 4);
        // Март-25 stands alone because of the gap after it; Июль-25 to Февраль-26 runs without a
        // break.
        QCOMPARE(debtMonthsText(lineOf(list, kkm, 211)->share.months), QStringLiteral("Март-25, Июль-25 – Февраль-26"));

        // Over all registers the client is shown where the main window is, when it is there.
        const QVector<DebtorLine> all = list.lines(std::nullopt, BaseType::Vesy);
        QCOMPARE(lineOf(list, all, 207)->base, BaseType::Vesy);
        QCOMPARE(lineOf(list, all, 207)->share.devices, (QStringList{"Меркурий-115Ф", "ВР-4900"}));
        QCOMPARE(lineOf(list, all, 210)->base, BaseType::Schetchiki);
        QCOMPARE(lineOf(list, all, 201)->base, BaseType::KKM);
    }

    void nobodyOwesWithoutMonthlyPayments()
    {
        Debtors f;
        // With monthly payments off at the firm, read reports monthly false, lists nobody and
        // makes no month rows.
        f.t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"ЕжемесячнаяОплата\" = 0"));
        const int rows = f.count(QStringLiteral("SELECT count(*) FROM \"Оплата\""));
        DebtorList list(f.t.db());
        QVERIFY(list.read().ok());
        QVERIFY(!list.monthly());
        QVERIFY(list.lines(std::nullopt).isEmpty());
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"Оплата\"")), rows);
    }

    // Months are ordered, repeats are merged, and consecutive months become one run joined by an
    // en dash. December to January counts as consecutive.
    void monthsAndCounts_data()
    {
        QTest::addColumn<QStringList>("months");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QStringList{"Январь-26"} << "Январь-26";
        QTest::newRow("a run") << QStringList{"Сентябрь-26", "Октябрь-26", "Ноябрь-26"} << "Сентябрь-26 – Ноябрь-26";
        QTest::newRow("across the year") << QStringList{"Январь-26", "Декабрь-25"} << "Декабрь-25 – Январь-26";
        QTest::newRow("a gap") << QStringList{"Сентябрь-26", "Ноябрь-26", "Декабрь-26"} << "Сентябрь-26, Ноябрь-26 – Декабрь-26";
        QTest::newRow("twice the same") << QStringList{"Май-26", "Май-26"} << "Май-26";
        QTest::newRow("none") << QStringList{} << "";
    }
    void monthsAndCounts()
    {
        QFETCH(QStringList, months);
        QFETCH(QString, text);
        QVector<QDate> dates;
        for (const QString &m : months) dates << *monthLabelDate(m);
        QCOMPARE(debtMonthsText(dates), text);
        // 1 and 21 take one plural form, 3 a second, and 12 and 111 the third.
        QCOMPARE(lettersCountText(1), QStringLiteral("1 письмо"));
        QCOMPARE(lettersCountText(3), QStringLiteral("3 письма"));
        QCOMPARE(lettersCountText(12), QStringLiteral("12 писем"));
        QCOMPARE(lettersCountText(21), QStringLiteral("21 письмо"));
        QCOMPARE(lettersCountText(111), QStringLiteral("111 писем"));
    }

    // composeReminders fills each {[field]} from the debtor, its debt share and the firm source,
    // and fills {DATE} from the day it is given.
    void remindersSetEveryField()
    {
        Debtors f;
        DebtorList list(f.t.db());
        QVERIFY(list.read().ok());
        const QVector<DebtorLine> kkm = list.lines(BaseType::KKM);
        QVector<ReminderFor> chosen;
        for (int client : {202, 211}) {
            const DebtorLine *l = lineOf(list, kkm, client);
            chosen << ReminderFor{&list.debtors()[l->debtor], l->share};
        }
        // The firm row carries Договор№ 999, yet the letters show 12 and 21, so the debtor's own
        // field wins over the firm's field of the same name.
        report::MemorySource firm(QStringLiteral("Rekvesit"), QStringList{QStringLiteral("Название"), QStringLiteral("Договор№")});
        firm.addRow({QStringLiteral("ООО «Техсервис»"), 999});
        const QString text = QStringLiteral("Уважаемые {[Имя]}!\n"
                                            "По договору № {[Договор№]} от {[ДоговорДата]} долг {[Долг]} р. ({[ДолгПрописью]}) за {[МесяцыДолга]}.\n"
                                            "{[Название]}, {DATE}");
        const auto letters = composeReminders(text, chosen, firm, kDebtToday);
        QVERIFY2(letters.ok(), qPrintable(letters.status().toString()));
        QCOMPARE(letters->size(), 2);
        QCOMPARE(letters->at(0).client, QVariant(202));
        QCOMPARE(letters->at(0).recipient, QStringLiteral("ООО «Два аппарата»"));
        // Долг is written as 800,00, ДолгПрописью as words with kopecks, МесяцыДолга in
        // debtMonthsText form, and {DATE} as 20.03.2026 from kDebtToday.
        QCOMPARE(letters->at(0).text, QStringLiteral("Уважаемые ООО «Два аппарата»!\n"
                                                     "По договору № 12 от 13.02.2024 долг 800,00 р. (Восемьсот рублей 00 копеек) за "
                                                     "Декабрь-25 – Февраль-26.\n"
                                                     "ООО «Техсервис», 20.03.2026"));
        QCOMPARE(letters->at(1).text.section(u'\n', 1, 1),
                 QStringLiteral("По договору № 21 от 22.02.2024 долг 1350,00 р. (Одна тысяча триста пятьдесят рублей 00 копеек) за "
                                "Март-25, Июль-25 – Февраль-26."));
        // Our own wording reads only fields there are.
        QVERIFY(composeReminders(defaultReminderText(), chosen, firm, kDebtToday).ok());
    }

    // Line numbers in the messages count from 1 within the text. Every message must also end with
    // the sentence saying no letters were made.
    void badTextsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such field") << "Долг:\n{[Долгг]} р." << "Ошибка в тексте напоминания, строка 2: нет поля «Долгг»";
        QTest::newRow("no closing brace") << "Долг {[Долг] р." << "Ошибка в тексте напоминания, строка 1: нет закрывающей «}»";
        QTest::newRow("not an expression") << "{[Долг] +}" << "Ошибка в тексте напоминания, строка 1: {[Долг] +}";
        // Text made only of spaces and newlines counts as empty.
        QTest::newRow("empty") << " \n " << "Текст напоминания пуст.";
    }
    void badTextsAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Debtors f;
        DebtorList list(f.t.db());
        QVERIFY(list.read().ok());
        const DebtorLine l = list.lines(BaseType::KKM).first();
        report::MemorySource firm(QStringLiteral("Rekvesit"), QStringList{QStringLiteral("Название")});
        firm.addRow({QStringLiteral("Фирма")});
        const auto letters = composeReminders(text, {ReminderFor{&list.debtors()[l.debtor], l.share}}, firm, kDebtToday);
        QVERIFY(!letters.ok());
        QVERIFY2(letters.status().message().startsWith(message), qPrintable(letters.status().message()));
        QVERIFY(letters.status().message().endsWith(QStringLiteral("Письма не созданы.")));
    }

    void lettersAreWrittenTogether()
    {
        Debtors f;
        const int before = f.count(QStringLiteral("SELECT count(*) FROM \"Исходящие\""));
        QVector<ReminderLetter> letters{{201, QStringLiteral("ООО «Один»"), QStringLiteral("Первое"), {}},
                                        {202, QStringLiteral("ООО «Два аппарата»"), QStringLiteral("Второе\nв две строки"), {}},
                                        {205, QStringLiteral("ООО «Без строк»"), QStringLiteral("Третье"), {}}};
        // writeReminders gives the letters consecutive numbers and stores each number back in the
        // passed vector.
        QVERIFY(writeReminders(f.t.db(), letters, kDebtToday, QStringLiteral("Петрова Е. В.")).ok());
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"Исходящие\"")), before + 3);
        QCOMPARE(letters[1].number.toInt(), letters[0].number.toInt() + 1);
        QCOMPARE(letters[2].number.toInt(), letters[1].number.toInt() + 1);
        // The newline inside the text is stored as it is, and ГлавБух is stored as 0.
        QCOMPARE(f.t.joined(QStringLiteral("SELECT \"Кому\" || ':' || \"Текст\" || ':' || \"ГлавБух\" FROM \"Исходящие\" WHERE \"№\" = ?"),
                            {letters[1].number}),
                 QStringLiteral("ООО «Два аппарата»:Второе\nв две строки:0"));
        // The letter's date is the day passed in, not the current date.
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT \"Дата\" FROM \"Исходящие\" WHERE \"№\" = ?"), {letters[0].number}).toString().left(10),
                 QStringLiteral("2026-03-20"));
        // One journal line covers the whole batch, with the plural from lettersCountText and the
        // user's name.
        QCOMPARE(f.journal(), QStringList{QStringLiteral("Создание напоминаний: 3 письма / Петрова Е. В.")});
    }

    void aRefusedWriteWritesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("after");
        // With after = 1 the first letter is inserted and the second is refused. With after = 0
        // the journal insert fails after every letter is already in.
        QTest::newRow("the second letter") << "Исходящие" << 1;
        QTest::newRow("the journal line") << "Журнал" << 0;
    }
    void aRefusedWriteWritesNothing()
    {
        QFETCH(QString, table);
        QFETCH(int, after);
        Debtors f;
        refuse(f.t.db(), table, after);
        QVector<ReminderLetter> letters{{201, QStringLiteral("ООО «Один»"), QStringLiteral("Первое"), {}},
                                        {202, QStringLiteral("ООО «Два аппарата»"), QStringLiteral("Второе"), {}}};
        const Status st = writeReminders(f.t.db(), letters, kDebtToday, QString());
        QVERIFY(!st.ok());
        QVERIFY2(st.detail().contains(QStringLiteral("отказ")), qPrintable(st.toString()));
        // The table is empty and the numbers stay null, so even rows inserted before the refusal
        // are undone and no number is handed out.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"Исходящие\"")), 0);
        QCOMPARE(f.journal(), QStringList());
        QVERIFY(letters[0].number.isNull() && letters[1].number.isNull());
    }
};

MIRAV_TEST_MAIN(TstDebtors)
#include "tst_debtors.moc"
