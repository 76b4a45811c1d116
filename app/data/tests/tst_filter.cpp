/*
 * Runs each filter text the program writes through Dataset::setFilter and checks which rows it
 * leaves. It then parses the same text with Filter::parse and matches it row by row against an
 * unfiltered dataset, so the SQL path and the in-memory path must agree. One shared TestDb, built
 * once in initTestCase, holds five payment rows whose row ids 1 to 5 follow insertion order, and
 * each test row opens its own Dataset on it. Other tests cover text ordering by code point, a
 * filter too long for one statement, how engine errors are reported, and filters on other sources.
 */
#include "dataset.h"
#include "filter.h"
#include "money.h"
#include "testdb.h"

#include <QTest>

using namespace mirav;

// Every filter form the program writes, on a small `Оплата` fixture, checked against the rows
// it must select, and the SQL pushed down checked against the same filter evaluated in memory.
class TstFilter : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDb> t;

private Q_SLOTS:
    // Built once and shared by every test of the class, so no test here may change the Оплата
    // rows; selects checks after each case that the count is still five.
    void initTestCase()
    {
        t = std::make_unique<test::TestDb>();
        const QString ins = QStringLiteral(
            "INSERT INTO \"Оплата\" (\"Код\", \"Месяц\", \"ДатаМ\", \"Оплата\", \"№\", \"Дата\", \"Документ\", \"Механик\") "
            "VALUES (?,?,?,?,?,?,?,?)");
        // An invalid QVariant stands for NULL here. Rows 2 and 5 have no payment while row 3 pays
        // zero, which is what the null and zero-is-not-null rows tell apart.
        const QVariant nul;
        // Row 1 pays 150 roubles and row 4 pays 100,5, so "[Оплата] > 100" leaves 1,4 and "<= 150"
        // leaves 1,3,4, the unpaid rows never matching an order comparison.
        t->exec(ins, {10, "Апрель-03", "2003-04-01", Money::fromRoubles(150).ticks(), 5, "2003-04-10", "Кассовый чек", 3});
        t->exec(ins, {10, "Май-03", "2003-05-01", nul, nul, nul, nul, nul});
        t->exec(ins, {10, "Июнь-03", "2003-06-01", 0, nul, nul, nul, nul});
        t->exec(ins, {11, "Апрель-03", "2003-04-01", Money::parse(u"100,5")->ticks(), 6, "2003-04-12", nul, 1});
        // Row 5's document holds quotes and SQL words as plain text; the filter that names it must
        // match it only as a value.
        t->exec(ins, {12, "Апрель-03", "2003-04-01", nul, nul, nul, "' OR 1=1 --", 0});
    }

    void selects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");   // rids in order; "error" for a rejected text
        QTest::newRow("empty") << "" << "1,2,3,4,5";
        QTest::newRow("bracketed") << "[Код] = 10" << "1,2,3";
        QTest::newRow("bare") << "Код = 10" << "1,2,3";
        QTest::newRow("case of name") << "код = 10" << "1,2,3";
        QTest::newRow("no blanks, upper case") << "[КОД]=10" << "1,2,3";
        QTest::newRow("quoted number") << "[Код] = '10'" << "1,2,3";
        QTest::newRow("month cell") << "[Месяц] = 'Апрель-03' And [Код] = '10'" << "1";
        QTest::newRow("double quotes") << "[Месяц] = \"Апрель-03\" and [Код] = 11" << "4";
        // A comparison with null only tests for absence: = null leaves rows 2 and 5, <> null the
        // other three, and < null leaves none.
        QTest::newRow("null") << "[Оплата] = null" << "2,5";
        QTest::newRow("not null") << "[Оплата] <> null" << "1,3,4";
        QTest::newRow("zero is not null") << "[Оплата] = 0" << "3";
        QTest::newRow("greater") << "[Оплата] > 100" << "1,4";
        QTest::newRow("less or equal") << "[Оплата] <= 100" << "3";
        QTest::newRow("at the bound") << "[Оплата] <= 150" << "1,3,4";
        // Texts compare by code point: А and И both precede М, so the April and June months come
        // before May and only row 2 is left out.
        QTest::newRow("text order") << "[Месяц] < 'Май-03'" << "1,3,4,5";
        QTest::newRow("less than null") << "[Оплата] < null" << "";
        // Blanks may be missing around a date, as in #01.06.2003#and. The result is row 2, the
        // only unpaid month of code 10 after 1 April and up to 1 June.
        QTest::newRow("debt") << "[Оплата] = null  and [ДатаМ] > #01.04.2003# and [ДатаМ] <= #01.06.2003#and [Код] = '10'" << "2";
        QTest::newRow("date glued") << "[Дата] =#10.04.2003#" << "1";
        QTest::newRow("paid by document") << "[Код] = '10' and [№] = '5' and [Дата] = #10.04.2003#" << "1";
        QTest::newRow("mechanic") << "[Механик] = 3" << "1";
        QTest::newRow("less") << "[Механик] < 3" << "4,5";
        QTest::newRow("not equal") << "[Код] <> 10" << "4,5";
        // Inside a quoted value a doubled quote stands for one quote, so the value is exactly the
        // text stored in row 5 and no other row matches.
        QTest::newRow("hostile text") << "[Документ] = ''' OR 1=1 --'" << "5";
        QTest::newRow("hostile unmatched") << "[Месяц] = 'x'' OR ''1''=''1'" << "";
        QTest::newRow("AND upper") << "[Код] = 10 AND [Механик] = 3" << "1";
        QTest::newRow("bad date") << "[Дата] = #31.02.2003#" << "error";
        QTest::newRow("short date") << "[ДатаМ] = #1.4.2003#" << "error";
        QTest::newRow("unknown field") << "[Нет] = 1" << "error";
        QTest::newRow("text for number") << "[Код] = 'abc'" << "error";
        QTest::newRow("greater or equal") << "[Код] >= 1" << "error";
        QTest::newRow("or") << "[Код] = 1 or [Код] = 2" << "error";
        QTest::newRow("no value") << "[Код] = " << "error";
        QTest::newRow("dangling and") << "[Код] = 1 and" << "error";
        QTest::newRow("parentheses") << "([Код] = 1)" << "error";
        QTest::newRow("open quote") << "[Месяц] = 'Апрель" << "error";
        QTest::newRow("injection attempt") << "[Код] = 1; DROP TABLE \"Оплата\"" << "error";
    }
    void selects()
    {
        QFETCH(QString, text);
        QFETCH(QString, rows);
        Dataset ds(t->db(), QStringLiteral("d"), QStringLiteral("Оплата"), Dataset::Writes::Batch);
        QVERIFY(ds.open().ok());
        const Status st = ds.setFilter(text);
        if (rows == u"error") {
            QVERIFY(!st.ok());
            // The message has to contain the whole filter text, so the user sees which text was
            // refused.
            QVERIFY2(st.message().contains(text), qPrintable(st.message()));
            return;
        }
        QVERIFY2(st.ok(), qPrintable(st.toString()));
        QStringList got;
        // Walking with first, next and eof yields the rows setFilter left, in the dataset's order,
        // recorded by row id.
        for (ds.first(); !ds.eof(); ds.next()) got << QString::number(ds.currentRowId());
        QCOMPARE(got.join(u','), rows);

        // The same filter evaluated in memory selects the same rows.
        auto f = Filter::parse(text, ds.def());
        QVERIFY(f.ok());
        // A second, unfiltered dataset supplies every row, and its order gives the sequence
        // compared with the pushed-down result.
        Dataset all(t->db(), QStringLiteral("all"), QStringLiteral("Оплата"), Dataset::Writes::Batch);
        QVERIFY(all.open().ok());
        QStringList mem;
        for (int i = 0; i < all.recordCount(); ++i) {
            QVector<QVariant> row;
            for (int c = 0; c < all.fieldCount(); ++c) row << all.valueAt(i, c);
            if (f->matches(row)) {
                // Record numbers start at 1 while valueAt counts from 0, hence i + 1 before the
                // row id is read.
                all.setRecNo(i + 1);
                mem << QString::number(all.currentRowId());
            }
        }
        QCOMPARE(mem.join(u','), rows);
        // Still five rows after every case shows that no filter text, the quoted ones and the
        // semicolon included, changed the table.
        QCOMPARE(t->scalar(QStringLiteral("SELECT count(*) FROM \"Оплата\"")).toInt(), 5);
    }

    // Texts compare by code point in memory and in the SQL pushed down alike, whatever the
    // server's collation: capitals before small letters, Ё before А, Latin before Cyrillic.
    void textComparisonsAgree()
    {
        // A database of its own, so these fifteen texts, one of them empty, stay apart from the
        // shared payment rows.
        test::TestDb letters;
        const QStringList texts = {"Ёлка", "Елка", "ёжик", "Жук", "яблоко", "Яблоко", "apple", "Apple", "", "Über",
                                   "ООО «Ромашка»", "ооо «ромашка»", "Ж", "жук", "Ё"};
        for (const QString &text : texts) letters.exec("INSERT INTO \"Исходящие\" (\"Кому\") VALUES (?)", {text});
        Dataset all(letters.db(), QStringLiteral("all"), QStringLiteral("Исходящие"), Dataset::Writes::Batch);
        QVERIFY(all.open().ok());
        QCOMPARE(all.recordCount(), texts.size());
        Dataset ds(letters.db(), QStringLiteral("d"), QStringLiteral("Исходящие"), Dataset::Writes::Batch);
        QVERIFY(ds.open().ok());
        // Returns the texts setFilter leaves, joined by |, or "error" when the filter is refused;
        // the in-memory side builds the same join from the rows Filter::matches accepts.
        auto pushed = [&ds](const QString &text) {
            QStringList got;
            if (!ds.setFilter(text).ok()) return QStringLiteral("error");
            for (int i = 0; i < ds.recordCount(); ++i) got << ds.valueAt(i, ds.fieldIndex("Кому")).toString();
            return got.join(u'|');
        };
        // Five operators times ten values, among them the empty text and a full-width Z above
        // every letter, give fifty filters whose two results must be equal.
        for (const char *op : {"=", "<", ">", "<=", "<>"}) {
            for (const QString value : {"Ж", "ж", "ё", "Е", "Яблоко", "а", "A", "", "ООО «Ромашка»", "Ｚ"}) {
                const QString text = QStringLiteral("[Кому] %1 '%2'").arg(QLatin1String(op), value);
                auto f = Filter::parse(text, all.def());
                QVERIFY(f.ok());
                QStringList memory;
                for (int i = 0; i < all.recordCount(); ++i) {
                    QVector<QVariant> row;
                    for (int c = 0; c < all.fieldCount(); ++c) row << all.valueAt(i, c);
                    if (f->matches(row)) memory << row[all.fieldIndex("Кому")].toString();
                }
                QCOMPARE(pushed(text), memory.join(u'|'));
            }
        }
        // Small а is U+0430. ё, я, о and ж lie above it, and all capitals, Latin letters, Ü and
        // the empty text lie below, so four texts pass, listed in insertion order rather than
        // sorted.
        QCOMPARE(pushed("[Кому] > 'а'"), QStringLiteral("ёжик|яблоко|ооо «ромашка»|жук"));
    }

    // More terms than the engine takes in one statement: the rows come all the same, chosen here.
    void filterTooLongForTheEngine()
    {
        QStringList terms;
        // Codes 1000 to 2199 match no row, so only the final term narrows: code 10 leaves rows 1,
        // 2 and 3.
        for (int i = 0; i < 1200; ++i) terms << QStringLiteral("[Код] <> %1").arg(1000 + i);
        terms << QStringLiteral("[Код] = 10");
        Dataset ds(t->db(), QStringLiteral("d"), QStringLiteral("Оплата"), Dataset::Writes::Batch);
        QVERIFY(ds.open().ok());
        QVERIFY(ds.setFilter(terms.join(QStringLiteral(" and "))).ok());
        // Reading the rows again must keep the filter and return the same three rows.
        QVERIFY(ds.refresh().ok());
        QStringList got;
        for (ds.first(); !ds.eof(); ds.next()) got << QString::number(ds.currentRowId());
        QCOMPARE(got.join(u','), QStringLiteral("1,2,3"));
    }

    // What the engine refuses is told as a refused statement, not as a missing table.
    void statementErrorsSayWhatTheyAre()
    {
        // The server takes a WHERE of this length; SQLite's expression depth refuses it.
        if (!test::onServer()) {
            QStringList terms;
            for (int i = 0; i < 1200; ++i) terms << QStringLiteral("\"Код\" <> %1").arg(i);
            // The refusal has to speak of excess (слишком) and must not be worded as a missing
            // table.
            const Status st = t->db().exec(QStringLiteral("SELECT count(*) FROM \"Оплата\" WHERE ") + terms.join(QStringLiteral(" AND ")));
            QVERIFY(!st.ok());
            QVERIFY2(!st.message().contains(QStringLiteral("нет нужной таблицы")), qPrintable(st.message()));
            QVERIFY(st.message().contains(QStringLiteral("слишком")));
        }
        const Status missing = t->db().exec(QStringLiteral("SELECT * FROM \"НетТакой\""));
        // A query naming a table that does not exist is what isMissingObject recognises.
        QVERIFY(Database::isMissingObject(missing));
    }

    void otherSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // Field names may be bare, and true or false may come in any letter case; each row needs
        // only that the source accepts the filter and returns the stated count.
        QTest::newRow("service by name") << "Услуги" << "Наименование = 'ТО ККМ'" << 1;
        QTest::newRow("default services") << "Услуги" << "[Поумолчанию] = true" << 4;
        QTest::newRow("other services") << "Услуги" << "[Поумолчанию] = False" << 16;
        QTest::newRow("legal entities") << "Klient" << "ЮРлицо = True" << 0;
        QTest::newRow("no document line") << "ДанныеСчётов" << "Код = 0" << 0;
        QTest::newRow("journal today") << "Монитор" << "[Дата] =#16.12.2026#" << 0;
        QTest::newRow("plan") << "План" << "[Механик] = 1" << 0;
        QTest::newRow("verification") << "Поверка" << "[ДатаИзготовления] < #16.11.2025#" << 0;
    }
    void otherSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, text);
        QFETCH(int, count);
        Dataset ds(t->db(), QStringLiteral("d"), source, Dataset::Writes::Batch);
        QVERIFY(ds.open().ok());
        const Status st = ds.setFilter(text);
        QVERIFY2(st.ok(), qPrintable(st.toString()));
        QCOMPARE(ds.recordCount(), count);
    }
};

MIRAV_TEST_GUILESS_MAIN(TstFilter)
#include "tst_filter.moc"
