// The command-line tool as a user runs it: odd arguments, files that are not ours.

#include "testdb.h"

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
        int code = -1;
        QString out, err;
    };
    static Run run(const QStringList &args, const QString &folder)
    {
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral(MIRAVDB_PATH), args);
        Run r;
        if (!p.waitForFinished(60000)) return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private Q_SLOTS:
    void oddArgumentsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing") << QStringList() << "Использование";
        QTest::newRow("no file") << QStringList{"create"} << "Использование";
        QTest::newRow("option for a file") << QStringList{"create", "--force"} << "Не указан файл";
        QTest::newRow("option for a demo file") << QStringList{"demo", "--clients", "5"} << "Не указан файл";
        QTest::newRow("negative clients") << QStringList{"demo", "a.mdb", "--clients", "-5"} << "«-5»";
        QTest::newRow("clients not a number") << QStringList{"demo", "a.mdb", "--clients", "abc"} << "«abc»";
        QTest::newRow("clients without a number") << QStringList{"demo", "a.mdb", "--clients"} << "--clients";
        QTest::newRow("too many clients") << QStringList{"demo", "a.mdb", "--clients", "99999999"} << "от 0 до 1000000";
        QTest::newRow("unknown option") << QStringList{"create", "a.mdb", "--fast"} << "--fast";
        QTest::newRow("unknown command") << QStringList{"make", "a.mdb"} << "make";
    }
    void oddArgumentsAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const Run r = run(args, dir.path());
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());   // nothing was made
    }

    void filesThatAreNotDatabases()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder.mdb"));
        Run r = run({"check", "folder.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("папка"), qPrintable(r.err));

        r = run({"create", "missing/x.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Нет папки"), qPrintable(r.err));

        // Somebody else's SQLite file: listed as lacking our tables, and left exactly as it was.
        const QString other = dir.filePath("other.db");
        mirav::test::makeForeignDatabase(other);
        const auto perms = QFile::permissions(other) & 0x7077;
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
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
            t.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                   "INSERT INTO \"Заказчики\" (\"№\", \"Имя\") SELECT i, printf('%.200c', 'x') FROM n");
            t.db().close();
            QVERIFY(QFile::copy(t.path(), file));
        }
        Run r = run({"check", "miravs.mdb"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        mirav::test::damagePage(file, "Заказчики");
        r = run({"check", "miravs.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("повреждена"), qPrintable(r.err));
        QVERIFY(r.err.contains(file));
        QVERIFY(!r.out.contains("полна"));
#ifndef Q_OS_WIN
        QVERIFY(QFile::remove(file));
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        r = run({"check", "miravs.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("не обычный файл"), qPrintable(r.err));
#endif
    }

    void createThenCheck()
    {
        QTemporaryDir dir;
        Run r = run({"demo", "miravs.mdb", "--clients", "3", "--seed", "7"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains("заказчиков 3"));
        r = run({"create", "miravs.mdb"}, dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("уже существует"));
        r = run({"check", "miravs.mdb"}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains("полна"));
    }
};

QTEST_GUILESS_MAIN(TstMiravdb)
#include "tst_miravdb.moc"
