// Schema versions: an older database carried forward by the upgrade steps, all or nothing.

#include "backup.h"
#include "clock.h"
#include "delivered.h"
#include "testdb.h"
#include "upgrade.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace mirav;

namespace {

// The fixed day the test clock reports; the single expected backup name is built from it, so any
// copy the upgrade makes under this clock must carry this exact name.
const QDate kToday(2026, 3, 15);
const QString kCopyName = QStringLiteral("miravs_15.03.2026.bak");

// A database of an older version as a centre has it: the fixture of that version copied into a
// folder of its own, or loaded into a server database of its own.
struct OldDatabase {
    // Holds the database file and every backup copy the upgrade writes, since options() names this
    // folder as the place for copies; all of it goes when the object is destroyed.
    QTemporaryDir dir;
    // Left empty on a server, so upgrade() passes an empty path and bytes() returns an empty array
    // there, which makes the byte-for-byte checks hold trivially on that engine.
    QString path;
    ConnectionSettings settings;

    // The default of 1 is the oldest fixture; fixtureReachesTheCurrentVersion passes each version
    // found in the fixtures folder.
    explicit OldDatabase(int version = 1)
    {
        // The base name without extension: ".sql" is appended for the server load, ".mdb" for the
        // file copy.
        const QString fixture = QStringLiteral(FIXTURES_DIR "/version%1").arg(version);
        // On a server, a fresh database is made and the fixture's SQL is loaded into it; otherwise
        // the fixture file is copied into the temporary folder.
        if (test::onServer()) {
            settings.engine = Engine::PostgreSQL;
            settings.databaseName = test::createServerDatabase();
            settings.waitSeconds = 2;
            QProcess psql;
            psql.setProcessChannelMode(QProcess::MergedChannels);
            // ON_ERROR_STOP makes psql exit non-zero at the first failing statement, and the
            // merged channels let readAll() report its errors in the fatal message.
            psql.start(QStringLiteral("psql"), {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", settings.databaseName, "-f", fixture + ".sql"});
            // Waits up to 60000 ms; qFatal ends the whole test run, because no test can proceed
            // without its fixture.
            if (!psql.waitForFinished(60000) || psql.exitCode() != 0) qFatal("psql: %s", psql.readAll().constData());
        } else {
            path = dir.filePath(QStringLiteral("miravs.mdb"));
            if (!QFile::copy(fixture + ".mdb", path)) qFatal("no fixture %s", qPrintable(fixture));
            // Owner read and write only, so the copy is writable whatever mode the fixture file
            // had.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    // The server database is dropped by name; the file and its copies go with the temporary
    // folder.
    ~OldDatabase()
    {
        if (test::onServer()) test::dropServerDatabase(settings.databaseName);
    }
    // The copies go beside the database, and the user name given here is the one the journal line
    // records ("… / Иванов").
    UpgradeOptions options() const { return {dir.path(), QStringLiteral("Иванов"), {}}; }
    Result<UpgradeOutcome> upgrade() const { return upgradeDatabase(path, settings, options()); }
    // The underscore in the pattern leaves out the database itself (miravs.mdb) and matches only
    // the dated copies.
    QStringList copies() const { return QDir(dir.path()).entryList({QStringLiteral("miravs_*")}, QDir::Files); }
    QByteArray bytes() const
    {
        QFile f(path);
        return !path.isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Runs a query through Database::exec and returns its first column; any failure aborts the run,
// because later comparisons would be meaningless without the rows.
QVariantList column(Database &db, const QString &sqlText)
{
    QVariantList out;
    QSqlQuery *q = nullptr;
    if (Status st = db.exec(sqlText, {}, &q); !st) qFatal("%s", qPrintable(st.toString()));
    while (q->next()) out << q->value(0);
    // Releases the query's result set, so the database is not left with an open read.
    q->finish();
    return out;
}

// Every row of every table, the row ids included: the tables and columns are those of `shape`,
// so that what a step adds is left out.
using Rows = QMap<QString, QStringList>;
// Maps each table to its column names; rows of the objects query whose second column is 0 are the
// ones kept as tables, and the column list of each comes from the dialect's columns query.
QMap<QString, QStringList> tableColumns(Database &db)
{
    QMap<QString, QStringList> out;
    QSqlQuery q(db.sql());
    q.exec(db.dialect().objectsQuery());
    QStringList tables;
    while (q.next())
        if (q.value(1).toInt() == 0) tables << q.value(0).toString();
    for (const QString &t : tables) {
        q.prepare(db.dialect().columnsQuery());
        q.addBindValue(t);
        q.exec();
        while (q.next()) out[t] << q.value(0).toString();
    }
    return out;
}
// Reads only the columns recorded in `shape`, so a field a step adds (such as "Проба" in "Фирма")
// does not show up in the after-upgrade rows.
Rows rowsOf(Database &db, const QMap<QString, QStringList> &shape)
{
    Rows out;
    for (auto it = shape.cbegin(); it != shape.cend(); ++it) {
        QStringList cols;
        for (const QString &c : it.value()) cols << quoteIdentifier(c);
        QSqlQuery q(db.sql());
        // A table that cannot be read gets a marker row instead of aborting, so the map comparison
        // fails and shows which table went missing.
        if (!q.exec(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(u','), quoteIdentifier(it.key())))) {
            out[it.key()] << QStringLiteral("нет таблицы");
            continue;
        }
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = q.value(i);
                // Nulls become "∅" and byte arrays become hex, so a binary value and a null can
                // never print the same as an ordinary string.
                values << (v.isNull() ? QStringLiteral("∅")
                           : v.metaType() == QMetaType::fromType<QByteArray>() ? QString::fromLatin1(v.toByteArray().toHex())
                                                                               : v.toString());
            }
            // Columns are joined with '|'; the list is sorted afterwards so that storage order
            // does not affect the comparison.
            out[it.key()] << values.join(u'|');
        }
        out[it.key()].sort();
    }
    return out;
}

// Tables, columns and their declarations, indexes by what they index, views by name: what a
// database made anew has, whatever order the columns were added in.
QStringList schemaShape(Database &db)
{
    // Builds one line per column (name, type, nullability, default, identity or key flag) and one
    // line per index, so that two databases compare equal if their structure matches, whatever
    // order their columns were added in.
    const bool pg = db.engine() == Engine::PostgreSQL;
    QStringList out;
    QSqlQuery q(db.sql());
    q.exec(pg ? QStringLiteral("SELECT table_name || '.' || column_name || ' ' || data_type || ' ' || is_nullable || ' ' || "
                               "coalesce(column_default, '') || ' ' || is_identity FROM information_schema.columns "
                               "WHERE table_schema = current_schema()")
              : QStringLiteral("SELECT m.name || '.' || p.name || ' ' || p.type || ' ' || p.\"notnull\" || ' ' || "
                               "coalesce(p.dflt_value, '') || ' ' || p.pk FROM sqlite_master m, pragma_table_info(m.name) p "
                               "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite%'"));
    while (q.next()) out << q.value(0).toString();
    // On PostgreSQL the index name is cut out of its definition; on SQLite each index becomes its
    // table, its unique flag and its column list. Either way, index names play no part in the
    // comparison.
    q.exec(pg ? QStringLiteral("SELECT regexp_replace(indexdef, 'INDEX \\S+ ON', 'INDEX ON') FROM pg_indexes "
                               "WHERE schemaname = current_schema()")
              : QStringLiteral("SELECT m.name || ' ' || i.\"unique\" || ' ' || group_concat(c.name) FROM sqlite_master m, "
                               "pragma_index_list(m.name) i, pragma_index_info(i.name) c WHERE m.type = 'table' "
                               "GROUP BY m.name, i.name"));
    while (q.next()) out << q.value(0).toString();
    // A database of version 1 may have no version record at all.
    out.removeIf([](const QString &line) { return line.startsWith(versionTable()); });
    // Sorted so that catalogue order does not matter.
    out.sort();
    return out;
}

// The version the program's own steps reach; the steps of a test come after them, so that a
// database upgraded by a test has every table and field the catalogue names.
int programVersion() { return programSchemaSteps().isEmpty() ? 1 : programSchemaSteps().last().version; }
// Computed once at start-up from the program's own steps. For example, steps of versions 2, 3 and
// 4 give P = 4, and the test's own steps become 5 and 6.
const int P = programVersion();

// Renumbers the caller's steps to follow the program's; the version written in `own` is ignored.
// With program steps ending at 4, two own steps get 5 and 6; with no program steps at all, the
// first gets 2.
QVector<SchemaStep> afterProgramSteps(const QVector<SchemaStep> &own)
{
    QVector<SchemaStep> steps = programSchemaSteps();
    for (SchemaStep step : own) {
        step.version = steps.isEmpty() ? 2 : steps.last().version + 1;
        steps << step;
    }
    return steps;
}

// The fixed beginning of the message for a failed step; tests match with startsWith because the
// message goes on to give the cause.
QString upgradeFailed(int version) { return QStringLiteral("Не удалось обновить базу данных до версии %1: ").arg(version); }

// Two steps of a test's own (P + 1, P + 2): a table, then a field of "Фирма" that the step fills.
QVector<SchemaStep> testSteps(std::function<Status(SchemaChange &)> middle = {})
{
    // Step P + 1 adds the table. Step P + 2 adds the field, runs `middle` if one is given, and
    // then fills the field; a failure in `middle` returns before the UPDATE.
    return afterProgramSteps({
        {0, QStringLiteral("таблица «Проба»"),
         [](SchemaChange &c) {
             return c.addTable(QStringLiteral("Проба"), {fieldDef(QStringLiteral("Имя"), FieldType::Text, 20), fieldDef(QStringLiteral("Отметка"), FieldType::Boolean)});
         }},
        {0, QStringLiteral("поле «Проба» в «Фирма»"),
         [middle](SchemaChange &c) {
             if (Status st = c.addField(QStringLiteral("Фирма"), fieldDef(QStringLiteral("Проба"), FieldType::Integer)); !st) return st;
             if (middle)
                 if (Status st = middle(c); !st) return st;
             return c.exec(QStringLiteral("UPDATE \"Фирма\" SET \"Проба\" = 7"));
         }},
    });
}

// Installs the given steps in place of the program's for as long as it lives. It keeps its own
// copy, because setSchemaSteps receives a pointer to that member.
struct StepsInstalled {
    QVector<SchemaStep> steps;
    explicit StepsInstalled(QVector<SchemaStep> s) : steps(std::move(s)) { setSchemaSteps(&steps); }
    ~StepsInstalled() { setSchemaSteps(nullptr); }
};

// Counts only the journal rows an upgrade writes; an upgrade across several versions is expected
// to add exactly one.
int journalLines(Database &db)
{
    return column(db, QStringLiteral("SELECT count(*) FROM \"Журнал\" WHERE \"Действие\" LIKE 'Обновление базы данных%'")).value(0).toInt();
}

// A trigger of the database's own that refuses every change of "Фирма".
void refuseFirmUpdates(Database &db)
{
    // PostgreSQL needs a trigger function before the trigger itself, while SQLite raises in the
    // trigger body. Both abort with 'отказ', the word failingStepChangesNothing looks for in the
    // error detail.
    const QStringList statements =
        db.engine() == Engine::PostgreSQL
            ? QStringList{"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'отказ'; END $$",
                          "CREATE TRIGGER refuse BEFORE UPDATE ON \"Фирма\" FOR EACH ROW EXECUTE FUNCTION refuse()"}
            : QStringList{"CREATE TRIGGER refuse BEFORE UPDATE ON \"Фирма\" BEGIN SELECT RAISE(ABORT, 'отказ'); END"};
    for (const QString &s : statements)
        if (Status st = db.exec(s); !st) qFatal("%s", qPrintable(st.toString()));
}

} // namespace

// Each test runs under the fixed clock, so the backup name is always kCopyName.
class TstUpgrade : public QObject {
    Q_OBJECT
    FixedClock m_clock{QDateTime(kToday, QTime(9, 30))};

private Q_SLOTS:
    // Set before every test, so the copy names made during the test follow the fixed day.
    void init() { Clock::set(&m_clock); }
    void cleanup()
    {
        Clock::set(nullptr);
        // Puts the program's steps back even if a test returned early, before its StepsInstalled
        // could do so.
        setSchemaSteps(nullptr);
    }

    // Checks that the step versions run 2, 3, … without gaps; for example, three steps must be
    // versions 2, 3 and 4, and schemaVersion() must then be 4.
    void programStepsFollowOneAnother()
    {
        const QVector<SchemaStep> &steps = programSchemaSteps();
        for (int i = 0; i < steps.size(); ++i) {
            QCOMPARE(steps[i].version, i + 2);
            QVERIFY(!steps[i].summary.isEmpty() && steps[i].apply);
        }
        QCOMPARE(schemaVersion(), steps.size() + 1);
    }

    // A new database records the current version; the record is none of the tables users see.
    void newDatabaseHoldsTheCurrentVersion()
    {
        // With the two test steps installed, a new database is made at P + 2.
        StepsInstalled installed(testSteps());
        test::TestDb t;
        QCOMPARE(readSchemaVersion(t.db()).value(), P + 2);
        QVERIFY(!t.db().objectNames().contains(versionTable()));
        // Removing the version row must make reading the version fail with its own message, rather
        // than return some default.
        t.exec(QStringLiteral("DELETE FROM \"ВерсияБазы\""));
        QVERIFY(readSchemaVersion(t.db()).status().message().contains(QStringLiteral("испорчена запись о версии")));
    }

    // The fixture of each older version reaches the program's version with every row as it was,
    // and then looks as a database made anew does.
    void fixtureReachesTheCurrentVersion_data()
    {
        QTest::addColumn<int>("version");
        // The version comes from the file name: "version3.mdb" → mid(7) gives "3.mdb" → chopped(4)
        // gives "3" → 3.
        for (const QString &name : QDir(QStringLiteral(FIXTURES_DIR)).entryList({QStringLiteral("version*.mdb")}))
            QTest::newRow(qPrintable(name)) << QStringView(name).mid(7).chopped(4).toInt();
    }
    void fixtureReachesTheCurrentVersion()
    {
        QFETCH(int, version);
        OldDatabase old(version);
        Rows before;
        QMap<QString, QStringList> shape;
        {
            Database db;
            // Read-only access, so reading the "before" rows cannot change the file that is about
            // to be upgraded.
            QVERIFY(db.open(old.path, old.settings, Database::Access::ReadOnly).ok());
            QCOMPARE(readSchemaVersion(db).value(), version);
            shape = tableColumns(db);
            before = rowsOf(db, shape);
        }
        // Guards against an almost empty fixture, which would make the row comparison prove
        // little.
        QVERIFY(before.value(QStringLiteral("Оплата")).size() > 100);
        const auto reached = old.upgrade();
        QVERIFY2(reached.ok(), qPrintable(reached.status().toString()));
        // No test steps are installed here, so the target is the program's own version.
        QCOMPARE(reached->reached, schemaVersion());

        // A newly made database used only as the reference structure for schemaShape.
        test::TestDb fresh(false);
        Database db;
        QVERIFY(db.open(old.path, old.settings).ok());
        // Read with the old shape, so the columns the upgrade added are left out of the
        // comparison.
        Rows after = rowsOf(db, shape);
        after[QStringLiteral("Журнал")].removeIf([](const QString &row) { return row.contains(QStringLiteral("Обновление базы данных")); });
        // The version record is the one row an upgrade changes (a version-1 file has none).
        QCOMPARE(column(db, "SELECT \"Версия\" FROM \"ВерсияБазы\""), QVariantList{schemaVersion()});
        // The version row is the one row an upgrade changes, so it is dropped from both sides
        // before comparing the rest.
        before.remove(versionTable());
        after.remove(versionTable());
        QCOMPARE(after, before);
        // The reminder of a debt reads as in a new database until the firm writes its own.
        QCOMPARE(column(db, "SELECT \"ТекстНапоминания\" FROM \"Фирма\""), QVariantList{defaultReminderText()});
        // Structure must match a fresh database exactly, not just contain the right tables.
        QCOMPARE(schemaShape(db), schemaShape(fresh.db()));
        QCOMPARE(db.missingObjects(), QStringList());
        QCOMPARE(db.looseFlags(), QStringList());
    }

    void stepsKeepEveryRowAndCopyFirst()
    {
        OldDatabase old;
        Rows before;
        QMap<QString, QStringList> shape;
        {
            Database db;
            QVERIFY(db.open(old.path, old.settings, Database::Access::ReadOnly).ok());
            shape = tableColumns(db);
            before = rowsOf(db, shape);
        }
        QVERIFY(before.value(QStringLiteral("Оплата")).size() > 100);
        StepsInstalled installed(testSteps());
        QStringList lines;
        UpgradeOptions o = old.options();
        // Records each step's summary as it starts, in the order the steps run.
        o.stepStarted = [&lines](const SchemaStep &s) { lines << s.summary; };
        const auto r = upgradeDatabase(old.path, old.settings, o);
        QVERIFY2(r.ok(), qPrintable(r.status().toString()));
        // The program's steps are versions 2..P, which is P − 1 of them, so mid(P − 1) leaves the
        // test's two. For example, P = 4 skips three.
        QCOMPARE(lines.mid(P - 1), QStringList({"таблица «Проба»", "поле «Проба» в «Фирма»"}));
        // The version found before the upgrade: the default fixture is version 1.
        QCOMPARE(r->found, 1);
        QCOMPARE(r->reached, P + 2);
        // The copy is put in the options' folder under the day's name.
        QCOMPARE(r->copy, QDir(old.dir.path()).filePath(kCopyName));

        Database db;
        QVERIFY(db.open(old.path, old.settings).ok());
        QCOMPARE(readSchemaVersion(db).value(), P + 2);
        Rows after = rowsOf(db, shape);
        after[QStringLiteral("Журнал")].removeIf([](const QString &row) { return row.contains(QStringLiteral("Обновление базы данных")); });
        QCOMPARE(after, before);
        // Step P + 2 set the new field to 7 in every row.
        QCOMPARE(column(db, "SELECT \"Проба\" FROM \"Фирма\""), QVariantList{7});
        QCOMPARE(db.missingObjects(), QStringList());   // the views were made anew over the changed tables
        // One journal line for the whole upgrade, not one per step.
        QCOMPARE(journalLines(db), 1);
        QCOMPARE(column(db, "SELECT \"Действие\" || ' / ' || \"Пользователь\" FROM \"Журнал\" WHERE \"Действие\" LIKE 'Обновление%'"),
                 QVariantList{QStringLiteral("Обновление базы данных до версии %1 / Иванов").arg(P + 2)});

        // The copy is the database before the upgrade, the owner's alone.
        if (test::onServer()) {
            QFile dump(r->copy);
            QVERIFY(dump.open(QIODevice::ReadOnly));
            // A pg_dump custom-format archive begins with "PGDMP".
            QCOMPARE(dump.read(5), QByteArray("PGDMP"));
        } else {
            Database copy;
            QVERIFY(copy.open(r->copy, {}, Database::Access::ReadOnly).ok());
            // The file copy still holds the old version and the old rows, so it can serve as the
            // way back.
            QCOMPARE(readSchemaVersion(copy).value(), 1);
            QCOMPARE(rowsOf(copy, shape), before);
        }
#ifndef Q_OS_WIN
        // 0x0077 covers every group and other permission bit in Qt's flags; none of them may be
        // set on the copy.
        QCOMPARE(QFileInfo(r->copy).permissions() & 0x0077, QFileDevice::Permissions());
#endif
        // Once done, nothing more happens.
        const auto again = old.upgrade();
        // A second run finds nothing to do and makes no second copy.
        QVERIFY(again.ok() && !again->upgraded());
        QCOMPARE(old.copies(), QStringList{kCopyName});
    }

    void failingStepChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("trigger raises") << "trigger" << upgradeFailed(P + 2);
        // A start-up copy put back in place keeps its journal in the file, not in a write-ahead log.
        QTest::newRow("disk full, file restored from a copy")
            << "full" << upgradeFailed(P + 2) + "Диск, на котором лежит база данных";
    }
    void failingStepChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // Filling the disk relies on SQLite's page limit, so only the trigger case runs on a
        // server.
        if (test::onServer() && kind != u"trigger") QSKIP("files of the embedded engine only");
        OldDatabase old;
        std::function<Status(SchemaChange &)> middle;
        if (kind == u"full") {
            const QString copy = old.dir.filePath(QStringLiteral("copy.mdb"));
            QVERIFY(copyDatabaseFile(old.path, copy).ok());
            // The database is replaced by a copy of itself first, so the file under test is the
            // kind the data-row comment names.
            QVERIFY(replaceFile(copy, old.path));
            // The disk fills up while the step writes.
            middle = [](SchemaChange &c) {
                // SQLite never lowers max_page_count below the pages already in use, so this caps
                // the file at its present size and the large insert that follows fails for lack of
                // space.
                if (Status st = c.exec(QStringLiteral("PRAGMA max_page_count = 1")); !st) return st;
                return c.exec(QStringLiteral("INSERT INTO \"Проба\" (\"Имя\") VALUES (?)"), {QString(100000, u'я')});
            };
        } else {
            // Made in the middle of the step, so that the program's own steps before it may change
            // "Фирма" as they need to.
            middle = [](SchemaChange &c) {
                // Added at this point, so the program's earlier steps in the same run can still
                // update "Фирма"; the UPDATE that ends step P + 2 is the one the trigger refuses.
                refuseFirmUpdates(c.db());
                return Status();
            };
        }
        Rows before;
        QMap<QString, QStringList> shape;
        {
            Database db;
            QVERIFY(db.open(old.path, old.settings, Database::Access::ReadOnly).ok());
            shape = tableColumns(db);
            before = rowsOf(db, shape);
        }
        // Bytes taken before any attempt; on a server this is empty on both sides.
        const QByteArray bytes = old.bytes();
        StepsInstalled installed(testSteps(middle));
        // Tried twice, to show that a failed attempt leaves nothing that changes the next one,
        // such as a second copy or a half-applied step.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto r = old.upgrade();
            QVERIFY(!r.ok());
            QVERIFY2(r.status().message().startsWith(message), qPrintable(r.status().toString()));
            if (kind == u"trigger") QVERIFY2(r.status().detail().contains(QStringLiteral("отказ")), qPrintable(r.status().detail()));
            // One copy of the day, however often it was tried, and nothing left of a copy in the making.
            QCOMPARE(old.copies(), QStringList{kCopyName});
        }
        // The file must be byte-for-byte as before, not just hold the same rows.
        QCOMPARE(old.bytes(), bytes);
        Database db;
        QVERIFY(db.open(old.path, old.settings, Database::Access::ReadOnly).ok());
        QCOMPARE(readSchemaVersion(db).value(), 1);
        QCOMPARE(tableColumns(db), shape);
        QCOMPARE(rowsOf(db, shape), before);
        // A failed upgrade leaves no journal line.
        QCOMPARE(journalLines(db), 0);
    }

