// Installation without the window: files, the uninstall entry, the menu shortcuts, cancel and
// damaged archives; and the removal started with "/u".

#include "installer.h"
#include "platform.h"
#include "setuptest.h"

#include <QDateTime>
#include <QLocale>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace setup;
using setuptest::ZipMaker;

class TestInstall : public QObject {
    Q_OBJECT

    // A distribution folder with SetupMIRAV and its archive MIRAV.stp.
    struct Dist {
        QTemporaryDir dir;
        SetupNames names;
        QString menu;
        explicit Dist(const ZipMaker &zip)
        {
            names = SetupNames::forInstaller(dir.filePath(QStringLiteral("SetupMIRAV")));
            if (!zip.write(names.archivePath)) qFatal("cannot write the archive");
            QFile archive(names.archivePath);
            archive.open(QIODevice::ReadWrite);
            archive.setFileTime(QDateTime(QDate(2023, 11, 20), QTime(18, 45)), QFileDevice::FileModificationTime);
            menu = Installer(names, QDate()).startMenuFolder();
        }
    };

    static ZipMaker application()
    {
        return ZipMaker()
            .file("mirav", "program", 0755)
            .file("miravdb", "tool", 0755)
            .file("miravs.mdb", "database", 0600)
            .file("readme.htm", "<p>html</p>")
            .file("readme.txt", "text")
            .file("sub/notes.txt", "notes")
            .file("sub/helper", "helper", 0755);
    }

