// Where a start finds its settings and its database, and the offer to make the user's own.

#include "asker.h"
#include "startlocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mirav;

namespace {

// A home with a working folder, a program folder and the user's XDG folders under one root.
struct Home {
    QTemporaryDir root;
    StartFolders folders;
    Home()
    {
        for (const char *d : {"work", "bin", "config", "data"}) QDir(root.path()).mkpath(QLatin1String(d));
        folders = {path("work"), path("bin"), path("config"), path("data")};
    }
    QString path(const QString &relative) const { return QDir(root.path()).filePath(relative); }
    void write(const QString &relative, const QByteArray &text = "[database]\nengine=sqlite\n")
    {
        QDir(root.path()).mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

} // namespace

class TstStartLocation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void locate_data()
    {
        QTest::addColumn<QStringList>("inis");       // settings files present
        QTest::addColumn<QString>("argument");       // --database
        QTest::addColumn<QString>("ini");            // the settings file in force
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("userOwn");
        const QString userDb = "data/mirav/miravs.mdb";
        // Installed system-wide: nothing beside the program, nothing in the working folder.
        QTest::newRow("nothing anywhere") << QStringList() << "" << "" << userDb << true;
        QTest::newRow("user's own settings") << QStringList{"config/mirav/mirav.ini"} << "" << "config/mirav/mirav.ini" << userDb << true;
        // A centre's folder, as the installer's shortcut starts it.
        QTest::newRow("centre's folder") << QStringList{"work/mirav.ini", "config/mirav/mirav.ini"} << "" << "work/mirav.ini"
                                         << "work/miravs.mdb" << false;
        // The build tree and an unpacked installation: settings beside the program, database
        // in the working folder.
        QTest::newRow("beside the program") << QStringList{"bin/mirav.ini"} << "" << "bin/mirav.ini" << "work/miravs.mdb" << false;
        QTest::newRow("working folder first") << QStringList{"work/mirav.ini", "bin/mirav.ini"} << "" << "work/mirav.ini"
                                              << "work/miravs.mdb" << false;
        QTest::newRow("named, relative") << QStringList{"bin/mirav.ini"} << "../other/./a.mdb" << "bin/mirav.ini" << "other/a.mdb" << false;
        QTest::newRow("named, nothing else") << QStringList() << "work/b.mdb" << "" << "work/work/b.mdb" << false;
    }
    void locate()
    {
        QFETCH(QStringList, inis);
        QFETCH(QString, argument);
        QFETCH(QString, ini);
        QFETCH(QString, database);
        QFETCH(bool, userOwn);
        Home h;
        for (const QString &i : inis) h.write(i);
        const StartLocation where = locateStart(argument, h.folders);
        QCOMPARE(where.iniPath, ini.isEmpty() ? QString() : h.path(ini));
        QCOMPARE(where.databasePath, h.path(database));
        QCOMPARE(where.userOwn, userOwn);
        QCOMPARE(where.named, !argument.isEmpty());
        QCOMPARE(findSettingsFile(h.folders), where.iniPath);
    }

    // A file named on the command line is a file, whatever engine the settings name.
    void namedFileIsSqliteEvenWhenTheSettingsNameAServer()
    {
        Home h;
        h.write("work/mirav.ini", "[database]\nengine=postgresql\npassword=abc\n");
        const StartLocation centre = locateStart({}, h.folders);
        QCOMPARE(startSettings(centre).engine, Engine::PostgreSQL);
        const StartLocation named = locateStart(QStringLiteral("x.mdb"), h.folders);
        const ConnectionSettings s = startSettings(named);
        QCOMPARE(s.engine, Engine::SQLite);
        QCOMPARE(s.password, QStringLiteral("abc"));
    }

    void firstStartMakesTheUsersDatabaseOnlyWhenAgreed()
    {
        Home h;
        const StartLocation where = locateStart({}, h.folders);
        ScriptedAsker asker;
        asker.answers = {Asker::Answer::No};
        auto declined = offerUserDatabase(where, {}, asker);
        QVERIFY(declined.ok());
        QCOMPARE(*declined, FirstStart::Declined);
        QVERIFY(!QFileInfo::exists(h.path("data/mirav")));   // not even the folder
        QCOMPARE(asker.asked.size(), 1);
        QCOMPARE(asker.asked[0].text, QStringLiteral("Создать новую базу данных в %1?").arg(QDir::toNativeSeparators(where.databasePath)));
        QCOMPARE(asker.asked[0].buttons, Asker::Buttons::YesNo);

        asker.answers = {Asker::Answer::Yes};
        auto made = offerUserDatabase(where, {}, asker);
        QVERIFY2(made.ok(), qPrintable(made.status().toString()));
        QCOMPARE(*made, FirstStart::Ready);
        // The database miravdb create makes: complete, and opened by the program as it is.
        Database db;
        QVERIFY2(db.open(where.databasePath).ok(), qPrintable(where.databasePath));
        QVERIFY(db.missingObjects().isEmpty());
        QSqlQuery q(db.sql());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM \"Фирма\"")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        db.close();

        // The next start finds it and asks nothing.
        asker.asked.clear();
        auto again = offerUserDatabase(where, {}, asker);
        QVERIFY(again.ok());
        QCOMPARE(*again, FirstStart::Ready);
        QVERIFY(asker.asked.isEmpty());
    }

    // Only the user's own file is ever made: a centre's missing miravs.mdb, a named file and
    // a server are not the program's to create.
    void nothingIsOfferedOutsideTheUsersOwnFile()
    {
        Home h;
        ScriptedAsker asker;
        h.write("config/mirav/mirav.ini", "[database]\nengine=postgresql\n");
        const StartLocation server = locateStart({}, h.folders);
        QVERIFY(server.userOwn);
        h.write("bin/mirav.ini");
        const StartLocation centre = locateStart({}, h.folders);
        const StartLocation named = locateStart(QStringLiteral("missing.mdb"), h.folders);
        for (const StartLocation &where : {server, centre, named}) {
            auto r = offerUserDatabase(where, startSettings(where), asker);
            QVERIFY(r.ok());
            QCOMPARE(*r, FirstStart::Ready);
            QVERIFY(!QFileInfo::exists(where.databasePath));
        }
        QVERIFY(asker.asked.isEmpty());
    }

    void aFolderThatCannotBeMadeIsSaidAndLeavesNothing()
    {
        Home h;
        h.write("data/mirav", "a file where the folder should be");
        const StartLocation where = locateStart({}, h.folders);
        ScriptedAsker asker;
        asker.answers = {Asker::Answer::Yes};
        auto r = offerUserDatabase(where, {}, asker);
        QVERIFY(!r.ok());
        QVERIFY2(r.status().message().contains(QDir::toNativeSeparators(h.path("data/mirav"))), qPrintable(r.status().message()));
        QVERIFY(QFileInfo(h.path("data/mirav")).isFile());
    }
};

QTEST_MAIN(TstStartLocation)
#include "tst_startlocation.moc"
