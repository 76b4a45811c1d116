#include "datamodule.h"
#include "delivered.h"
#include "testdb.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace mirav;

namespace {

QByteArray head(const QString &path, int size)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.read(size);
}

#ifndef Q_OS_WIN
// The message of opening `path` as an ordinary user. Root may write anywhere, so under root
// the open runs in a child process that gives its rights up first.
QString openMessageAsUser(const QString &path)
{
    if (geteuid() != 0) return Database().open(path).message();
    int fds[2];
    if (pipe(fds) != 0) return QStringLiteral("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QByteArray msg = "setuid";
        if (setgid(65534) == 0 && setuid(65534) == 0) msg = Database().open(path).message().toUtf8();
        if (write(fds[1], msg.constData(), msg.size()) < 0) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    QByteArray msg;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, n);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return QString::fromUtf8(msg);
}
#endif

} // namespace

class TstSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newDatabaseIsComplete()
    {
        test::TestDb t;
        QCOMPARE(t.db().missingObjects(), QStringList());
        // Such a file opens for work: nothing the program needs is missing from it.
        Database again;
        const Status opened = again.open(t.path(), t.settings());
        QVERIFY2(opened.ok(), qPrintable(opened.toString()));
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Фирма\"").toInt(), 1);
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Пользователи\"").toInt(), 0);
        for (const QString &name : requiredServiceNames())
            QCOMPARE(t.scalar("SELECT count(*) FROM \"Услуги\" WHERE \"Наименование\" = ?", {name}).toInt(), 1);
        DataModule dm(t.db());
        QVERIFY(dm.openAll().ok());
        QCOMPARE(dm.Rekvesit.value("РезервДней").toInt(), 10);
        QCOMPARE(dm.Rekvesit.value("ЕжемесячнаяОплата").toBool(), true);
        QVERIFY(dm.Rekvesit.value("ДоговорККМ").toString().contains("{[Договор№]}"));
        QCOMPARE(dm.NewPusk.recordCount(), 4);
        // Names are matched without regard to case, Cyrillic too.
        QCOMPARE(dm.Rekvesit.value("резервдней").toInt(), 10);
        QCOMPARE(dm.Rekvesit.value("[БАЗАТИП]").toInt(), 0);
        for (int kind = 0; kind < 3; ++kind)
            for (bool archive : {false, true}) QVERIFY(dm.openRegister(BaseType(kind), archive).ok());
    }

    void refusesFilesThatAreNotOurs()
    {
        if (test::onServer()) QSKIP("files of the embedded engine only");
        QTemporaryDir dir;
        Database db;
        const QString missing = dir.filePath("miravs.mdb");
        Status st = db.open(missing);
        QVERIFY(!st.ok());
        QVERIFY(st.message().contains(missing));

        const QString jet = dir.filePath("jet.mdb");
        {
            QFile f(jet);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray("\x00\x01\x00\x00", 4) + "Standard Jet DB" + QByteArray(200, '\0'));
        }
        st = db.open(jet);
        QVERIFY(!st.ok());
        QVERIFY(st.message().contains("Jet"));
        QVERIFY(st.message().contains(jet));

        const QString junk = dir.filePath("junk.mdb");
        {
            QFile f(junk);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(4096, 'z'));
        }
        st = db.open(junk);
        QVERIFY(!st.ok());
        QVERIFY(st.message().contains(junk));

        st = db.open(dir.path());
        QVERIFY(!st.ok());
        QVERIFY(st.message().contains("папка"));

        // A cut-off copy of a real database: said to be damaged, and nothing else is printed.
        test::TestDb t;
        t.db().close();
        const QString cut = dir.filePath("cut.mdb");
        {
            QFile f(cut);
            f.open(QIODevice::WriteOnly);
            f.write(head(t.path(), 5000));
        }
        QTest::failOnWarning(QRegularExpression("."));
        st = db.open(cut);
        QVERIFY(!st.ok());
        QVERIFY(st.message().contains("повреждён"));

        // An existing file is not replaced without being told to.
        st = createDatabase(db, junk, false);
        QVERIFY(!st.ok());
        QVERIFY(st.message().contains("существует"));
        QVERIFY(createDatabase(db, junk, true).ok());
    }

    void lookingAtAFileChangesNothingInIt()
    {
        if (test::onServer()) QSKIP("files of the embedded engine only");
        QTemporaryDir dir;
        const QString other = dir.filePath("other.db");
        test::makeForeignDatabase(other);
        const auto perms = QFile::permissions(other) & 0x7077;
        const QByteArray before = head(other, 100);
        {
            Database db;
            QVERIFY(db.open(other, {}, Database::Access::ReadOnly).ok());
            QVERIFY(db.missingObjects().contains(QStringLiteral("таблица «Фирма»")));
        }
        QCOMPARE(QFile::permissions(other) & 0x7077, perms);
        QCOMPARE(head(other, 100), before);   // the journal mode is part of the header

        // Opening for work keeps the file to its owner, and never makes a protected file writable.
        test::TestDb t;
        t.db().close();
        QFile::setPermissions(t.path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        Database db;
        db.open(t.path());
        QCOMPARE(QFile::permissions(t.path()) & 0x7077, QFileDevice::ReadOwner);
    }

    // Opened for work, another program's file is refused before anything in it changes: no
    // journal mode of ours, no rights taken away, no journal files beside it.
    void anotherProgramsFileIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString other = dir.filePath("miravs.mdb");
        test::makeForeignDatabase(other);
        const auto perms = QFile::permissions(other);
        const QByteArray before = head(other, 100);
        Database db;
        const Status st = db.open(other);
        QVERIFY(!st.ok());
        QVERIFY2(st.message().contains(QStringLiteral("другой программы")), qPrintable(st.message()));
        QVERIFY(st.message().contains(other));
        QVERIFY(!db.isOpen());
        QCOMPARE(head(other, 100), before);
        QCOMPARE(QFile::permissions(other), perms);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"miravs.mdb"});

        // Our own file with a view gone is named for what it lacks.
        test::TestDb t;
        t.exec("DROP VIEW \"Поверка\"");
        t.db().close();
        const Status incomplete = db.open(t.path(), t.settings());
        QVERIFY(!incomplete.ok());
        QVERIFY2(incomplete.message().contains(QStringLiteral("«Поверка»")), qPrintable(incomplete.message()));
        QVERIFY(incomplete.message().contains(QStringLiteral("miravdb check")));
    }

    // Another program holding the write lock is named as such, not as a failed write.
    void busyDatabaseIsExplained()
    {
        test::TestDb t;
        Database other;
        QVERIFY(other.open(t.path(), t.settings()).ok());
        // The file's write lock, or the row's lock on a server.
        const QString write = QStringLiteral("UPDATE \"Фирма\" SET \"Договор№\" = \"Договор№\" + 1");
        QVERIFY(other.begin(TxMode::Immediate).ok());
        QVERIFY(other.exec(write).ok());
        const Status st = t.db().exec(write);
        QVERIFY(!st.ok());
        QVERIFY2(st.message().contains(QStringLiteral("занята другой программой")), qPrintable(st.message()));
        QVERIFY(st.message().contains(t.db().shownName()));
        other.rollback();
        QVERIFY(t.db().exec(write).ok());
    }