    static QString entry(const QString &name)
    {
        return UserRegistry().value(uninstallKey(displayName()), name);
    }
    static bool registered() { return UserRegistry().containsKey(uninstallKey(displayName())); }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void folderFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder");
        QTest::newRow("without separator") << "/opt/MIRAV" << "/opt/MIRAV/";
        QTest::newRow("with separator") << "/opt/MIRAV/" << "/opt/MIRAV/";
        QTest::newRow("blanks around") << "  /opt/MIRAV  " << "/opt/MIRAV/";
        QTest::newRow("untidy") << "/opt//x/../MIRAV" << "/opt/MIRAV/";
        QTest::newRow("relative") << "MIRAV" << QDir::currentPath() + QStringLiteral("/MIRAV/");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
    }
    void folderFromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, folder);
        QCOMPARE(Installer::folderFromText(text), folder);
    }

    void installWritesEntryAndShortcuts()
    {
        setuptest::TempHome home;
        Dist dist(application());
        const QString folder = Installer::folderFromText(home.filePath(QStringLiteral("Мои программы/MIRAV")));
        QStringList steps;
        InstallHooks hooks;
        hooks.progress.file = [&](const QString &name) { steps << name; return true; };
        hooks.registering = [&] { steps << QStringLiteral("registering"); };

        const InstallResult r = Installer(dist.names, QDate(2024, 3, 5)).install(folder, hooks);
        QCOMPARE(r.outcome, ExtractResult::Done);
        QVERIFY2(r.message.isEmpty(), qPrintable(r.message));
        QCOMPARE(steps.last(), QStringLiteral("registering"));
        QCOMPARE(steps.size(), 8);
        QCOMPARE(setuptest::tree(folder), QStringList({"mirav", "miravdb", "miravs.mdb", "readme.htm", "readme.txt", "sub",
                                                       "sub/helper", "sub/notes.txt"}));

        // The entry lives in an INI file of the temporary home.
        QCOMPARE(UserRegistry::iniPath(), home.filePath(QStringLiteral(".config/miravsetup.ini")));
        QVERIFY(QFileInfo::exists(UserRegistry::iniPath()));
        QCOMPARE(entry(QStringLiteral("DisplayName")), QStringLiteral("MIRAV - мирав"));
        QCOMPARE(entry(QStringLiteral("UninstallString")), QLatin1Char('"') + dist.names.installerPath + QStringLiteral("\" /u"));
        QCOMPARE(entry(QStringLiteral("InstallDate")), QStringLiteral("05.03.2024"));
        QCOMPARE(entry(QStringLiteral("InstallLocation")), home.filePath(QStringLiteral("Мои программы/MIRAV/")));
        QCOMPARE(entry(QStringLiteral("DistrDate")), QStringLiteral("20.11.2023"));
        QCOMPARE(entry(QStringLiteral("Publisher")), QStringLiteral("Мирав"));

        // One entry per program and read-me file of the folder itself; readme.txt comes after
        // readme.htm and takes the shared name.
        QCOMPARE(dist.menu, home.filePath(QStringLiteral(".local/share/applications/MIRAV")));
        QCOMPARE(setuptest::tree(dist.menu), QStringList({"mirav.desktop", "miravdb.desktop", "readme.desktop"}));
        const auto program = setuptest::desktopKeys(dist.menu + QStringLiteral("/mirav.desktop"));
        QCOMPARE(program.value(QStringLiteral("Exec")), QLatin1Char('"') + folder + QStringLiteral("mirav\""));
        QCOMPARE(program.value(QStringLiteral("Path")), folder);
        QCOMPARE(program.value(QStringLiteral("Name")), QStringLiteral("mirav"));
        const auto readme = setuptest::desktopKeys(dist.menu + QStringLiteral("/readme.desktop"));
        QCOMPARE(readme.value(QStringLiteral("Exec")), QStringLiteral("xdg-open \"") + folder + QStringLiteral("readme.txt\""));

        // A second run over the same folder and entry gives the same picture, and keeps the
        // database the program has been working on.
        QVERIFY(setuptest::writeFile(folder + QStringLiteral("miravs.mdb"), "clients of two years"));
        QCOMPARE(Installer(dist.names, QDate(2024, 3, 6)).install(folder).outcome, ExtractResult::Done);
        QFile kept(folder + QStringLiteral("miravs.mdb"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("clients of two years"));
        QCOMPARE(entry(QStringLiteral("InstallDate")), QStringLiteral("06.03.2024"));
        QCOMPARE(setuptest::tree(dist.menu).size(), 3);
    }

#ifdef Q_OS_UNIX
    // Whatever bits the archive carries and whatever the umask: programs 0755, other files 0644,
    // the database and the settings the owner's alone, folders 0755.
    void installedFilesAreNeverWritableByOthers()
    {
        setuptest::TempHome home;
        Dist dist(ZipMaker()
                      .file("mirav", "program", 0777)
                      .file("miravdb", "tool", 0700)
                      .file("readme.txt", "text", 0666)
                      .file("miravs.mdb", "database", 0666)
                      .file("mirav.ini", "[database]", 0644)
                      .file("sub/helper", "helper", 0775)
                      .file("sub/notes.txt", "notes", 0602));
        const QString folder = Installer::folderFromText(home.filePath(QStringLiteral("MIRAV")));
        const mode_t umaskBefore = ::umask(0);
        const InstallResult r = Installer(dist.names, QDate(2024, 3, 5)).install(folder);
        ::umask(umaskBefore);
        QCOMPARE(r.outcome, ExtractResult::Done);
        const QMap<QString, quint32> expected = {{"", 0755},           {"mirav", 0755},     {"miravdb", 0755},
                                                 {"readme.txt", 0644}, {"miravs.mdb", 0600}, {"mirav.ini", 0600},
                                                 {"sub", 0755},        {"sub/helper", 0755}, {"sub/notes.txt", 0644}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(folder + it.key()).constData(), &st) == 0);
            QVERIFY2((st.st_mode & 0777) == it.value(),
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(st.st_mode & 0777, 0, 8)));
        }
    }
