#include "backup.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace mirav;

namespace {
void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}
QStringList baks(const QString &folder)
{
    return QDir(folder).entryList({"*.bak"}, QDir::Files, QDir::Name);
}
// Clients in a copy: the file opened, or the server's dump restored into a database of its own.
int clientsInCopy(const test::TestDb &t, const QString &copy)
{
    ConnectionSettings s = t.settings();
    QString restored;
    if (test::onServer()) {
        restored = s.databaseName = test::createServerDatabase();
        QProcess restore;
        restore.setProcessChannelMode(QProcess::MergedChannels);
        restore.start(QStringLiteral("pg_restore"), {QStringLiteral("--no-owner"), QStringLiteral("-d"), restored, copy});
        if (!restore.waitForFinished(60000) || restore.exitCode() != 0) qWarning() << restore.readAll();
    }
    int n = -1;
    {
        Database db;
        QSqlQuery *q = nullptr;
        if (db.open(copy, s).ok() && db.exec("SELECT count(*) FROM \"Заказчики\"", {}, &q).ok() && q->next()) n = q->value(0).toInt();
        if (q) q->finish();
    }
    if (!restored.isEmpty()) test::dropServerDatabase(restored);
    return n;
}

int journalLines(test::TestDb &t)
{
    return t.scalar("SELECT count(*) FROM \"Журнал\" WHERE \"Действие\" = 'Резервирование базы данных'").toInt();
}
// One start-up copy to its end; nothing when it is switched off.
std::optional<BackupOutcome> startupBackup(Database &db, const QString &folder, const QDate &today, const QVariant &enabled,
                                           const QVariant &keepDays, const QString &user)
{
    auto b = StartupBackup::start(db, folder, today, enabled, keepDays, user);
    if (!b) return std::nullopt;
    b->wait();
    return b->outcome();
}
} // namespace

class TstBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameDayOverwritesAndCopyIsADatabase()
    {
        test::TestDb t;
        const QDate day(2006, 3, 15);
        QVERIFY(startupBackup(t.db(), t.folder(), day, true, 10, "Иванов").has_value());
        t.exec("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (1, 'после первой копии')");
        const auto second = startupBackup(t.db(), t.folder(), day, true, 10, "Иванов");
        QVERIFY(second.has_value());
        QCOMPARE(baks(t.folder()), QStringList{"miravs_15.03.2006.bak"});
        QCOMPARE(journalLines(t), 2);
        QCOMPARE(t.scalar("SELECT \"Пользователь\" FROM \"Журнал\"").toString(), QStringLiteral("Иванов"));
        // The copy of the second start holds what was written before it, and opens.
        QCOMPARE(clientsInCopy(t, second->copy), 1);
#ifndef Q_OS_WIN
        QCOMPARE(QFileInfo(second->copy).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
#endif
    }

    void copiesOnItsOwnThreadAndJournalsEvenAFailure()
    {
        test::TestDb t;
        auto b = StartupBackup::start(t.db(), t.folder(), QDate(2006, 3, 15), true, 10, "Иванов");
        QVERIFY(b);
        QSignalSpy done(b.get(), &StartupBackup::finished);
        // The caller goes on at once; the end arrives through its event loop.
        QVERIFY(b->isRunning());
        QCOMPARE(journalLines(t), 0);
        QVERIFY(done.wait(10000));
        QVERIFY(!b->isRunning());
        QCOMPARE(b->outcome().copy, QDir(t.folder()).filePath("miravs_15.03.2006.bak"));
        QCOMPARE(journalLines(t), 1);

        // A copy that cannot be written is silent, and journalled as not made, with the reason.
        const QString missing = t.folder() + "/нет такой папки";
        const auto failed = startupBackup(t.db(), missing, QDate(2006, 3, 16), true, 10, "Иванов");
        QVERIFY(failed.has_value());
        QVERIFY(failed->copy.isEmpty());
        QCOMPARE(journalLines(t), 1);
        const QString lastLine = "SELECT \"Действие\" FROM \"Журнал\" ORDER BY \"_rid\" DESC LIMIT 1";
        QCOMPARE(t.scalar(lastLine).toString(),
                 "Резервирование базы данных не выполнено: нет папки «" + QDir::toNativeSeparators(missing) + "»");
        QCOMPARE(baks(t.folder()), QStringList{"miravs_15.03.2006.bak"});

        // The day's name taken by a folder: the copy cannot be put in place.
        QVERIFY(QDir(t.folder()).mkdir("miravs_17.03.2006.bak"));
        QVERIFY(startupBackup(t.db(), t.folder(), QDate(2006, 3, 17), true, 10, "Иванов")->copy.isEmpty());
        const QString said = t.scalar(lastLine).toString();
        QVERIFY2(said.startsWith("Резервирование базы данных не выполнено: не уда") &&
                     said.contains("«" + QDir::toNativeSeparators(t.folder() + "/miravs_17.03.2006.bak") + "»"),
                 qPrintable(said));
        QCOMPARE(journalLines(t), 1);
        QVERIFY(QDir(t.folder()).entryList({"*.part*"}, QDir::AllEntries).isEmpty());
    }

    // The day's earlier copy is replaced in one step: a new copy that cannot be put in place
    // leaves the old one whole.
    void replacingKeepsTheOldCopyUntilTheNewOneIsIn()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath("miravs_15.03.2006.bak"), fresh = dir.filePath("miravs_15.03.2006.bak.part");
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old copy");
        f.close();
        QVERIFY(!replaceFile(dir.filePath("missing.part"), old));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old copy"));
        f.close();
        QFile n(fresh);
        QVERIFY(n.open(QIODevice::WriteOnly));
        n.write("new copy");
        n.close();
        QVERIFY(replaceFile(fresh, old));
        QVERIFY(!QFile::exists(fresh));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("new copy"));
    }

    void retentionDeletesOldestOwnCopiesOnly()
    {
        test::TestDb t;
        // The names sort by day of month; the oldest by date is 15.03.2006.
        touch(t.folder() + "/miravs_01.12.2006.bak");
        touch(t.folder() + "/miravs_15.03.2006.bak");
        touch(t.folder() + "/miravs_20.11.2006.bak");
        touch(t.folder() + "/archive.bak");          // somebody else's
        touch(t.folder() + "/miravs_old.bak");
        const auto out = startupBackup(t.db(), t.folder(), QDate(2006, 12, 2), true, 3, QString());
        QVERIFY(out.has_value());
        QCOMPARE(out->removed, QStringList{"miravs_15.03.2006.bak"});
        QCOMPARE(baks(t.folder()), QStringList({"archive.bak", "miravs_01.12.2006.bak", "miravs_02.12.2006.bak",
                                                "miravs_20.11.2006.bak", "miravs_old.bak"}));
        // Several surplus copies go at one start.
        const auto out2 = startupBackup(t.db(), t.folder(), QDate(2006, 12, 3), true, 1, QString());
        QCOMPARE(out2->removed.size(), 3);
        QCOMPARE(baks(t.folder()), QStringList({"archive.bak", "miravs_03.12.2006.bak", "miravs_old.bak"}));
    }

    // A desk without pg_dump leaves copies of a server database to the server, and says so once.
    void serverWithoutPgDump()
    {
        if (!test::onServer()) QSKIP("server databases only");
        test::TestDb t;
        touch(t.folder() + "/miravs_01.01.2006.bak");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", t.folder().toUtf8());
        const auto out = startupBackup(t.db(), t.folder(), QDate(2006, 12, 2), true, 1, QString());
        qputenv("PATH", path);
        QVERIFY(out.has_value());
        QVERIFY(out->copy.isEmpty());
        QVERIFY(out->removed.isEmpty());
        QCOMPARE(baks(t.folder()), QStringList{"miravs_01.01.2006.bak"});
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Журнал\"").toInt(), 1);
        QVERIFY(t.scalar("SELECT \"Действие\" FROM \"Журнал\"").toString().contains("pg_dump"));
    }

