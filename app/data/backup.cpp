#include "backup.h"

#include "dates.h"
#include "journal.h"
#include "server.h"

#include <QDir>
#include <QFile>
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

// SQLite's online backup from a read-only connection of its own: one read transaction, so the
// copy is the snapshot of its start while the program goes on writing through its own
// connection.
Status copyDatabaseFile(const QString &dbPath, const QString &target)
{
    const QString scratch = target + QStringLiteral(".part");
    removeScratch(scratch);
    // The copy holds the clients' data: it is the owner's alone from its first byte. An empty
    // file is an empty database to SQLite.
    QFile empty(scratch);
    const bool made = empty.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString why = made ? QString() : empty.errorString();
    empty.close();
    sqlite3 *source = nullptr, *copy = nullptr;
    bool copied = false;
    if (made && sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_open_v2(QFile::encodeName(scratch).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(source, 5000);
        if (sqlite3_backup *b = sqlite3_backup_init(copy, "main", source, "main")) {
            const int rc = sqlite3_backup_step(b, -1);
            copied = sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
        }
        // The copy stands alone as one file, without a write-ahead log beside it.
        copied = copied && sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!copied && why.isEmpty()) why = QString::fromUtf8(sqlite3_errmsg(copy ? copy : source));
    const bool full = copy && sqlite3_errcode(copy) == SQLITE_FULL;
    sqlite3_close(copy);
    sqlite3_close(source);
    if (copied) {
        Database::restrictToOwner(scratch);
        copied = replaceFile(scratch, target);
        if (!copied) why = QStringLiteral("не удалось заменить прежнюю копию");
    }
    removeScratch(scratch);
    if (copied) return {};
    if (full)
        return Status::failure(QStringLiteral("Диск, на который пишется резервная копия «%1», заполнен.").arg(target), why);
    return Status::failure(QStringLiteral("Не удалось записать резервную копию «%1».").arg(target), why);
}

BackupOutcome copyAndPrune(const QString &dbPath, const QString &folder, const QDate &today, std::optional<int> keep,
                           const ConnectionSettings &server)
{
    BackupOutcome out;
    const QDir dir(folder);
    const QString target = dir.filePath(backupFileName(today));
    const bool copied = server.engine == Engine::PostgreSQL ? server::dump(server, target).ok() : copyDatabaseFile(dbPath, target).ok();
    if (copied) out.copy = target;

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
    writeJournal(m_db,
                 m_serverKeepsCopies ? QStringLiteral("Резервирование базы данных: копию здесь не сделать (нет программы "
                                                      "pg_dump), действуют резервные копии сервера")
                                     : QStringLiteral("Резервирование базы данных"),
                 m_user);
    Q_EMIT finished();
}

} // namespace mirav