    void newerVersionIsRefusedUntouched()
    {
        OldDatabase old;
        {
            Database db;
            // Upgrade access is used to write the version record directly; the version table is
            // made first, because a version-1 file may have none.
            QVERIFY(db.open(old.path, old.settings, Database::Access::Upgrade).ok());
            for (const QString &s : versionStatements(db.engine())) QVERIFY(db.exec(s).ok());
            // One version beyond the highest the installed test steps know (P + 2).
            QVERIFY(db.exec(QStringLiteral("UPDATE \"ВерсияБазы\" SET \"Версия\" = ?"), {P + 3}).ok());
        }
        const QByteArray bytes = old.bytes();
        StepsInstalled installed(testSteps());
        const auto r = old.upgrade();
        QVERIFY(!r.ok());
        QVERIFY2(QRegularExpression(QStringLiteral("^База данных «.+» создана более новой версией программы \\(версия %1, эта "
                                                   "программа знает версии до %2\\)\\. Обновите программу на этом компьютере\\.$")
                                        .arg(P + 3)
                                        .arg(P + 2))
                     .match(r.status().message())
                     .hasMatch(),
                 qPrintable(r.status().message()));
        // A refused newer database is neither written nor copied.
        QCOMPARE(old.bytes(), bytes);
        QCOMPARE(old.copies(), QStringList());
    }

