// The command-line tool as a user runs it: odd arguments, files that are not ours.

#include "clock.h"
#include "dataset.h"
#include "delivered.h"
#include "demo.h"
#include "passwords.h"
#include "testdb.h"
#include "upgrade.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

class TstMiravdb : public QObject {
    Q_OBJECT

    struct Run {
        // Stays at -1 when the process runs past the time limit or does not exit normally, so a
        // test expecting 0, 1 or 2 fails instead of passing.
        int code = -1;
        QString out, err;
    };
    // Starts the built tool with the folder as its working directory, so relative names in args
    // such as "miravs.mdb" land in the test's temporary folder. Input goes to standard input and
    // the channel is then closed, so a tool reading a password sees the end of input rather than
    // waiting for more.
    static Run run(const QStringList &args, const QString &folder, const QByteArray &input = {})
    {
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral(MIRAVDB_PATH), args);
        p.write(input);
        p.closeWriteChannel();
        Run r;
        // After 60 seconds the Run goes back untouched: code -1 and both outputs empty.
        if (!p.waitForFinished(60000)) return r;
        // A crash is reported as -1, which no exit code the tests expect can match.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Every row of every table of ours but the accounts (their salts are random) and today's
    // journal (it ends when the demo is made), in row order, as the program reads it.
    static QStringList contents(mirav::Database &db)
    {
        QStringList out;
        for (const QString &table : mirav::Catalogue::instance().tableNames()) {
            if (table == QStringLiteral("Пользователи")) continue;
            // Each table is read through the program's own Dataset, so values pass through the
            // conversions the application applies, and a server database and a file can be
            // compared row for row.
            mirav::Dataset ds(db, QStringLiteral("probe"), table, mirav::Dataset::Writes::Batch);
            // The date goes between # signs in dd.MM.yyyy form. On 10 March 2026 the filter reads
            // [Дата] <> #10.03.2026#, which drops only that day's journal lines.
            if (table == QStringLiteral("Журнал")) ds.setFilter(QStringLiteral("[Дата] <> #") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + u'#');
            // A table that will not open gives a one-line list naming it, so a comparison of two
            // databases fails with that name in the message.
            if (!ds.open()) return {QStringLiteral("cannot open ") + table};
            for (int r = 0; r < ds.recordCount(); ++r) {
                QStringList row{table};
                for (int c = 0; c < ds.fieldCount(); ++c)
                    row << mirav::displayText(ds.def().fields[c].type, ds.valueAt(r, c)) + (ds.valueAt(r, c).isNull() ? QStringLiteral("∅") : QString());
                // Each row is joined as table|value|value…, so rows of different tables that hold
                // the same values never match.
                out << row.join(u'|');
            }
        }
        return out;
    }

private Q_SLOTS:
    // A usage error names what is wrong in its first line, then shows the usage; nothing is made.
    void oddArgumentsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        // No arguments at all: the first line of the error must still say what is missing.
        QTest::newRow("nothing") << QStringList() << "Не указана команда.";
        QTest::newRow("unknown command") << QStringList{"bogus"} << "Неизвестная команда «bogus».";
        // The command is checked before anything else, so an unknown command followed by a file
        // name is reported as an unknown command.
        QTest::newRow("unknown command with a file") << QStringList{"make", "a.mdb"} << "Неизвестная команда «make».";
        QTest::newRow("no file") << QStringList{"create"} << "create: не указан файл базы данных.";
        // An option standing where the file name belongs is not taken as the file name.
        QTest::newRow("option for a file") << QStringList{"create", "--force"} << "create: не указан файл базы данных.";
        QTest::newRow("option for a demo file") << QStringList{"demo", "--clients", "5"} << "demo: не указан файл базы данных.";
        QTest::newRow("negative clients") << QStringList{"demo", "a.mdb", "--clients", "-5"}
                                          << "demo: неверное значение --clients «-5», нужно целое число от 0 до 1000000.";
        QTest::newRow("clients not a number") << QStringList{"demo", "a.mdb", "--clients", "abc"}
                                              << "demo: неверное значение --clients «abc», нужно целое число от 0 до 1000000.";
        // A --clients with no value after it gives the same message as a bad number, with nothing
        // between the quotes.
        QTest::newRow("clients without a number") << QStringList{"demo", "a.mdb", "--clients"}
                                                  << "demo: неверное значение --clients «», нужно целое число от 0 до 1000000.";
        QTest::newRow("unknown option") << QStringList{"create", "a.mdb", "--fast"} << "create: неизвестный параметр «--fast».";
        QTest::newRow("import without files") << QStringList{"import"} << "import: не указан файл старой базы данных.";
        QTest::newRow("import without the new file") << QStringList{"import", "old.mdb"}
                                                     << "import: не указан файл новой базы данных.";
        QTest::newRow("user without an action") << QStringList{"user", "a.mdb"}
                                                << "user: не указано действие (list, add, passwd, remove).";
        // The refusal of a role names every role the tool accepts, in this order.
        QTest::newRow("user, unknown role") << QStringList{"user", "a.mdb", "add", "Иванов", "Кассир"}
                                            << "user add: неизвестная роль «Кассир». Роли: Администратор, Бухгалтер, "
                                               "Оператор, Механик, Программист.";
    }
    void oddArgumentsAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        // Each row gets a fresh empty folder, so the listing at the end shows only what the tool
        // itself left there.
        QTemporaryDir dir;
        const Run r = run(args, dir.path());
        // Exit code 2 marks a usage error. The tests in this file expect 1 for a command that was
        // understood but failed.
        QCOMPARE(r.code, 2);
        // lines.value() gives an empty string past the end, so an error only one line long fails
        // the comparison below instead of crashing the test.
        const QStringList lines = r.err.split(u'\n');
        QCOMPARE(lines.value(0), reason);
        QCOMPARE(lines.value(1), QStringLiteral("Использование:"));
        QVERIFY(r.out.isEmpty());
        // Hidden files are listed too, so a journal or lock file whose name begins with a dot
        // would also fail this check.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());   // nothing was made
    }

    // Help asked for is no error: the usage on standard output, exit 0, wherever the key stands.
    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        // --help placed after a full command line still only prints the usage: the check further
        // down shows a.mdb is not created.
        QTest::newRow("after a command") << QStringList{"create", "a.mdb", "--help"};
    }
    void help()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        const Run r = run(args, dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("Использование:\n")), qPrintable(r.out));
        // The usage must be printed in full, down to the import line, not just its heading.
        QVERIFY(r.out.contains(QStringLiteral("miravdb import OLD.mdb NEW.mdb")));
        QVERIFY(r.err.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A folder named like a database, a path whose folder is missing, and a foreign SQLite file
    // each end in exit 1, a failure rather than a usage error.
    void filesThatAreNotDatabases()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder.mdb"));
        Run r = run({"check", "folder.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("папка"), qPrintable(r.err));

        // The parent folder "missing" does not exist. The tool must report it and must not create
        // it.
        r = run({"create", "missing/x.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Нет папки"), qPrintable(r.err));

        // Somebody else's SQLite file: listed as lacking our tables, and left exactly as it was.
        const QString other = dir.filePath("other.db");
        mirav::test::makeForeignDatabase(other);
        // The same mask is applied here and at the end of the test, so only the bits it keeps are
        // compared.
        const auto perms = QFile::permissions(other) & 0x7077;
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The whole file is read into memory first, so any write by check, even one that only
        // touches the header, shows up in the byte comparison.
        const QByteArray before = f.readAll();
        f.close();
        r = run({"check", "other.db"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("таблица «Фирма»"), qPrintable(r.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(QFile::permissions(other) & 0x7077, perms);
    }

    // A damaged page is found by the check, which names the file and what it found; a pipe in
    // the file's place is refused at once instead of waited on.
    void checkFindsDamage()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("miravs.mdb");
        {
            mirav::test::TestDb t;
            // The recursive query counts from 1 to 1000 and inserts that many customers, each with
            // a name of 200 'x' characters. The table then spans many pages, so damaging one of
            // them hits rows that check has to read.
            t.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                   "INSERT INTO \"Заказчики\" (\"№\", \"Имя\") SELECT i, printf('%.200c', 'x') FROM n");
            // The test connection is closed before the copy, so the file is not copied while that
            // connection still has it open.
            t.db().close();
            QVERIFY(QFile::copy(t.path(), file));
        }
        // The undamaged copy must pass first, so the failure after damagePage can come only from
        // the damage.
        Run r = run({"check", "miravs.mdb"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        mirav::test::damagePage(file, "Заказчики");
        r = run({"check", "miravs.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("повреждена"), qPrintable(r.err));
        // The tool was given a relative name, yet the message must hold the full path inside the
        // temporary folder.
        QVERIFY(r.err.contains(file));
        // "полна" is what check prints when a database passes (see createThenCheck), so it must
        // not appear here.
        QVERIFY(!r.out.contains("полна"));
#ifndef Q_OS_WIN
        QVERIFY(QFile::remove(file));
        // A FIFO takes the file's place. Opening one for reading blocks until a writer appears, so
        // a tool that tried to open it would hang until run's 60-second limit.
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        r = run({"check", "miravs.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("не обычный файл"), qPrintable(r.err));
#endif
    }

#ifndef Q_OS_WIN
    // --force replaces a database file, never what only bears its name: a pipe or a device node
    // (as root, /dev/null would have become a file), a folder, or a link and what it names.
    void onlyARegularFileIsReplaced_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("kind");
        const QStringList create{"create", "target", "--force"};
        const QStringList import{"import", QStringLiteral(FIXTURES_DIR "/old_all.mdb"), "target", "--force", "--password",
                                 "530741qmur"};
        QTest::newRow("create over a pipe") << create << "pipe";
        QTest::newRow("create over a folder") << create << "folder";
        QTest::newRow("create over a link to a file") << create << "link";
        // The link names a file that does not exist, so the target looks absent, yet the tool must
        // not create a file through the link.
        QTest::newRow("create through a dangling link") << QStringList{"create", "target"} << "dangling";
        QTest::newRow("demo over a pipe") << QStringList{"demo", "target", "--clients", "1", "--force"} << "pipe";
        QTest::newRow("import over a pipe") << import << "pipe";
        QTest::newRow("import over a link to a file") << import << "link";
        // Dropping the item at index 3 removes "--force". The dangling-link row therefore runs as
        // import OLD target --password …, like the create row above it.
        QTest::newRow("import through a dangling link") << import.mid(0, 3) + import.mid(4) << "dangling";
    }
    void onlyARegularFileIsReplaced()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The paths are turned into bytes in the file system's encoding for the POSIX calls below.
        const QByteArray target = QFile::encodeName(dir.filePath("target"));
        const QByteArray named = QFile::encodeName(dir.filePath("named.mdb"));
        if (kind == u"pipe") QCOMPARE(::mkfifo(target.constData(), 0600), 0);
        if (kind == u"folder") QVERIFY(QDir(dir.path()).mkdir("target"));
        // For "link", named.mdb is created empty, so the link points at a real regular file. Its
        // size of 0 at the end shows nothing was written through the link.
        if (kind == u"link") QVERIFY(QFile(dir.filePath("named.mdb")).open(QIODevice::WriteOnly));
        // For "dangling", named.mdb is never created, so the link points at nothing.
        if (kind == u"link" || kind == u"dangling") QCOMPARE(::symlink(named.constData(), target.constData()), 0);
        struct stat before {};
        // lstat rather than stat, so the link itself is recorded and not what it names. stat would
        // fail on a dangling link.
        QCOMPARE(::lstat(target.constData(), &before), 0);

        const Run r = run(args, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("не обычный файл"), qPrintable(r.err));
        struct stat after {};
        QCOMPARE(::lstat(target.constData(), &after), 0);
        // The same mode and inode show the entry was neither removed nor recreated, not even as
        // the same kind of entry.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        // Nothing was written where the link points, nor beside the target.
        QCOMPARE(QFileInfo(dir.filePath("named.mdb")).size(), 0);
        // System is included so a pipe is counted as an entry. The count is 1 (the target) or 2
        // for "link" (target and named.mdb), so any temporary or journal file left beside them
        // raises it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
                 kind == u"link" ? 2 : 1);
    }
#endif

    // A log a crashed program left beside the file an import replaces would be played into the
    // new database, bringing back what the import replaced.
    void importReplacesAFileWithALeftOverLog()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("miravs.mdb");
        {
            mirav::Database db;
            QVERIFY(mirav::createDatabase(db, target, false).ok());
            // Customer 999999 marks the old database. If it turns up after the import, the old log
            // was played into the new file.
            QVERIFY(db.exec("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (999999, 'из прежней базы')").ok());
            QFile::remove(dir.filePath("log"));
            // The log is copied while db is still open, because it no longer exists once db is
            // closed, as the check after this block confirms.
            QVERIFY(QFile::copy(target + "-wal", dir.filePath("log")));
        }
        QVERIFY(!QFile::exists(target + "-wal"));
        // The saved log is put back beside the target under its log name, just as a crashed
        // program would leave it.
        QVERIFY(QFile::rename(dir.filePath("log"), target + "-wal"));
        const Run r = run({"import", QStringLiteral(FIXTURES_DIR "/old_all.mdb"), "miravs.mdb", "--force", "--password",
                           "530741qmur"},
                          dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
        mirav::Database db;
        QVERIFY(db.open(target).ok());
        QSqlQuery *q = nullptr;
        // The comparison "№" = 999999 gives 1 or 0 for each row, so the sum counts the marker
        // rows.
        QVERIFY(db.exec("SELECT count(*), sum(\"№\" = 999999) FROM \"Заказчики\"", {}, &q).ok() && q->next());
        // The import brought in rows of its own.
        QVERIFY(q->value(0).toInt() > 0);
        // No marker row survived, so the left-over log was not replayed.
        QCOMPARE(q->value(1).toInt(), 0);
        q->finish();
    }

    void createThenCheck()
    {
        QTemporaryDir dir;
        // A fixed --seed, and the summary must report exactly the 3 customers asked for.
        Run r = run({"demo", "miravs.mdb", "--clients", "3", "--seed", "7"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains("заказчиков 3"));
        // Creating over an existing file without --force is a failure (exit 1), not a usage error.
        r = run({"create", "miravs.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("уже существует"));
        r = run({"check", "miravs.mdb"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains("полна"));
        // The first line of check's output states the schema version the file holds.
        QVERIFY2(r.out.startsWith(QStringLiteral("Версия базы данных: %1.\n").arg(mirav::schemaVersion())), qPrintable(r.out));
    }

    // The upgrade from the shell: nothing to do on a database of this version, a newer one
    // refused and named so by check too.
    void upgradeCommand()
    {
        QTemporaryDir dir;
        Run r = run({"demo", "miravs.mdb", "--clients", "2"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = run({"upgrade", "miravs.mdb"}, dir.path());
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("версии %1, последней, какую знает программа: обновлять нечего").arg(mirav::schemaVersion())),
                 qPrintable(r.out + r.err));
        {
            mirav::Database db;
            QVERIFY(db.open(dir.filePath("miravs.mdb")).ok());
            // Version 70 is written as one newer than this program knows, as the expected messages
            // below state.
            QVERIFY(db.exec("UPDATE \"ВерсияБазы\" SET \"Версия\" = 70").ok());
        }
        r = run({"upgrade", "miravs.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("создана более новой версией программы (версия 70, эта программа знает версии до %1)")
                                    .arg(mirav::schemaVersion())),
                 qPrintable(r.err));
        r = run({"check", "miravs.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains("Версия базы данных: 70 (новее, чем знает эта программа"), qPrintable(r.out));
        // The refused upgrade left no .bak copy beside the file.
        QCOMPARE(QDir(dir.path()).entryList({"*.bak"}), QStringList());
        // upgrade is refused --force as a usage error, exit 2.
        r = run({"upgrade", "miravs.mdb", "--force"}, dir.path());
        QCOMPARE(r.code, 2);
    }

    // The demo has one account for each role, with the passwords the README lists, and a journal
    // of whole sessions in time order.
    void demoAccountsAndJournal()
    {
        QTemporaryDir dir;
        Run r = run({"demo", "miravs.mdb", "--clients", "40"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains("учётных записей 5"));
        // The demo's summary prints each login with its role and password, so a user can sign in
        // right away.
        QVERIFY2(r.out.contains("Вход в демонстрационную базу, пользователь (роль) — пароль: Сафина Гульнара Рашидовна "
                                "(Администратор) — 1111; Петрова Елена Викторовна (Бухгалтер) — 2222;"), qPrintable(r.out));
        mirav::Database db;
        QVERIFY(db.open(dir.filePath("miravs.mdb")).ok());
        const QList<QStringList> readme = {{"Сафина Гульнара Рашидовна", "Администратор", "1111"},
                                           {"Петрова Елена Викторовна", "Бухгалтер", "2222"},
                                           {"Галиев Ильдар Фаритович", "Оператор", "3333"},
                                           {"Нуриев Рустем Маратович", "Механик", "4444"},
                                           {"Хасанов Артур Ильдусович", "Программист", "5555"}};
        QSqlQuery *q = nullptr;
        // Ordered by number, the accounts must come out in the same order as the list above.
        QVERIFY(db.exec("SELECT \"Пользователь\", \"Права\", \"Пароль\" FROM \"Пользователи\" ORDER BY \"№\"", {}, &q).ok());
        for (const QStringList &a : readme) {
            QVERIFY(q->next());
            QCOMPARE(q->value(0).toString(), a[0]);
            QCOMPARE(q->value(1).toString(), a[1]);
            // What is stored is a password record, not the plain password, and the listed password
            // must verify against it.
            QVERIFY(mirav::Passwords::isRecord(q->value(2).toString()));
            QVERIFY(mirav::Passwords::verify(a[2], q->value(2).toString()).ok);
        }
        // Exactly the five accounts listed above, no more.
        QVERIFY(!q->next());
        q->finish();

        // Sessions: times rise, each "Запуск программы" is closed by "Выход из программы" first.
        QVERIFY(db.exec("SELECT \"Дата\" || ' ' || \"Время\", \"Действие\" FROM \"Журнал\" ORDER BY \"_rid\"", {}, &q).ok());
        QString last;
        bool open = false;
        int sessions = 0;
        while (q->next()) {
            const QString when = q->value(0).toString(), action = q->value(1).toString();
            // last starts empty, so the first line always passes. After that, each time must be no
            // earlier than the one before.
            QVERIFY2(when >= last, qPrintable(when + " < " + last));
            last = when;
            if (action == u"Запуск программы") {
                QVERIFY(!open);
                open = true;
                ++sessions;
            } else {
                // Any action other than the start must come inside an open session. Only the exit
                // closes it.
                QVERIFY2(open, qPrintable(action));
                if (action == u"Выход из программы") open = false;
            }
        }
        q->finish();
        // The last session was closed too.
        QVERIFY(!open);
        // Forty customers' worth of activity spans more than five sessions.
        QVERIFY(sessions > 5);
    }

    // A demo made at 10:30 on a working day: the firm at the VAT in force, every bill at the rate
    // of its own day, and no journal line after the moment it was made, that day's session
    // closed then.
    void demoMadeInTheMorning()
    {
        mirav::FixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(10, 30)));
        // The fixed clock is set globally, so fillDemo sees 10:30 on 10 March 2026 as "now".
        mirav::Clock::set(&clock);
        mirav::test::TestDb t;
        const auto counts = mirav::fillDemo(t.db(), {60, 1, {}});
        // The clock is reset before any check runs, so a failing check cannot leave the fixed
        // clock in place for the tests after this one.
        mirav::Clock::set(nullptr);
        QVERIFY2(counts.ok(), qPrintable(counts.status().toString()));
        // The firm carries the rate in force on the clock's date.
        QCOMPARE(t.scalar("SELECT \"НДС\" FROM \"Фирма\"").toInt(), 22);
        // Some bills predate 2026, so the check on rates below covers more than one period.
        QVERIFY(t.scalar("SELECT count(*) FROM \"Счёт\" WHERE \"Дата\" < '2026-01-01'").toInt() > 0);
        // Every bill must hold the rate of its own date. A bill of 2025-12-31 must hold 20, one of
        // 2026-01-01 must hold 22, and one of 2018 must hold 18.
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Счёт\" WHERE \"нНДС\" <> CASE WHEN \"Дата\" >= '2026-01-01' THEN 22 "
                          "WHEN \"Дата\" >= '2019-01-01' THEN 20 ELSE 18 END").toInt(), 0);
        // No journal line is later than the clock's moment.
        QCOMPARE(t.scalar("SELECT max(\"Дата\" || ' ' || \"Время\") FROM \"Журнал\"").toString(),
                 QStringLiteral("2026-03-10 10:30:00"));
        // The only line at exactly 10:30:00 on that day is the exit that closes the session.
        QCOMPARE(t.joined("SELECT \"Действие\" FROM \"Журнал\" WHERE \"Дата\" = '2026-03-10' AND \"Время\" = '10:30:00'"),
                 QStringLiteral("Выход из программы"));
        // Earlier days do have lines after 10:30, so the cut applies only to the day the demo was
        // made.
        QVERIFY(t.scalar("SELECT count(*) FROM \"Журнал\" WHERE \"Дата\" < '2026-03-10' AND \"Время\" > '10:30:00'").toInt() > 0);
    }

    // Accounts from the shell: roles are checked, the password is read from standard input and
    // stored as the login checks it.
    void userCommands()
    {
        QTemporaryDir dir;
        QCOMPARE(run({"create", "miravs.mdb"}, dir.path()).code, 0);
        // Returns each account as name/role/stored password. The list is empty if the file or the
        // query fails, so comparisons against it then fail.
        auto accounts = [&dir]() {
            mirav::Database db;
            QStringList out;
            if (!db.open(dir.filePath("miravs.mdb")).ok()) return out;
            QSqlQuery *q = nullptr;
            if (!db.exec("SELECT \"Пользователь\", \"Права\", \"Пароль\" FROM \"Пользователи\" ORDER BY \"№\"", {}, &q).ok()) return out;
            while (q->next()) out << q->value(0).toString() + u'/' + q->value(1).toString() + u'/' + q->value(2).toString();
            q->finish();
            return out;
        };
        // Roles are matched exactly as written: the lower-case form is refused with exit 2, and
        // the message lists the valid roles.
        Run r = run({"user", "miravs.mdb", "add", "Иванов И. И.", "администратор"}, dir.path(), "secret\n");
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("неизвестная роль «администратор»") && r.err.contains("Программист"), qPrintable(r.err));
        // The refused add left no account behind.
        QCOMPARE(accounts(), QStringList());
        // An action the tool does not know is a usage error, exit 2.
        r = run({"user", "miravs.mdb", "rename", "Иванов И. И."}, dir.path());
        QCOMPARE(r.code, 2);

        r = run({"user", "miravs.mdb", "add", "Иванов И. И.", "Администратор"}, dir.path(), "secret\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // A second account with the same name is allowed. A bare newline on standard input gives
        // an empty password.
        QVERIFY(run({"user", "miravs.mdb", "add", "Иванов И. И.", "Механик"}, dir.path(), "\n").code == 0);
        QStringList a = accounts();
        QCOMPARE(a.size(), 2);
        // The stored password carries the pbkdf2-sha256 record prefix, never the plain text.
        QVERIFY(a[0].startsWith("Иванов И. И./Администратор/pbkdf2-sha256$"));
        QVERIFY(mirav::Passwords::verify("secret", a[0].section(u'/', 2)).ok);
        QVERIFY(mirav::Passwords::verify("", a[1].section(u'/', 2)).ok);   // an empty password is hashed too
        r = run({"user", "miravs.mdb", "list"}, dir.path());
        // list prints number, role and name separated by tabs.
        QVERIFY(r.out.contains("№1\tАдминистратор\tИванов И. И.") && r.out.contains("№2\tМеханик\tИванов И. И."));
        // Password records are never shown by list.
        QVERIFY(!r.out.contains("pbkdf2"));

        // Two accounts share the name: they are told apart by number.
        r = run({"user", "miravs.mdb", "passwd", "Иванов И. И."}, dir.path(), "new\n");
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("№1, №2"), qPrintable(r.err));
        // "№2" picks the account by its number.
        QVERIFY(run({"user", "miravs.mdb", "passwd", "№2"}, dir.path(), "new\n").code == 0);
        QVERIFY(mirav::Passwords::verify("new", accounts()[1].section(u'/', 2)).ok);
        QVERIFY(run({"user", "miravs.mdb", "remove", "№1"}, dir.path()).code == 0);
        a = accounts();
        QCOMPARE(a.size(), 1);
        QVERIFY(a[0].startsWith("Иванов И. И./Механик/"));
        // Removing an account that does not exist is a failure, exit 1, with a message naming the
        // account.
        r = run({"user", "miravs.mdb", "remove", "Петров"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("Учётной записи «Петров» нет."));
    }

    // The database libpq names: built whole, refused a second time without --force, checked,
    // and filled by an import that keeps the old numbers and numbers new rows after them.
    void serverDatabase()
    {
        // Runs only where the test setup reports a server. Otherwise the test is skipped.
        if (!mirav::test::onServer()) QSKIP("server databases only");
        QTemporaryDir dir;
        const QString name = mirav::test::createServerDatabase();
        // The old value is kept so it can be restored. The tool started by run inherits this
        // environment and so connects to the fresh database.
        const QByteArray before = qgetenv("PGDATABASE");
        qputenv("PGDATABASE", name.toUtf8());
        // With --server no file name is given: the database comes from the environment.
        Run r = run({"create", "--server"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(name), qPrintable(r.out));
        r = run({"check", "--server"}, dir.path());
        QVERIFY2(r.code == 0 && r.out.contains("полна") && r.out.contains("Версия базы данных: "), qPrintable(r.err));
        r = run({"upgrade", "--server"}, dir.path());
        QVERIFY2(r.code == 0 && r.out.contains("обновлять нечего"), qPrintable(r.out + r.err));
        // The database already exists, so the demo is refused with exit 1, and the message points
        // to --force.
        r = run({"demo", "--server", "--clients", "3"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("--force"), qPrintable(r.err));
        // The demo streamed onto the server is the demo of a file, row for row; the program's next
        // device is numbered after the demo's.
        r = run({"demo", "--server", "--force", "--clients", "40"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = run({"check", "--server"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
        // The same demo with the same number of customers, made as a file, is the reference for
        // the server's contents.
        r = run({"demo", "file.mdb", "--clients", "40"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        {
            mirav::ConnectionSettings s;
            s.engine = mirav::Engine::PostgreSQL;
            s.databaseName = name;
            mirav::Database server, file;
            QVERIFY(server.open(QString(), s).ok());
            QVERIFY(file.open(dir.filePath("file.mdb")).ok());
            const QStringList onServer = contents(server), inFile = contents(file);
            // More than 1000 rows, so the comparison below is not met by two nearly empty
            // databases.
            QVERIFY(inFile.size() > 1000);
            QCOMPARE(onServer, inFile);
            QSqlQuery *q = nullptr;
            // A new device inserted on the server returns the number it was given.
            QVERIFY(server.exec("INSERT INTO \"Аппараты\" (\"№Заказчика\") VALUES (1) RETURNING \"№\"", {}, &q).ok() && q->next());
            const int next = q->value(0).toInt();
            q->finish();
            QVERIFY(server.exec("SELECT max(\"№\") FROM \"Аппараты\" WHERE \"№\" <> ?", {next}, &q).ok() && q->next());
            // The new number must follow the demo's highest one. If the demo's last device is 120,
            // the insert must get 121.
            QCOMPARE(next, q->value(0).toInt() + 1);
            q->finish();
        }
        // The import replaces the server database's contents, as --force allows.
        r = run({"import", QStringLiteral(FIXTURES_DIR "/old_all.mdb"), "--server", "--force", "--password", "530741qmur"},
                dir.path());
        // PGDATABASE is restored before the result is checked, so a failed check does not leave it
        // set for later tests.
        qputenv("PGDATABASE", before);
        QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
        {
            mirav::ConnectionSettings s;
            s.engine = mirav::Engine::PostgreSQL;
            s.databaseName = name;
            mirav::Database db;
            QVERIFY(db.open(QString(), s).ok());
            QSqlQuery *q = nullptr;
            QVERIFY(db.exec("SELECT max(\"Код\") FROM \"Услуги\"", {}, &q).ok() && q->next());
            // The highest service code comes from the imported data, which keeps its old numbers.
            const int kept = q->value(0).toInt();
            q->finish();
            QVERIFY(kept > 0);
            QVERIFY(db.exec("INSERT INTO \"Услуги\" (\"Наименование\") VALUES ('новая') RETURNING \"Код\"", {}, &q).ok() && q->next());
            // A new service is numbered right after the highest imported code.
            QCOMPARE(q->value(0).toInt(), kept + 1);
            q->finish();
        }
        // The server database made for this test is dropped at the end.
        mirav::test::dropServerDatabase(name);
    }
};

MIRAV_TEST_GUILESS_MAIN(TstMiravdb)
#include "tst_miravdb.moc"
