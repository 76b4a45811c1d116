// The Debian package as a machine receives it: made by CPack from this build tree
// ("tst_package make"), unpacked into a throw-away root (never installed here) and looked at by
// Debian's own checkers. CTest runs each check on its own; one whose tool is missing says so and
// ends with the code CTest counts as skipped.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

Run run(const QString &program, const QStringList &args, const QString &folder = {},
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("%1 did not finish").arg(program);
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool have(const QString &tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

// Where "make" leaves the package for the checks.
const QString kPackageDir = QStringLiteral(BUILD_DIR "/deb-check");
constexpr int kSkipped = 77;

// Set when a check could not run for want of a tool: the run then counts as skipped.
bool g_toolMissing = false;
#define SKIP_WITHOUT(tool, why)                                                                                  \
    do {                                                                                                         \
        if (!have(QStringLiteral(tool))) {                                                                       \
            g_toolMissing = true;                                                                                \
            QSKIP(why);                                                                                          \
        }                                                                                                        \
    } while (false)

// Makes the package with CPack from the build tree, as ./package.sh does.
int makePackage()
{
    QDir(kPackageDir).removeRecursively();
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "strip", "file"}) {
        if (!have(QLatin1String(tool))) {
            fprintf(stderr, "Пакет Debian не собран и не проверен: нет программы %s (пакеты dpkg-dev, binutils, file).\n", tool);
            return kSkipped;
        }
    }
    const Run made = run(QStringLiteral(CPACK_COMMAND),
                         {"-G", "DEB", "--config", QStringLiteral(BUILD_DIR "/CPackConfig.cmake"), "-B", kPackageDir},
                         QStringLiteral(BUILD_DIR));
    if (made.code != 0) {
        fprintf(stderr, "%s%s\n", qPrintable(made.out), qPrintable(made.err));
        return 1;
    }
    return 0;
}

// Package names of a Depends-like field, version constraints and alternatives taken apart.
QStringList packageNames(const QString &field)
{
    QStringList names;
    for (QString part : field.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        names << part.left(part.indexOf(u' ') < 0 ? part.size() : part.indexOf(u' '));
    }
    return names;
}

} // namespace

class TstPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_deb;
    QString m_root;

    QString inRoot(const QString &path) const { return m_root + path; }
    QString field(const QString &name) const { return run(QStringLiteral("dpkg-deb"), {"-f", m_deb, name}).out.trimmed(); }