    // Another program's file, a damaged one and one that cannot be written are refused before
    // anything is copied.
    void refusedBeforeTheCopy()
    {
        if (test::onServer()) QSKIP("files of the embedded engine only");
        StepsInstalled installed(testSteps());
        QTemporaryDir dir;
        const QString foreign = dir.filePath(QStringLiteral("foreign.mdb"));
        test::makeForeignDatabase(foreign);
        // Upgrades a file made by makeForeignDatabase, with copies going to the same temporary
        // folder and no user name given.
        auto r = upgradeDatabase(foreign, {}, {dir.path(), {}, {}});
        QVERIFY2(!r.ok() && r.status().message().contains(QStringLiteral("база данных другой программы")), qPrintable(r.status().toString()));

        OldDatabase damaged;
        // Corrupts a page of "Оплата", so the upgrade's check must find the damage before it makes
        // a copy.
        test::damagePage(damaged.path, QStringLiteral("Оплата"));
        r = damaged.upgrade();
        QVERIFY2(!r.ok() && r.status().message().contains(QStringLiteral("повреждена")), qPrintable(r.status().toString()));
        QCOMPARE(damaged.copies(), QStringList());
        // Nothing was copied beside the other program's file either.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("miravs_*")}, QDir::Files), QStringList());

#ifndef Q_OS_WIN
        // Read-only file, read-only folder: as an ordinary user, since root may write anywhere.
        OldDatabase readOnly;
        const QByteArray bytes = readOnly.bytes();
        // Group and others may read and enter the folder, so an unprivileged child can reach the
        // file; the owner keeps full rights.
        QFile::setPermissions(readOnly.dir.path(), QFileDevice::Permissions(0x7755));
        // The first pass makes the file read-only for everyone inside a writable folder; the
        // second keeps the file writable but changes the folder's mode. Each pass expects its own
        // message.
        for (const auto &[file, folder, said] : {std::tuple{0x4444, 0x7755, "защищён от записи"}, std::tuple{0x6666, 0x7555, "Нет права записи в папку"}}) {
            QFile::setPermissions(readOnly.path, QFileDevice::Permissions(file));
            QFile::setPermissions(readOnly.dir.path(), QFileDevice::Permissions(folder));
            const QString msg = asOrdinaryUser([&] { return readOnly.upgrade().status().message(); });
            // The folder is made writable again after each pass, so the next pass and the
            // temporary folder's removal start from a usable state.
            QFile::setPermissions(readOnly.dir.path(), QFileDevice::Permissions(0x7755));
            QVERIFY2(msg.contains(QString::fromUtf8(said)), qPrintable(msg));
        }
        QCOMPARE(readOnly.copies(), QStringList());
        QCOMPARE(readOnly.bytes(), bytes);
#endif
    }

