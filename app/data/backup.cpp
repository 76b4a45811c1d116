#include "backup.h"

#include "dates.h"
#include "journal.h"
#include "server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <sqlite3.h>

namespace mirav {

namespace {
// A copy being written, with the journal or log SQLite keeps beside it.
void removeScratch(const QString &scratch)
{
    QFile::remove(scratch);
    for (const char *suffix : {"-journal", "-wal", "-shm"}) QFile::remove(scratch + QLatin1String(suffix));
}
} // namespace

void removeBackupLeftovers(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("miravs_*.bak.part"), QStringLiteral("miravs_*.bak.part-journal"),
                                              QStringLiteral("miravs_*.bak.part-wal"), QStringLiteral("miravs_*.bak.part-shm")},
                                             QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

bool replaceFile(const QString &from, const QString &to)
{
    // One rename over the old file: the day's earlier copy stays until the new one is in place.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

QString backupFileName(const QDate &day) { return QStringLiteral("miravs_") + formatDate(day) + QStringLiteral(".bak"); }

namespace {

// Why no copy can be written into `folder`, for the journal; empty when it can.
QString folderFailure(const QString &folder)
{
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.isDir()) return QStringLiteral("нет папки «%1»").arg(shown);
    if (!info.isWritable()) return QStringLiteral("нет права записи в папку «%1»").arg(shown);
    return {};
}

QString writeFailure(const QString &target, const QString &detail)
{
    return QStringLiteral("не удаётся записать файл «%1» (%2)").arg(QDir::toNativeSeparators(target), detail);
}

QString sqliteFailure(sqlite3 *db, int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL: return QStringLiteral("на диске нет места");
    case SQLITE_BUSY: case SQLITE_LOCKED: return QStringLiteral("база данных занята другой программой");
    case SQLITE_CORRUPT: case SQLITE_NOTADB: return QStringLiteral("база данных повреждена");
    default: return QStringLiteral("ошибка SQLite: %1").arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    }
}

// A server database through pg_dump; the reason as copyDatabaseFile gives it in its detail.
QString dumpDatabase(const ConnectionSettings &server, const QString &target)
{
    const Status dumped = server::dump(server, target);
    if (dumped) return {};
    // Its sentence becomes a clause; pg_dump's first line says what the server said.
    QString reason = dumped.message();
    if (reason.endsWith(u'.')) reason.chop(1);
    if (!reason.isEmpty()) reason[0] = reason[0].toLower();
    const QString said = dumped.detail().section(u'\n', 0, 0).trimmed().left(200);
    return said.isEmpty() ? reason : reason + QStringLiteral(" (") + said + u')';
}

} // namespace

// SQLite's online backup from a read-only connection of its own: one read transaction, so the
// copy is the snapshot of its start while the program goes on writing through its own
// connection. The detail of a failure is the reason, worded for the journal.
Status copyDatabaseFile(const QString &dbPath, const QString &target)
{
    const QString scratch = target + QStringLiteral(".part");
    removeScratch(scratch);
    // The copy holds the clients' data: it is the owner's alone from its first byte. An empty
    // file is an empty database to SQLite.
    QFile empty(scratch);
    QString failure;
    if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        failure = writeFailure(target, empty.errorString());
    empty.close();
    sqlite3 *source = nullptr, *copy = nullptr;
    bool full = false;
    int rc = SQLITE_OK;
    if (failure.isEmpty()) {
        rc = sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &source, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) failure = sqliteFailure(source, rc);
    }
    if (failure.isEmpty()) {
        rc = sqlite3_open_v2(QFile::encodeName(scratch).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) failure = writeFailure(target, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    if (failure.isEmpty()) {
        sqlite3_busy_timeout(source, 5000);
        if (sqlite3_backup *b = sqlite3_backup_init(copy, "main", source, "main")) {
            const int step = sqlite3_backup_step(b, -1);
            rc = sqlite3_backup_finish(b);
            if (step != SQLITE_DONE) failure = sqliteFailure(nullptr, rc = step);
            else if (rc != SQLITE_OK) failure = sqliteFailure(copy, rc);
        } else {
            failure = sqliteFailure(copy, rc = sqlite3_errcode(copy));
        }
        // The copy stands alone as one file, without a write-ahead log beside it.
        if (failure.isEmpty() && (rc = sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr)) != SQLITE_OK)
            failure = sqliteFailure(copy, rc);
        full = (rc & 0xff) == SQLITE_FULL;
    }
    sqlite3_close(copy);
    sqlite3_close(source);
    if (failure.isEmpty()) {
        Database::restrictToOwner(scratch);
        if (!replaceFile(scratch, target))
            failure = QStringLiteral("не удаётся заменить файл «%1»").arg(QDir::toNativeSeparators(target));
    }
    removeScratch(scratch);
    if (failure.isEmpty()) return {};
    if (full)
        return Status::failure(QStringLiteral("Диск, на который пишется резервная копия «%1», заполнен.").arg(target), failure);
    return Status::failure(QStringLiteral("Не удалось записать резервную копию «%1».").arg(target), failure);
}