private Q_SLOTS:
    void initTestCase()
    {
        const QStringList debs = QDir(kPackageDir).entryList({"*.deb"}, QDir::Files);
        if (debs.isEmpty()) {
            g_toolMissing = true;
            QSKIP("Пакет Debian не собран (см. tst_package_make): проверять нечего.");
        }
        QCOMPARE(debs.size(), 1);
        QVERIFY(m_work.isValid());
        m_deb = kPackageDir + u'/' + debs.first();
        QCOMPARE(debs.first(), QStringLiteral("mirav_%1_%2.deb").arg(VERSION, field("Architecture")));
        m_root = m_work.filePath("root");
        const Run unpacked = run(QStringLiteral("dpkg-deb"), {"-x", m_deb, m_root});
        QVERIFY2(unpacked.code == 0, qPrintable(unpacked.err));
    }

    // Every file of the package, and nothing else: no installer, test or library of the build.
    void filesAreThoseTheProgramNeeds()
    {
        struct Expected {
            const char *path;
            bool executable;
        };
        const Expected expected[] = {
            {"/usr/bin/mirav", true},
            {"/usr/bin/miravdb", true},
            {"/usr/share/applications/ru.mirav.Mirav.desktop", false},
            {"/usr/share/metainfo/ru.mirav.Mirav.metainfo.xml", false},
            {"/usr/share/icons/hicolor/scalable/apps/ru.mirav.Mirav.svg", false},
            {"/usr/share/icons/hicolor/48x48/apps/ru.mirav.Mirav.png", false},
            {"/usr/share/icons/hicolor/256x256/apps/ru.mirav.Mirav.png", false},
            {"/usr/share/man/man1/mirav.1.gz", false},
            {"/usr/share/man/man1/miravdb.1.gz", false},
            {"/usr/share/doc/mirav/copyright", false},
            {"/usr/share/doc/mirav/changelog.gz", false},
            {"/usr/share/mirav/mirav.ini", false},
        };
        QStringList missing, wrongMode, expectedPaths;
        for (const Expected &e : expected) {
            const QFileInfo f(inRoot(QLatin1String(e.path)));
            expectedPaths << QLatin1String(e.path);
            if (!f.isFile() || f.size() == 0) missing << QLatin1String(e.path);
            else if (f.isExecutable() != e.executable) wrongMode << QLatin1String(e.path);
        }
        QStringList stray;
        for (QDirIterator it(m_root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next().mid(m_root.size());
            if (!expectedPaths.contains(path)) stray << path;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("missing: " + missing.join(", ")));
        QVERIFY2(wrongMode.isEmpty(), qPrintable("wrong mode: " + wrongMode.join(", ")));
        QVERIFY2(stray.isEmpty(), qPrintable("not ours to ship: " + stray.join(", ")));

        // The icons are what their folders say.
        for (int size : {48, 256}) {
            const QImage icon(inRoot(QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/ru.mirav.Mirav.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
        }
    }

    // The unpacked programs run: stripped, linked to this system's libraries, version in step
    // with the package.
    void unpackedProgramsRun()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath("miravs.mdb");
        Run r = run(inRoot("/usr/bin/miravdb"), {"create", db});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = run(inRoot("/usr/bin/miravdb"), {"check", db});
        QVERIFY2(r.code == 0, qPrintable(r.err));

        // Answered without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        r = run(inRoot("/usr/bin/mirav"), {"--version"}, {}, env);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("mirav ") + field("Version"));
        r = run(inRoot("/usr/bin/mirav"), {"--help"}, {}, env);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("--database"), qPrintable(r.out));

        // A mistyped option ends the program before any window, and says what is wrong.
        r = run(inRoot("/usr/bin/mirav"), {"--databse", db});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("--databse"), qPrintable(r.err));
        r = run(inRoot("/usr/bin/mirav"), {"--database"});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("Не указан файл базы данных"), qPrintable(r.err));
    }

    // What the program loads at run time besides its linked libraries comes from packages the
    // package depends on (the optional ones from packages it recommends).
    void runTimeFilesComeFromDependencies_data()
    {
        QTest::addColumn<QString>("file");   // absolute, or "font:FAMILY"
        QTest::addColumn<bool>("required");
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        QTest::newRow("SQLite driver") << plugins + "/sqldrivers/libqsqlite.so" << true;
        QTest::newRow("PostgreSQL driver") << plugins + "/sqldrivers/libqsqlpsql.so" << true;
        QTest::newRow("X11 windows") << plugins + "/platforms/libqxcb.so" << true;
        QTest::newRow("printers") << plugins + "/printsupport/libcupsprintersupport.so" << true;
        QTest::newRow("JPEG logos") << plugins + "/imageformats/libqjpeg.so" << true;
        QTest::newRow("Arial of the forms") << "font:Arial" << true;
        QTest::newRow("Times New Roman of the forms") << "font:Times New Roman" << true;
        QTest::newRow("Verdana of the forms") << "font:Verdana" << true;
        QTest::newRow("Qt's Russian texts")
            << QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm" << false;
    }
    void runTimeFilesComeFromDependencies()
    {
        QFETCH(QString, file);
        QFETCH(bool, required);
        SKIP_WITHOUT("dpkg", "Нет программы dpkg: владельцы файлов не проверяются.");
        if (file.startsWith("font:")) {
            SKIP_WITHOUT("fc-match", "Нет программы fc-match (пакет fontconfig): шрифты не проверяются.");
            file = run("fc-match", {"-f", "%{file}", file.mid(5)}).out.trimmed();
        }
        if (!QFileInfo::exists(file)) QSKIP(qPrintable(QStringLiteral("На этой машине нет %1: его пакет не узнать.").arg(file)));
        const Run owner = run("dpkg", {"-S", QFileInfo(file).canonicalFilePath()});
        QVERIFY2(owner.code == 0, qPrintable(file + ": " + owner.err));
        const QString package = owner.out.section(u':', 0, 0).trimmed();
        const QStringList depends = packageNames(field("Depends"));
        const QStringList recommends = packageNames(field("Recommends"));
        QVERIFY2(depends.contains(package) || (!required && recommends.contains(package)),
                 qPrintable(QStringLiteral("%1 comes from %2, which the package does not %3").arg(file, package, required ? "depend on" : "recommend")));
    }

    void lintianFindsNoErrors()
    {
        SKIP_WITHOUT("lintian", "Нет программы lintian (пакет lintian): пакет ею не проверен.");
        const Run r = run("lintian", {"--display-info", m_deb});
        QStringList errors;
        for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("E: ")) errors << line;
            else qInfo().noquote() << line;
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }

    void desktopEntryIsValidAndPointsAtThePackage()
    {
        const QString entry = inRoot("/usr/share/applications/ru.mirav.Mirav.desktop");
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        auto value = [&text](const QString &key) {
            return QRegularExpression("^" + key + "=(.*)$", QRegularExpression::MultilineOption).match(text).captured(1);
        };
        QCOMPARE(value("Name"), QStringLiteral("Мирав"));
        QVERIFY(QFileInfo(inRoot("/usr/bin/" + value("Exec").section(u' ', 0, 0))).isExecutable());
        QVERIFY(QFileInfo::exists(inRoot("/usr/share/icons/hicolor/scalable/apps/" + value("Icon") + ".svg")));
        QVERIFY(value("Categories").split(u';').contains("Finance"));
        SKIP_WITHOUT("desktop-file-validate", "Нет программы desktop-file-validate (пакет desktop-file-utils).");
        const Run r = run("desktop-file-validate", {entry});
        QVERIFY2(r.code == 0 && r.out.isEmpty(), qPrintable(r.out + r.err));
    }

    void metainfoIsValid()
    {
        const QString metainfo = inRoot("/usr/share/metainfo/ru.mirav.Mirav.metainfo.xml");
        QFile f(metainfo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("<launchable type=\"desktop-id\">ru.mirav.Mirav.desktop</launchable>"));
        QVERIFY2(text.contains(QStringLiteral("<release version=\"%1\"").arg(field("Version"))), "the release is the package's version");
        SKIP_WITHOUT("appstreamcli", "Нет программы appstreamcli (пакет appstream).");
        const Run r = run("appstreamcli", {"validate", "--no-net", metainfo});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }

    void manualPagesRender_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mirav") << "mirav";
        QTest::newRow("miravdb") << "miravdb";
    }
    void manualPagesRender()
    {
        QFETCH(QString, name);
        SKIP_WITHOUT("man", "Нет программы man (пакет man-db).");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("MANWIDTH", "80");
        const QString page = inRoot("/usr/share/man/man1/" + name + ".1.gz");
        const Run r = run("man", {"--warnings", "-l", page}, {}, env);
        QVERIFY2(r.code == 0 && r.err.isEmpty(), qPrintable(r.err));
        // The name line the whatis index is made from.
        QVERIFY2(r.out.contains(QRegularExpression("НАЗВАНИЕ\\s+" + name + "\\s+-\\s+\\S")), qPrintable(r.out.left(400)));
        QVERIFY2(r.out.contains("СИНТАКСИС") && r.out.contains("СМОТРИТЕ ТАКЖЕ"), qPrintable(r.out.left(400)));
    }

    // Every command the tool's own usage lists has its place in its manual page.
    void miravdbPageListsEveryCommand()
    {
        SKIP_WITHOUT("man", "Нет программы man (пакет man-db).");
        const Run help = run(inRoot("/usr/bin/miravdb"), {"--help"});
        const QString usage = help.out + help.err;
        QSet<QString> commands;
        const QRegularExpression command("^\\s+miravdb (\\w+)", QRegularExpression::MultilineOption);
        for (auto it = command.globalMatch(usage); it.hasNext();) commands << it.next().captured(1);
        QVERIFY2(commands.size() >= 4, qPrintable(usage));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("MANWIDTH", "200");
        const QString page = run("man", {"-l", inRoot("/usr/share/man/man1/miravdb.1.gz")}, {}, env).out;
        for (const QString &c : commands)
            QVERIFY2(page.contains(QRegularExpression("^\\s+miravdb " + c + "\\b", QRegularExpression::MultilineOption)) &&
                         page.contains(QRegularExpression("^\\s+" + c + "\\b", QRegularExpression::MultilineOption)),
                     qPrintable(QStringLiteral("miravdb %1 is missing from the synopsis or the commands of miravdb(1)").arg(c)));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "make") return makePackage();
    TstPackage checks;
    const int failed = QTest::qExec(&checks, argc, argv);
    return failed == 0 && g_toolMissing ? kSkipped : failed;
}

#include "tst_package.moc"