    // A copy that cannot be made: nothing is upgraded, and nothing of the copy is left.
    void failedCopyUpgradesNothing()
    {
        OldDatabase old;
        const QByteArray bytes = old.bytes();
        StepsInstalled installed(testSteps());
        // Filled with a success value that each branch overwrites with the result of the upgrade.
        Result<UpgradeOutcome> r = UpgradeOutcome();
        if (test::onServer()) {
            // A desk without pg_dump.
            const QByteArray path = qgetenv("PATH");
            // With PATH pointing nowhere, pg_dump cannot be found.
            qputenv("PATH", QByteArray("/nonexistent"));
            r = old.upgrade();
            // PATH is restored before any check, so a failed check cannot leave it changed for
            // later tests.
            qputenv("PATH", path);
            QVERIFY2(!r.ok() && r.status().message().contains(QStringLiteral("pg_dump")), qPrintable(r.status().toString()));
        } else {
#ifndef Q_OS_WIN
            // The disk fills up halfway through the copy.
            rlimit saved{};
            // Sets the file-size limit to half the database, so writing the copy stops partway
            // through.
            getrlimit(RLIMIT_FSIZE, &saved);
            // Ignoring SIGXFSZ turns going over the limit into a failed write instead of the
            // process being killed.
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limited = saved;
            limited.rlim_cur = bytes.size() / 2;
            setrlimit(RLIMIT_FSIZE, &limited);
            r = old.upgrade();
            // The limit and the signal handler are restored straight after the upgrade, before any
            // check.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
#endif
            QVERIFY(!r.ok());
        }
        // The message names the version the upgrade aimed at and says the copy could not be made.
        QVERIFY2(r.status().message().startsWith(QStringLiteral("Перед обновлением базы данных до версии %1 не удалось сделать её "
                                                                 "резервную копию").arg(P + 2)),
                 qPrintable(r.status().toString()));
        QVERIFY(r.status().message().endsWith(QStringLiteral("База данных не изменена.")));
        // No partial copy may remain after the failure.
        QCOMPARE(old.copies(), QStringList());
        QCOMPARE(old.bytes(), bytes);
        Database db;
        QVERIFY(db.open(old.path, old.settings, Database::Access::ReadOnly).ok());
        QCOMPARE(readSchemaVersion(db).value(), 1);
    }