BackupOutcome copyAndPrune(const QString &dbPath, const QString &folder, const QDate &today, std::optional<int> keep,
                           const ConnectionSettings &server)
{
    BackupOutcome out;
    const QDir dir(folder);
    const QString target = dir.filePath(backupFileName(today));
    out.failure = folderFailure(folder);
    if (out.failure.isEmpty())
        out.failure = server.engine == Engine::PostgreSQL ? dumpDatabase(server, target) : copyDatabaseFile(dbPath, target).detail();
    if (out.failure.isEmpty()) out.copy = target;

    if (!keep) return out;
    const int limit = std::max(*keep, 1);   // today's copy always stays
    static const QRegularExpression pattern(QStringLiteral("^miravs_(\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)\\.bak$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QVector<QPair<QDate, QString>> copies;
    for (const QString &name : dir.entryList({QStringLiteral("*.bak")}, QDir::Files)) {
        const auto m = pattern.match(name);
        if (!m.hasMatch()) continue;
        const auto d = parseDate(m.captured(1));
        if (d) copies.append({*d, name});
    }
    std::sort(copies.begin(), copies.end());
    for (int i = 0; i < copies.size() - limit; ++i) {
        if (copies[i].first == today) continue;
        if (QFile::remove(dir.filePath(copies[i].second))) out.removed << copies[i].second;
    }
    return out;
}

StartupBackup::StartupBackup(Database &db, QString user) : m_db(db), m_user(std::move(user)) {}

StartupBackup::~StartupBackup()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

std::unique_ptr<StartupBackup> StartupBackup::start(Database &db, const QString &folder, const QDate &today,
                                                    const QVariant &enabled, const QVariant &keepDays, const QString &user)
{
    removeBackupLeftovers(folder);
    if (!enabled.isValid() || enabled.isNull() || !enabled.toBool()) return nullptr;
    std::optional<int> keep;
    if (keepDays.isValid() && !keepDays.isNull()) {
        bool ok = false;
        const int n = keepDays.toString().trimmed().toInt(&ok);
        if (ok) keep = n;
    }
    std::unique_ptr<StartupBackup> b(new StartupBackup(db, user));
    StartupBackup *self = b.get();
    // A server database is copied by pg_dump where this desk has it; otherwise its copies are
    // the server's own business.
    const bool onServer = db.engine() == Engine::PostgreSQL;
    self->m_serverKeepsCopies = onServer && !server::canDump();
    const QString path = db.path();
    const ConnectionSettings settings = onServer ? db.settings() : ConnectionSettings();
    const bool copy = !self->m_serverKeepsCopies;
    self->m_thread = QThread::create([self, path, folder, today, keep, settings, copy]() {
        if (copy) self->m_outcome = copyAndPrune(path, folder, today, keep, settings);
    });
    connect(self->m_thread, &QThread::finished, self, &StartupBackup::complete, Qt::QueuedConnection);
    self->m_thread->start(QThread::LowPriority);
    return b;
}

void StartupBackup::wait()
{
    if (m_thread) m_thread->wait();
    complete();
}

void StartupBackup::complete()
{
    if (m_done) return;
    m_done = true;
    QString line = QStringLiteral("Резервирование базы данных");
    if (m_serverKeepsCopies)
        line = QStringLiteral("Резервирование базы данных: копию здесь не сделать (нет программы pg_dump), действуют "
                              "резервные копии сервера");
    else if (m_outcome.copy.isEmpty())
        line = QStringLiteral("Резервирование базы данных не выполнено: ") +
               (m_outcome.failure.isEmpty() ? QStringLiteral("причина неизвестна") : m_outcome.failure);
    writeJournal(m_db, line, m_user);
    Q_EMIT finished();
}

} // namespace mirav
