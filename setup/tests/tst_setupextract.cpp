// Extraction of the installer's archive: files, folders, permissions, progress, cancel,
// damaged archives and entries that try to leave the target folder.

#include "archive.h"
#include "setuptest.h"

#include <QDateTime>
#include <QtTest>

#include <sys/stat.h>

using namespace setup;
using setuptest::ZipMaker;

namespace {

quint32 modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? quint32(st.st_mode) & 0777 : 0;
}

}  // namespace

class TestExtract : public QObject {
    Q_OBJECT
private slots:
    void extractsEveryEntry()
    {
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("MIRAV.stp"));
        const QByteArray big(300 * 1024, 'x');  // several read chunks, so progress moves inside a file
        QVERIFY(ZipMaker()
                    .file("mirav", "#!/bin/sh\necho mirav\n", 0755)
                    .file("readme.txt", "Прочти меня")
                    .folder("docs/")
                    .file("docs/manual/part1.txt", big)
                    .folder("empty/")
                    .file("Документы/письмо.txt", "текст")
                    .write(archive));
        const QString folder = tmp.filePath(QStringLiteral("Program Files/MIRAV"));  // neither exists yet

        QStringList reported;
        QList<double> progress;
        const ExtractResult r = extractArchive(archive, folder,
                                               {[&](const QString &name) { reported << name; return true; },
                                                [&](double p) { progress << p; }, {}, {}, {}, {}});
        QCOMPARE(r.outcome, ExtractResult::Done);
        QCOMPARE(setuptest::tree(folder),
                 QStringList({"docs", "docs/manual", "docs/manual/part1.txt", "empty", "mirav", "readme.txt",
                              "Документы", "Документы/письмо.txt"}));
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("/docs/manual/part1.txt")), big);
        QCOMPARE(QString::fromUtf8(setuptest::readFile(folder + QStringLiteral("/readme.txt"))), QStringLiteral("Прочти меня"));
        QCOMPARE(modeOf(folder + QStringLiteral("/mirav")), 0755u);
        QCOMPARE(modeOf(folder + QStringLiteral("/readme.txt")), 0644u);

        // One report per file (folders are made silently), in archive order.
        QCOMPARE(reported, QStringList({"mirav", "readme.txt", "docs/manual/part1.txt", "Документы/письмо.txt"}));
        QVERIFY(progress.size() > 4);
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        QVERIFY(progress.first() >= 0.0);
        QCOMPARE(progress.last(), 100.0);
        QVERIFY(std::any_of(progress.cbegin(), progress.cend(), [](double p) { return p > 1 && p < 99; }));

        // What this run made, for the clean-up after a cancel.
        QCOMPARE(r.writtenFiles.size(), 4);
        QCOMPARE(r.createdFolders.first(), tmp.filePath(QStringLiteral("Program Files")));
        QVERIFY(r.createdFolders.contains(folder + QStringLiteral("/docs/manual")));
    }

    void keepsEntryTimes()
    {
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("a.stp"));
        QVERIFY(ZipMaker().file("a.txt", "a").write(archive));
        // Set the entry's time through libzip.
        int code = 0;
        zip_t *zip = zip_open(QFile::encodeName(archive).constData(), 0, &code);
        QVERIFY(zip);
        const QDateTime when(QDate(2021, 6, 15), QTime(10, 30, 0));
        QCOMPARE(zip_file_set_mtime(zip, 0, time_t(when.toSecsSinceEpoch()), 0), 0);
        QCOMPARE(zip_close(zip), 0);
        QCOMPARE(extractArchive(archive, tmp.filePath(QStringLiteral("out"))).outcome, ExtractResult::Done);
        // DOS times keep even seconds: 10:30:00 survives as it is.
        QCOMPARE(QFileInfo(tmp.filePath(QStringLiteral("out/a.txt"))).lastModified(), when);
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "mirav" << "mirav";
        QTest::newRow("sub-folder") << "a/b/c.txt" << "a/b/c.txt";
        QTest::newRow("dot and doubled slash") << "./a//b" << "a/b";
        QTest::newRow("backslashes") << "a\\b.txt" << "a/b.txt";
        QTest::newRow("dots inside a name") << "a..b/c...txt" << "a..b/c...txt";
        QTest::newRow("parent") << "../evil" << "";
        QTest::newRow("parent inside") << "a/../../evil" << "";
        QTest::newRow("parent that stays inside") << "a/../b" << "";
        QTest::newRow("parent with backslash") << "..\\evil" << "";
        QTest::newRow("absolute") << "/etc/evil" << "";
        QTest::newRow("absolute backslash") << "\\evil" << "";
        QTest::newRow("drive") << "C:/evil" << "";
        QTest::newRow("drive relative") << "C:evil" << "";
        QTest::newRow("dots only") << "a/.../b" << "";
        QTest::newRow("dots and blank") << "a/.. /b" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only a dot") << "./" << "";
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(safeEntryPath(name), path);
    }

    void hostileArchiveWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("linkTarget");  // empty: a plain file
        QTest::newRow("parent") << QByteArray("../evil.txt") << QByteArray();
        QTest::newRow("deep parent") << QByteArray("sub/../../evil.txt") << QByteArray();
        QTest::newRow("absolute") << QByteArray("/tmp/evil.txt") << QByteArray();
        QTest::newRow("backslash parent") << QByteArray("..\\evil.txt") << QByteArray();
        QTest::newRow("link to parent") << QByteArray("up") << QByteArray("..");
        QTest::newRow("link climbing") << QByteArray("sub/up") << QByteArray("../../x");
        QTest::newRow("absolute link") << QByteArray("etc") << QByteArray("/etc");
        QTest::newRow("link through a dot link") << QByteArray("esc") << QByteArray("here/..");
        // "here" is a link to the folder itself: through it a file would land beside the kept ones
        // under a name the checks never saw.
        QTest::newRow("file through a link") << QByteArray("here/miravs.mdb") << QByteArray();
        QTest::newRow("link through a link") << QByteArray("here/sub/x") << QByteArray("y");
        // The name a file already there is moved aside to while the run may still be undone.
        QTest::newRow("name of a file moved aside") << QByteArray("readme.txt.setup-old") << QByteArray();
        QTest::newRow("folder of that name") << QByteArray("doc.setup-old/x") << QByteArray();
    }
    void hostileArchiveWritesNothing()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, linkTarget);
        QTemporaryDir tmp;
        const QString sandbox = tmp.filePath(QStringLiteral("sandbox"));
        const QString archive = tmp.filePath(QStringLiteral("MIRAV.stp"));
        ZipMaker zip;
        zip.file("good.txt", "good").link("here", ".");  // harmless entries before the bad one
        if (linkTarget.isEmpty()) zip.file(name, "evil");
        else zip.link(name, linkTarget);
        QVERIFY(zip.write(archive));
        const QString folder = sandbox + QStringLiteral("/inst");

        const ExtractResult r = extractArchive(archive, folder);
        QCOMPARE(r.outcome, ExtractResult::Failed);
        QVERIFY2(r.message.contains(QString::fromUtf8(name)), qPrintable(r.message));
        QVERIFY(r.message.contains(QStringLiteral("Установка прервана")));
        // The names are checked before anything is written: not even the target folder exists.
        QVERIFY(!QFileInfo::exists(sandbox));
        QCOMPARE(setuptest::tree(tmp.path()), QStringList({"MIRAV.stp"}));
    }

    void linkInsideIsMade()
    {
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("a.stp"));
        QVERIFY(ZipMaker().file("lib/v1/data.txt", "v1").link("lib/current", "v1").write(archive));
        const QString folder = tmp.filePath(QStringLiteral("inst"));
        QCOMPARE(extractArchive(archive, folder).outcome, ExtractResult::Done);
        QVERIFY(QFileInfo(folder + QStringLiteral("/lib/current")).isSymLink());
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("/lib/current/data.txt")), QByteArray("v1"));
    }

    void existingLinkOutsideIsNotFollowed()
    {
        QTemporaryDir tmp;
        // A sibling whose name starts with the folder's own is outside all the same.
        const QString folder = tmp.filePath(QStringLiteral("inst"));
        const QString outside = folder + QStringLiteral("2");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/ext")));
        QVERIFY(setuptest::writeFile(outside + QStringLiteral("/target.txt"), "mine"));
        QVERIFY(QFile::link(outside + QStringLiteral("/target.txt"), folder + QStringLiteral("/readme.txt")));
        const QString archive = tmp.filePath(QStringLiteral("a.stp"));

        // A file in the place of a link replaces the link instead of writing through it.
        QVERIFY(ZipMaker().file("readme.txt", "new").write(archive));
        QCOMPARE(extractArchive(archive, folder).outcome, ExtractResult::Done);
        QVERIFY(!QFileInfo(folder + QStringLiteral("/readme.txt")).isSymLink());
        QCOMPARE(setuptest::readFile(outside + QStringLiteral("/target.txt")), QByteArray("mine"));

        // A file or a folder under a link that leads out is refused.
        for (const QByteArray &name : {QByteArray("ext/evil.txt"), QByteArray("ext/deeper/evil.txt")}) {
            QVERIFY(ZipMaker().file(name, "evil").write(archive));
            const ExtractResult r = extractArchive(archive, folder);
            QCOMPARE(r.outcome, ExtractResult::Failed);
            QVERIFY(r.message.contains(QStringLiteral("за пределы папки установки")));
        }
        QVERIFY(ZipMaker().folder("ext/newfolder/").write(archive));
        QCOMPARE(extractArchive(archive, folder).outcome, ExtractResult::Failed);
        QCOMPARE(setuptest::tree(outside), QStringList({"target.txt"}));
    }

    // Links in the places of the archive's files, one of them leading nowhere, are moved aside
    // like files: a run that fails puts them back, one that ends drops them.
    void linksReplacedAreUndone()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("inst"));
        QVERIFY(setuptest::writeFile(tmp.filePath(QStringLiteral("outside/target.txt")), "mine"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(QStringLiteral("../outside/target.txt"), folder + QStringLiteral("/readme.txt")));
        QVERIFY(QFile::link(QStringLiteral("missing"), folder + QStringLiteral("/lib")));
        const QString archive = tmp.filePath(QStringLiteral("a.stp"));
        QVERIFY(ZipMaker().file("readme.txt", "new").file("lib", "new").file("big.bin", QByteArray(5000, 'x')).write(archive));
        QByteArray damaged = setuptest::readFile(archive);
        setuptest::setStatedSizes(damaged, 100, "big.bin");
        QVERIFY(setuptest::writeFile(archive, damaged));

        const ExtractResult failed = extractArchive(archive, folder);
        QCOMPARE(failed.outcome, ExtractResult::Failed);
        removeExtracted(failed);
        QCOMPARE(setuptest::tree(folder), QStringList({"lib", "readme.txt"}));
        QCOMPARE(QFile::symLinkTarget(folder + QStringLiteral("/lib")), folder + QStringLiteral("/missing"));
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("/readme.txt")), QByteArray("mine"));

        QVERIFY(ZipMaker().file("readme.txt", "new").file("lib", "new").write(archive));
        const ExtractResult done = extractArchive(archive, folder);
        QCOMPARE(done.outcome, ExtractResult::Done);
        keepExtracted(done);
        QCOMPARE(setuptest::tree(folder), QStringList({"lib", "readme.txt"}));
        QVERIFY(!QFileInfo(folder + QStringLiteral("/lib")).isSymLink());
        QCOMPARE(setuptest::readFile(folder + QStringLiteral("/readme.txt")), QByteArray("new"));
        QCOMPARE(setuptest::readFile(tmp.filePath(QStringLiteral("outside/target.txt"))), QByteArray("mine"));
    }

    // An entry that unpacks to more than its header states is a damaged archive: writing stops
    // at the stated size instead of filling the disk.
    void entryLongerThanStatedIsDamage()
    {
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("MIRAV.stp"));
        QVERIFY(ZipMaker().file("readme.txt", "text").file("big.bin", QByteArray(2000000, '\0')).write(archive));
        QByteArray bytes = setuptest::readFile(archive);
        setuptest::setStatedSizes(bytes, 1000, "big.bin");
        QVERIFY(setuptest::writeFile(archive, bytes));
        const QString folder = tmp.filePath(QStringLiteral("inst"));
        const ExtractResult r = extractArchive(archive, folder);
        QCOMPARE(r.outcome, ExtractResult::Failed);
        QVERIFY2(r.message.contains(QStringLiteral("big.bin")) && r.message.contains(QStringLiteral("длиннее")), qPrintable(r.message));
        QVERIFY(QFileInfo(folder + QStringLiteral("/big.bin")).size() <= 1000);
        removeExtracted(r);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // What the archive states it holds must fit on the disk before anything is written.
    void notEnoughSpaceIsSaidFirst()
    {
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("MIRAV.stp"));
        ZipMaker zip;
        for (int i = 0; i < 1000; ++i) zip.file(QByteArray("part") + QByteArray::number(i), "x");
        QVERIFY(zip.write(archive));
        QByteArray bytes = setuptest::readFile(archive);
        setuptest::setStatedSizes(bytes, 0xFFFFFFF0u);   // 4 GB each, 4 TB in all
        QVERIFY(setuptest::writeFile(archive, bytes));
        const QString folder = tmp.filePath(QStringLiteral("inst"));
        const ExtractResult r = extractArchive(archive, folder);
        QCOMPARE(r.outcome, ExtractResult::Failed);
        QVERIFY2(r.message.contains(QStringLiteral("Недостаточно места")), qPrintable(r.message));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The folder itself named as an entry is no error; two entries for one file are, and say so.
    void oddNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");   // empty: unpacks
        QTest::newRow("./ folder") << "dot folder" << "";
        QTest::newRow("one name twice") << "twice" << "два файла с одним именем";
        QTest::newRow("two spellings of a name") << "spellings" << "два файла с одним именем";
        QTest::newRow("a file named .") << "dot file" << "без имени";
    }
    void oddNames()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("MIRAV.stp"));
        ZipMaker zip;
        if (kind == u"dot folder") zip.folder("./").file("a.txt", "a");
        if (kind == u"twice") zip.file("a.txt", "a").file("b.txt", "b");
        if (kind == u"spellings") zip.file("a.txt", "a").file("./a.txt", "b");
        if (kind == u"dot file") zip.file("a.txt", "a").file(".", "b");
        QVERIFY(zip.write(archive));
        if (kind == u"twice") {
            QByteArray bytes = setuptest::readFile(archive);
            bytes.replace("b.txt", "a.txt");
            QVERIFY(setuptest::writeFile(archive, bytes));
        }
        const QString folder = tmp.filePath(QStringLiteral("inst"));
        const ExtractResult r = extractArchive(archive, folder);
        if (message.isEmpty()) {
            QCOMPARE(r.outcome, ExtractResult::Done);
            QCOMPARE(setuptest::tree(folder), QStringList{"a.txt"});
            return;
        }
        QCOMPARE(r.outcome, ExtractResult::Failed);
        QVERIFY2(r.message.contains(message), qPrintable(r.message));
        QVERIFY(!r.message.contains(QStringLiteral("вне папки")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/a.txt")));
    }

    void damagedArchive_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "Не найден архив установки";
        QTest::newRow("not a zip") << "garbage" << "не является zip-архивом";
        QTest::newRow("truncated") << "truncated" << "Не удаётся открыть архив установки";
        QTest::newRow("changed data") << "crc" << "контрольная сумма";
    }
    void damagedArchive()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("MIRAV.stp"));
        const QByteArray payload = QByteArray("payload-").repeated(2000);
        QVERIFY(ZipMaker().file("first.txt", "first").file("second.bin", payload, 0644, true).write(archive));
        QByteArray bytes = setuptest::readFile(archive);
        if (damage == QStringLiteral("missing")) QFile::remove(archive);
        else if (damage == QStringLiteral("garbage")) bytes = QByteArray("this is no archive at all").repeated(10);
        else if (damage == QStringLiteral("truncated")) bytes.truncate(bytes.size() / 2);
        else bytes[bytes.indexOf(payload) + 100] = 'X';
        if (damage != QStringLiteral("missing")) QVERIFY(setuptest::writeFile(archive, bytes));

        const ExtractResult r = extractArchive(archive, tmp.filePath(QStringLiteral("inst")));
        QCOMPARE(r.outcome, ExtractResult::Failed);
        QVERIFY2(r.message.contains(message), qPrintable(r.message));
        QVERIFY(r.message.contains(QStringLiteral("MIRAV.stp")));
        // What came before the damage is listed, so that it can be removed again.
        removeExtracted(r);
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("inst"))));
    }

    void cancelStopsBeforeTheNextFileAndCleansUp()
    {
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("a.stp"));
        QVERIFY(ZipMaker().file("a.txt", "a").file("sub/b.txt", "b").file("c.txt", "c").file("d.txt", "d").write(archive));
        const QString folder = tmp.filePath(QStringLiteral("inst"));
        QVERIFY(setuptest::writeFile(folder + QStringLiteral("/mine.txt"), "mine"));  // the user's own file

        int files = 0;
        const ExtractResult r = extractArchive(archive, folder, {[&](const QString &) { return ++files < 3; }, {}, {}, {}, {}, {}});
        QCOMPARE(r.outcome, ExtractResult::Cancelled);
        QCOMPARE(setuptest::tree(folder), QStringList({"a.txt", "mine.txt", "sub", "sub/b.txt"}));
        removeExtracted(r);
        QCOMPARE(setuptest::tree(folder), QStringList({"mine.txt"}));
    }

    // What is executable stays so; the bits themselves are the installer's.
    void packedArchiveKeepsWhatIsExecutable()
    {
        QTemporaryDir tmp;
        const QString program = tmp.filePath(QStringLiteral("src/mirav"));
        const QString readme = tmp.filePath(QStringLiteral("src/readme.txt"));
        QVERIFY(setuptest::writeFile(program, "program"));
        QVERIFY(setuptest::writeFile(readme, "readme"));
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        QVERIFY(QFile::setPermissions(readme, QFileDevice::Permissions(0x6660)));
        const QString archive = tmp.filePath(QStringLiteral("MIRAV.stp"));
        QString error;
        QVERIFY2(packArchive(archive, {program, readme}, &error), qPrintable(error));
        QCOMPARE(extractArchive(archive, tmp.filePath(QStringLiteral("out"))).outcome, ExtractResult::Done);
        QCOMPARE(setuptest::tree(tmp.filePath(QStringLiteral("out"))), QStringList({"mirav", "readme.txt"}));
        QCOMPARE(modeOf(tmp.filePath(QStringLiteral("out/mirav"))), 0755u);
        QCOMPARE(modeOf(tmp.filePath(QStringLiteral("out/readme.txt"))), 0644u);
        QCOMPARE(setuptest::readFile(tmp.filePath(QStringLiteral("out/mirav"))), QByteArray("program"));

        QVERIFY(!packArchive(archive, {tmp.filePath(QStringLiteral("src/none"))}, &error));
        QVERIFY(error.contains(QStringLiteral("Нет файла")));
    }
};

QTEST_GUILESS_MAIN(TestExtract)
#include "tst_setupextract.moc"
