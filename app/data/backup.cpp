#include "backup.h"

#include "dates.h"
#include "journal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

namespace mirav {

QString backupFileName(const QDate &day) { return QStringLiteral("miravs_") + formatDate(day) + QStringLiteral(".bak"); }

namespace {

bool copyDatabase(const QString &dbPath, const QString &target)
{
    Database reader;
    if (!reader.open(dbPath, {}, Database::Access::ReadOnly)) return false;
    // VACUUM INTO writes a consistent copy from one read transaction; it refuses an existing
    // file, so the copy goes to a scratch name first.
    const QString scratch = target + QStringLiteral(".part");
    QFile::remove(scratch);
    bool copied = false;
    if (reader.exec(QStringLiteral("VACUUM INTO ?"), {scratch}).ok()) {
        Database::restrictToOwner(scratch);
        QFile::remove(target);
        copied = QFile::rename(scratch, target);
    }
    QFile::remove(scratch);
    return copied;
}

} // namespace

BackupOutcome copyAndPrune(const QString &dbPath, const QString &folder, const QDate &today, std::optional<int> keep)
{
    BackupOutcome out;
    const QDir dir(folder);
    const QString target = dir.filePath(backupFileName(today));
    if (copyDatabase(dbPath, target)) out.copy = target;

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
    if (!enabled.isValid() || enabled.isNull() || !enabled.toBool()) return nullptr;
    std::optional<int> keep;
    if (keepDays.isValid() && !keepDays.isNull()) {
        bool ok = false;
        const int n = keepDays.toString().trimmed().toInt(&ok);
        if (ok) keep = n;
    }
    std::unique_ptr<StartupBackup> b(new StartupBackup(db, user));
    StartupBackup *self = b.get();
    // Only a file can be copied this way; a server database is journalled alone.
    const QString path = db.engine() == Engine::SQLite ? db.path() : QString();
    self->m_thread = QThread::create([self, path, folder, today, keep]() {
        if (!path.isEmpty()) self->m_outcome = copyAndPrune(path, folder, today, keep);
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
    writeJournal(m_db, QStringLiteral("Резервирование базы данных"), m_user);
    Q_EMIT finished();
}

} // namespace mirav