#ifndef Q_OS_WIN
    // The copy holds every client's data: nobody but the owner may read it at any moment of its
    // writing, not only once it is done.
    void copyIsTheOwnersFromItsFirstByte()
    {
        test::TestDb t;
        if (test::onServer())
            t.exec("INSERT INTO \"Журнал\" (\"Действие\") SELECT repeat(md5(random()::text), 60) FROM generate_series(1, 20000)");
        else
            t.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                   "INSERT INTO \"Журнал\" (\"Действие\") SELECT hex(randomblob(1000)) FROM n");
        const QByteArray part = QFile::encodeName(t.folder() + "/miravs_15.03.2006.bak.part");
        std::atomic<bool> stop{false};
        std::atomic<int> seenMode{-1};
        std::thread watcher([&] {
            struct stat st;
            while (!stop)
                if (::stat(part.constData(), &st) == 0) {
                    seenMode = int(st.st_mode & 0777);
                    return;
                }
        });
        const auto out = startupBackup(t.db(), t.folder(), QDate(2006, 3, 15), true, 10, QString());
        stop = true;
        watcher.join();
        QVERIFY(out && !out->copy.isEmpty());
        QVERIFY2(seenMode >= 0, "the copy was written too fast to be seen");
        QCOMPARE(seenMode & 077, 0);
        QVERIFY(!QFile::exists(QString::fromLocal8Bit(part)));
    }
#endif

    // What a killed copy left goes at the next start, whether copies are made or not, and never
    // counts as a copy.
    void leftoversOfACutShortCopyGo()
    {
        test::TestDb t;
        touch(t.folder() + "/miravs_01.01.2006.bak");
        touch(t.folder() + "/miravs_02.01.2006.bak.part");
        touch(t.folder() + "/miravs_02.01.2006.bak.part-journal");
        touch(t.folder() + "/notes.part");   // not ours
        QVERIFY(!startupBackup(t.db(), t.folder(), QDate(2006, 1, 3), false, 1, QString()).has_value());
        QCOMPARE(QDir(t.folder()).entryList({"*.bak*", "*.part"}, QDir::Files, QDir::Name),
                 QStringList({"miravs_01.01.2006.bak", "notes.part"}));
    }

    void switchedOffOrBadCount()
    {
        test::TestDb t;
        touch(t.folder() + "/miravs_01.01.2006.bak");
        QVERIFY(!startupBackup(t.db(), t.folder(), QDate(2006, 12, 2), false, 1, QString()).has_value());
        QVERIFY(!startupBackup(t.db(), t.folder(), QDate(2006, 12, 2), QVariant(), 1, QString()).has_value());
        QCOMPARE(baks(t.folder()), QStringList{"miravs_01.01.2006.bak"});
        QCOMPARE(journalLines(t), 0);
        // Empty or not a whole number: a copy is made and every copy stays.
        for (const QVariant &keep : {QVariant(), QVariant("десять"), QVariant("2.5")})
            QVERIFY(startupBackup(t.db(), t.folder(), QDate(2006, 12, 2), true, keep, QString()).has_value());
        QCOMPARE(baks(t.folder()), QStringList({"miravs_01.01.2006.bak", "miravs_02.12.2006.bak"}));
        QCOMPARE(journalLines(t), 3);
    }
};

MIRAV_TEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