    // A second desk starting while the first upgrades waits for it, then finds the work done.
    void secondDeskWaitsForTheUpgrade()
    {
        OldDatabase old;
        std::atomic<int> stepsRun{0};
        std::atomic<bool> inStep{false};
        // A single test step, version P + 1. It counts its runs, signals that it has started, and
        // sleeps 800 ms, so the second upgrade starts while the first is still inside the step.
        StepsInstalled installed(afterProgramSteps({{0, QStringLiteral("таблица «Проба»"), [&](SchemaChange &c) {
                                       ++stepsRun;
                                       inStep = true;
                                       std::this_thread::sleep_for(std::chrono::milliseconds(800));
                                       return c.addTable(QStringLiteral("Проба"), {fieldDef(QStringLiteral("Имя"), FieldType::Text)});
                                   }}}));
        // Starts as a failure, so a thread that never ran shows up as a failed check.
        Result<UpgradeOutcome> first = Status::failure(QStringLiteral("не запущено"));
        std::thread desk([&] { first = old.upgrade(); });
        while (!inStep) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto second = old.upgrade();
        desk.join();
        QVERIFY2(first.ok(), qPrintable(first.status().toString()));
        QVERIFY(first->upgraded());
        QVERIFY2(second.ok(), qPrintable(second.status().toString()));
        QVERIFY(!second->upgraded());
        // The second desk finds the database already at P + 1 and does nothing.
        QCOMPARE(second->reached, P + 1);
        // The step ran exactly once across both desks.
        QCOMPARE(stepsRun.load(), 1);
        Database db;
        QVERIFY(db.open(old.path, old.settings).ok());
        QCOMPARE(journalLines(db), 1);
        // The table the step made exists and is still empty.
        QCOMPARE(column(db, "SELECT count(*) FROM \"Проба\""), QVariantList{0});
    }

private:
#ifndef Q_OS_WIN
    // Runs `what` in a child process that has given root's rights up; its text comes back.
    static QString asOrdinaryUser(const std::function<QString()> &what)
    {
        // Without root rights, the call simply runs in this process.
        if (geteuid() != 0) return what();
        int fds[2];
        if (pipe(fds) != 0) return QStringLiteral("pipe");
        // The child runs `what` and sends its text back through the pipe; the parent reads that
        // text.
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            QByteArray msg = "setuid";
            // The group is dropped before the user, because once the user is given up the group
            // can no longer be changed. 65534 is used for both. If either call fails, the text
            // sent back is "setuid".
            if (setgid(65534) == 0 && setuid(65534) == 0) msg = what().toUtf8();
            if (write(fds[1], msg.constData(), msg.size()) < 0) _exit(1);
            // _exit leaves at once, so the child does not run the exit handlers or teardown of the
            // process it copied.
            _exit(0);
        }
        // The parent closes its write end, so read() reports end of file once the child exits.
        close(fds[1]);
        QByteArray msg;
        char buf[512];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, n);
        close(fds[0]);
        // Reaps the child, so it does not stay behind as a zombie.
        waitpid(pid, nullptr, 0);
        return QString::fromUtf8(msg);
    }
#endif
};

MIRAV_TEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