#ifndef Q_OS_WIN
    // A pipe named like the database would keep the program waiting for ever.
    void onlyARegularFileIsOpened()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("miravs.mdb");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        for (Database::Access access : {Database::Access::ReadWrite, Database::Access::ReadOnly}) {
            const Status st = Database().open(fifo, {}, access);
            QVERIFY(!st.ok());
            QVERIFY2(st.message().contains(QStringLiteral("не обычный файл")), qPrintable(st.message()));
        }
    }

    // A file readable by all (copied in, or made before its rights were kept) and the log and
    // index SQLite keeps beside it are the owner's before anything is written into them.
    void workingFilesAreTheOwnersBeforeTheFirstWrite_data()
    {
        QTest::addColumn<bool>("staleLogs");
        QTest::newRow("file readable by all") << false;
        QTest::newRow("log and index left readable by all") << true;
    }
    void workingFilesAreTheOwnersBeforeTheFirstWrite()
    {
        if (test::onServer()) QSKIP("files of the embedded engine only");
        QFETCH(bool, staleLogs);
        test::TestDb t;
        t.db().close();
        const QString file = t.path();
        const QStringList files{file, file + "-wal", file + "-shm"};
        const auto readableByAll = QFileDevice::Permissions(0x6644);
        QFile::setPermissions(file, readableByAll);
        for (const QString &log : files.mid(1)) {
            QFile::remove(log);
            if (staleLogs) {
                QFile f(log);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.close();
                QFile::setPermissions(log, readableByAll);
            }
        }
        const mode_t umaskBefore = ::umask(022);
        Database db;
        const Status opened = db.open(file);
        ::umask(umaskBefore);
        QVERIFY2(opened.ok(), qPrintable(opened.toString()));
        QVERIFY(db.exec("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (1, 'Иванов')").ok());
        for (const QString &f : files) {
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));
            QCOMPARE(QFile::permissions(f) & 0x0077, QFileDevice::Permissions());
        }
    }

    void readOnlyDatabaseIsRefusedAtOpening()
    {
        if (test::onServer()) QSKIP("files of the embedded engine only");
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
        const QString file = dir.filePath("miravs.mdb");
        {
            Database db;
            QVERIFY(createDatabase(db, file, false).ok());
        }
        const auto everybody = QFileDevice::Permissions(0x6666);
        QFile::setPermissions(file, QFileDevice::Permissions(0x4444));
        QString msg = openMessageAsUser(file);
        QVERIFY2(msg.contains("защищён от записи"), qPrintable(msg));

        // Without the right to write its folder SQLite cannot keep its journal beside the file.
        QFile::setPermissions(file, everybody);
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7555));
        msg = openMessageAsUser(file);
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
        QVERIFY2(msg.contains("Нет права записи в папку"), qPrintable(msg));
        QVERIFY(!msg.contains("повреждён"));
    }
