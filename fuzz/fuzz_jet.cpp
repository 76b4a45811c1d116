// An old Jet file, as a user hands it to `miravdb import`, which may be damaged anywhere: the
// import is refused with a message and nothing left behind, or it writes a new database that
// passes the integrity check, whose tables hold no more rows than the old file's definitions
// state. Time and memory stay within the limits libFuzzer sets.

#include "database.h"
#include "fuzzsupport.h"
#include "importjet.h"
#include "jetfile.h"
#include "passwords.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace mirav;

namespace {

// The database password of the seeds that have one; the others open with any.
const QString kPassword = QStringLiteral("530741qmur");

QString tempRoot()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

QStringList filesIn(const QDir &dir) { return dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::startApplication();
    Passwords::setIterations(1);   // the users' passwords are hashed on the way; the count is beside the point
    static QTemporaryDir work(tempRoot() + QStringLiteral("/mirav-fuzz-jet-XXXXXX"));
    FUZZ_CHECK(work.isValid(), work.path());
    const QDir dir(work.path());
    for (const QString &f : filesIn(dir)) QFile::remove(dir.filePath(f));
    const QString old = dir.filePath(QStringLiteral("old.mdb"));
    {
        QFile f(old);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(fuzz::bytes(data, size)) == qint64(size), old);
    }
    const QString out = dir.filePath(QStringLiteral("miravs.mdb"));

    const Result<ImportReport> report = importJet(old, out, {kPassword, false, {}, {}});
    if (qEnvironmentVariableIsSet("FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s\n", qPrintable(report ? report->text() : report.status().toString()));
    if (!report) {
        FUZZ_CHECK(!report.status().message().isEmpty(), QStringLiteral("отказ без сообщения"));
        FUZZ_CHECK(filesIn(dir) == QStringList{QStringLiteral("old.mdb")},
                   QStringLiteral("после отказа осталось: ") + filesIn(dir).join(u' ') + u'\n' + report.status().message());
        return 0;
    }
    (void)report->text();
    FUZZ_CHECK(filesIn(dir) == (QStringList{QStringLiteral("miravs.mdb"), QStringLiteral("old.mdb")}), filesIn(dir).join(u' '));

    // What the old file's definitions state, read apart from the import.
    auto file = jet::File::open(old, kPassword);
    FUZZ_CHECK(file.ok(), QStringLiteral("перенесено, но не открывается: ") + file.status().toString());
    QHash<QString, qint64> defined;
    for (const jet::Table &t : (*file)->tables()) defined.insert(t.name, t.rows);

    Database db;
    const Status opened = db.open(out, {}, Database::Access::ReadOnly);
    FUZZ_CHECK(opened.ok(), opened.toString());
    const Status sound = db.integrityCheck();
    FUZZ_CHECK(sound.ok(), sound.toString());
    for (const ImportedTable &t : report->tables) {
        FUZZ_CHECK(t.written <= t.read, QStringLiteral("%1: записано %2 из %3").arg(t.table).arg(t.written).arg(t.read));
        if (t.source.isEmpty()) continue;
        FUZZ_CHECK(defined.contains(t.source), t.source);
        FUZZ_CHECK(t.read <= defined.value(t.source),
                   QStringLiteral("%1: прочитано %2, в описании %3").arg(t.source).arg(t.read).arg(defined.value(t.source)));
        QSqlQuery *q = nullptr;
        const Status counted = db.exec(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(t.table), {}, &q);
        FUZZ_CHECK(counted.ok() && q->next(), counted.toString());
        const qint64 rows = q->value(0).toLongLong();
        q->finish();
        FUZZ_CHECK(rows == t.written && rows <= defined.value(t.source),
                   QStringLiteral("%1: строк %2, записано %3, в описании %4").arg(t.table).arg(rows).arg(t.written).arg(defined.value(t.source)));
    }
    return 0;
}