#endif

    void cancelRegistersNothing()
    {
        setuptest::TempHome home;
        Dist dist(application());
        const QString folder = Installer::folderFromText(home.filePath(QStringLiteral("chosen")));
        QVERIFY(setuptest::writeFile(folder + QStringLiteral("mine.txt"), "mine"));

        // Cancel before the third file, and a cancel that comes during the last file.
        int files = 0;
        InstallHooks early;
        early.progress.file = [&](const QString &) { return ++files < 3; };
        QCOMPARE(Installer(dist.names, QDate(2024, 3, 5)).install(folder, early).outcome, ExtractResult::Cancelled);
        InstallHooks late;
        late.cancelRequested = [] { return true; };
        QCOMPARE(Installer(dist.names, QDate(2024, 3, 5)).install(folder, late).outcome, ExtractResult::Cancelled);

        // Only the unpacked files go; the user's file and folder stay.
        QCOMPARE(setuptest::tree(folder), QStringList({"mine.txt"}));
        QVERIFY(!registered());
        QVERIFY(!QFileInfo::exists(dist.menu));
    }

    void damagedArchiveInstallsNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not a zip") << "garbage";
        QTest::newRow("changed data in the last file") << "crc";
        QTest::newRow("hostile name") << "hostile";
    }
    void damagedArchiveInstallsNothing()
    {
        QFETCH(QString, damage);
        setuptest::TempHome home;
        const QByteArray payload = QByteArray("payload-").repeated(1000);
        ZipMaker zip = application();
        if (damage == QStringLiteral("hostile")) zip.file("../outside.txt", "x");
        else zip.file("zz.bin", payload, 0644, true);
        Dist dist(zip);
        QByteArray bytes = setuptest::readFile(dist.names.archivePath);
        if (damage == QStringLiteral("missing")) QFile::remove(dist.names.archivePath);
        if (damage == QStringLiteral("garbage")) QVERIFY(setuptest::writeFile(dist.names.archivePath, "PK but not really"));
        if (damage == QStringLiteral("crc")) {
            bytes[bytes.indexOf(payload) + 10] = 'X';
            QVERIFY(setuptest::writeFile(dist.names.archivePath, bytes));
        }
        const QString folder = Installer::folderFromText(home.filePath(QStringLiteral("MIRAV")));

        const InstallResult r = Installer(dist.names, QDate(2024, 3, 5)).install(folder);
        QCOMPARE(r.outcome, ExtractResult::Failed);
        QVERIFY(!r.message.isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("outside.txt"))));
        QVERIFY(!registered());
        QVERIFY(!QFileInfo::exists(dist.menu));
    }

    void reinstallThatStopsKeepsTheInstallation_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("damaged last file") << "crc";
        QTest::newRow("cancelled") << "cancel";
    }
    void reinstallThatStopsKeepsTheInstallation()
    {
        QFETCH(QString, stop);
        setuptest::TempHome home;
        const QString folder = Installer::folderFromText(home.filePath(QStringLiteral("MIRAV")));
        {
            Dist first(application());
            QCOMPARE(Installer(first.names, QDate(2024, 3, 5)).install(folder).outcome, ExtractResult::Done);
        }
        const QStringList before = setuptest::tree(folder);
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("mirav")), QByteArray("program"));

        // A newer version whose archive breaks (or is cancelled) after the program was replaced.
        const QByteArray payload = QByteArray("payload-").repeated(1000);
        ZipMaker newer = ZipMaker().file("mirav", "program 2", 0755).file("readme.txt", "text 2").file("zz.bin", payload, 0644, true);
        Dist dist(newer);
        InstallHooks hooks;
        if (stop == QStringLiteral("crc")) {
            QByteArray bytes = setuptest::readFile(dist.names.archivePath);
            bytes[bytes.indexOf(payload) + 10] = 'X';
            QVERIFY(setuptest::writeFile(dist.names.archivePath, bytes));
        } else {
            hooks.cancelRequested = [] { return true; };
        }
        QVERIFY(Installer(dist.names, QDate(2024, 3, 6)).install(folder, hooks).outcome != ExtractResult::Done);
        QCOMPARE(setuptest::tree(folder), before);
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("mirav")), QByteArray("program"));
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("readme.txt")), QByteArray("text"));

        // Done, it leaves nothing of the earlier version behind.
        Dist good(ZipMaker().file("mirav", "program 2", 0755).file("readme.txt", "text 2"));
        QCOMPARE(Installer(good.names, QDate(2024, 3, 6)).install(folder).outcome, ExtractResult::Done);
        QCOMPARE(setuptest::tree(folder), before);
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("mirav")), QByteArray("program 2"));
    }

    // Installing again keeps what uninstalling keeps; an archive that carries a journal, a copy
    // or settings does not replace the live ones, and leaves each such entry out by name.
    void reinstallKeepsTheUsersData()
    {
        setuptest::TempHome home;
        Dist dist(ZipMaker()
                      .file("mirav", "program 2", 0755)
                      .file("miravs.mdb", "empty database")
                      .file("miravs.mdb-wal", "someone's journal")
                      .file("miravs.mdb-shm", "someone's index")
                      .file("mirav.ini", "[database]")
                      .file("miravs_15.03.2024.bak", "someone's copy"));
        const QString folder = Installer::folderFromText(home.filePath(QStringLiteral("MIRAV")));
        QVERIFY(setuptest::writeFile(folder + QStringLiteral("miravs.mdb"), "clients of two years"));
        QVERIFY(setuptest::writeFile(folder + QStringLiteral("miravs_15.03.2024.bak"), "my copy"));
        QStringList skipped;
        InstallHooks hooks;
        hooks.progress.skipped = [&skipped](const QString &name) { skipped << name; };
        QCOMPARE(Installer(dist.names, QDate(2024, 3, 6)).install(folder, hooks).outcome, ExtractResult::Done);
        QCOMPARE(skipped, QStringList({"miravs.mdb", "miravs.mdb-wal", "miravs.mdb-shm", "miravs_15.03.2024.bak"}));
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("miravs.mdb")), QByteArray("clients of two years"));
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("miravs_15.03.2024.bak")), QByteArray("my copy"));
        QCOMPARE(setuptest::tree(folder), QStringList({"mirav", "mirav.ini", "miravs.mdb", "miravs_15.03.2024.bak"}));
    }

    void uninstallCleansTheDefaultFolder()
    {
        setuptest::TempHome home;
        Dist dist(application());
        QCOMPARE(Installer(dist.names, QDate(2024, 3, 5)).install(dist.names.defaultFolder).outcome, ExtractResult::Done);
        QVERIFY(setuptest::writeFile(dist.menu + QStringLiteral("/own.desktop"), "[Desktop Entry]\n"));
        // What the program wrote while it ran: its settings, a journal file and copies of the database.
        for (const char *name : {"mirav.ini", "miravs.mdb-wal", "miravs_15.03.2024.bak", "old.BAK"})
            QVERIFY(setuptest::writeFile(dist.names.defaultFolder + QString::fromUtf8(name), "data"));

        setuptest::ScriptPrompts prompts;
        prompts.answers = {true};
        QVERIFY(uninstall(dist.names, prompts));
        QCOMPARE(prompts.questions, QStringList({"Удаление|Удалить из системы программу MIRAV ?"}));
        // The program's files go; the user's data, the sub-folder and its files stay, and so does
        // the folder holding them.
        QCOMPARE(setuptest::tree(dist.names.defaultFolder),
                 QStringList({"mirav.ini", "miravs.mdb", "miravs.mdb-wal", "miravs_15.03.2024.bak", "old.BAK", "sub",
                              "sub/helper", "sub/notes.txt"}));
        QVERIFY(!registered());
        QVERIFY(!QFileInfo::exists(dist.menu));
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral(".local/share/applications"))));
    }

    void uninstallLeavesAnotherFolderAlone()
    {
        setuptest::TempHome home;
        Dist dist(application());
        const QString other = Installer::folderFromText(home.filePath(QStringLiteral("elsewhere")));
        QCOMPARE(Installer(dist.names, QDate(2024, 3, 5)).install(other).outcome, ExtractResult::Done);
        QVERIFY(setuptest::writeFile(dist.names.defaultFolder + QStringLiteral("old.txt"), "left from before"));

        setuptest::ScriptPrompts prompts;
        prompts.answers = {true};
        QVERIFY(uninstall(dist.names, prompts));
        QCOMPARE(setuptest::tree(other).size(), 8);
        QVERIFY(!QFileInfo::exists(dist.names.defaultFolder));  // its only file went, then the folder
        QVERIFY(!registered());
        QVERIFY(!QFileInfo::exists(dist.menu));
    }

    void uninstallAnsweredNoChangesNothing()
    {
        setuptest::TempHome home;
        Dist dist(application());
        QCOMPARE(Installer(dist.names, QDate(2024, 3, 5)).install(dist.names.defaultFolder).outcome, ExtractResult::Done);
        setuptest::ScriptPrompts prompts;
        prompts.answers = {false};
        QVERIFY(!uninstall(dist.names, prompts));
        QCOMPARE(setuptest::tree(dist.names.defaultFolder).size(), 8);
        QVERIFY(registered());
        QCOMPARE(setuptest::tree(dist.menu).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_setupinstall.moc"