#endif

    // Each way a server connection fails ends in a message that says what to mend, names the
    // server, and never shows the password.
    void serverFailuresAreExplained_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");   // "=": the test's own; "-": an empty one
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("drop");       // an object dropped first
        QTest::addColumn<QStringList>("said");
        QTest::newRow("unreachable") << "127.0.0.1" << 1 << "=" << "" << ""
                                     << QStringList{"127.0.0.1:1", "не отвечает", "mirav.ini"};
        QTest::newRow("wrong password") << "" << 0 << "=" << "неверный:пароль" << ""
                                        << QStringList{"не принял пароль пользователя", "~/.pgpass"};
        QTest::newRow("no such database") << "" << 0 << "нет_такой_базы" << "" << ""
                                          << QStringList{"нет базы данных «нет_такой_базы»", "miravdb create --server"};
        QTest::newRow("no tables") << "" << 0 << "-" << "" << "" << QStringList{"нет таблиц программы", "miravdb create --server"};
        QTest::newRow("a view missing") << "" << 0 << "=" << "" << "Поверка"
                                        << QStringList{"нет: представление «Поверка»", "miravdb check --server"};
    }
    void serverFailuresAreExplained()
    {
        if (!test::onServer()) QSKIP("server connections only");
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, password);
        QFETCH(QString, drop);
        QFETCH(QStringList, said);
        test::TestDb t;
        ConnectionSettings s = t.settings();
        QString empty;
        if (database == u"-") s.databaseName = empty = test::createServerDatabase();
        else if (database != u"=") s.databaseName = database;
        s.host = host;
        s.port = port;
        s.serverPassword = password;
        if (!drop.isEmpty()) t.exec(QStringLiteral("DROP VIEW \"%1\"").arg(drop));
        Database db;
        const Status st = db.open(QString(), s);
        if (!empty.isEmpty()) test::dropServerDatabase(empty);
        if (!password.isEmpty() && st.ok()) QSKIP("this server lets the user in without a password");
        QVERIFY(!st.ok());
        for (const QString &part : said) QVERIFY2(st.message().contains(part), qPrintable(st.message()));
        if (!password.isEmpty()) QVERIFY(!st.toString().contains(password));
        QVERIFY(!db.isOpen());
    }

    // The server's database is made only where no tables stand, unless told to replace ours.
    void serverCreateRefusesATableFullDatabase()
    {
        if (!test::onServer()) QSKIP("server databases only");
        test::TestDb t;
        t.exec("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (1, 'Иванов')");
        Database other;
        Status st = other.create(QString(), false, t.settings());
        QVERIFY(!st.ok());
        QVERIFY2(st.message().contains("уже есть таблицы") && st.message().contains("--force"), qPrintable(st.message()));
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), 1);
        st = other.create(QString(), true, t.settings());
        QVERIFY2(st.ok(), qPrintable(st.toString()));
        QCOMPARE(other.missingObjects(), QStringList());
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), 0);
    }

    // A server password is read from the settings file only when nobody else can read the file.
    void serverPasswordOnlyFromAPrivateFile()
    {
#ifdef Q_OS_WIN
        QSKIP("no owner-only rights to check");
#endif
        QTemporaryDir dir;
        const QString ini = dir.filePath("mirav.ini");
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[database]\nengine=postgresql\nhost=db.local\nport=5433\nname=mirav\nserverpassword=s3cret\n");
        }
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        ConnectionSettings s = ConnectionSettings::load(ini);
        QCOMPARE(s.engine, Engine::PostgreSQL);
        QCOMPARE(s.host, QStringLiteral("db.local"));
        QCOMPARE(s.port, 5433);
        QVERIFY(s.serverPassword.isEmpty());
        QCOMPARE(s.ignoredPasswordFile, QFileInfo(ini).absoluteFilePath());
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        s = ConnectionSettings::load(ini);
        QCOMPARE(s.serverPassword, QStringLiteral("s3cret"));
        QVERIFY(s.ignoredPasswordFile.isEmpty());
    }

    // A service stored without its flag belongs to the "not by default" lists: in a new file, through
    // a dataset, and in an older file whose flag column still allows an empty value.
    void flagLeftOutIsFalse()
    {
        test::TestDb t;
        t.exec("INSERT INTO \"Услуги\" (\"Наименование\", \"Цена\") VALUES ('Без отметки', 10000)");
        QCOMPARE(t.scalar("SELECT \"Поумолчанию\" FROM \"Услуги\" WHERE \"Наименование\" = 'Без отметки'").toInt(), 0);
        DataModule dm(t.db());
        QVERIFY(dm.openAll().ok());
        QVERIFY(dm.ListUslugi.insert().ok());
        QVERIFY(dm.ListUslugi.setValue("Наименование", QStringLiteral("Набором")).ok());
        QVERIFY(dm.ListUslugi.applyUpdates().ok());
        QCOMPARE(t.scalar("SELECT count(*) FROM \"Услуги\" WHERE \"Поумолчанию\" IS NULL").toInt(), 0);
        auto names = [](Dataset &ds) {
            QStringList out;
            if (!ds.refresh().ok()) return QStringList{"(не прочитано)"};
            for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, ds.fieldIndex("Наименование")).toString();
            return out;
        };
        QStringList spisok = names(dm.SpisokUslug);
        QVERIFY(spisok.contains("Без отметки") && spisok.contains("Набором"));

        // An older file: the flag may be empty there.
        if (test::onServer()) {
            t.exec("ALTER TABLE \"Услуги\" ALTER COLUMN \"Поумолчанию\" DROP NOT NULL");
        } else {
            t.exec("ALTER TABLE \"Услуги\" RENAME TO \"Услуги_\"");
            t.exec("CREATE TABLE \"Услуги\" (\"Код\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Наименование\" TEXT, "
                   "\"Цена\" INTEGER, \"Поумолчанию\" INTEGER)");
            t.exec("INSERT INTO \"Услуги\" SELECT * FROM \"Услуги_\"");
            t.exec("DROP TABLE \"Услуги_\"");
        }
        t.exec("INSERT INTO \"Услуги\" (\"Наименование\", \"Цена\", \"Поумолчанию\") VALUES ('Пустая отметка', 10000, NULL)");
        QCOMPARE(t.db().looseFlags(), QStringList{QStringLiteral("поле «Поумолчанию» в «Услуги» объявлено без NOT NULL DEFAULT 0")});
        QCOMPARE(t.db().missingObjects(), QStringList());
        DataModule old(t.db());
        QVERIFY(old.openAll().ok());
        QVERIFY(names(old.SpisokUslug).contains("Пустая отметка"));
        QVERIFY(!names(old.NewPusk).contains("Пустая отметка"));
        QVERIFY(old.SpisokUslug.locate("Наименование", QStringLiteral("Пустая отметка")));
        QCOMPARE(old.SpisokUslug.value("Поумолчанию"), QVariant(false));
    }

    void missingObjectsAreListed()
    {
        test::TestDb t;
        t.exec("DROP VIEW \"Поверка\"");
        t.exec("ALTER TABLE \"Вызов\" DROP COLUMN \"Вызов\"");
        const QStringList missing = t.db().missingObjects();
        QCOMPARE(missing.size(), 2);
        QVERIFY(missing.join(' ').contains("Поверка"));
        QVERIFY(missing.join(' ').contains("«Вызов» в «Вызов»"));
        // Opening the datasets names what is missing.
        DataModule dm(t.db());
        const Status st = dm.openAll();
        QVERIFY(!st.ok());
        QVERIFY2(st.message().contains("«Поверка»"), qPrintable(st.message()));
    }
};

MIRAV_TEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
