#include "backup.h"

#include "dates.h"
#include "journal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>

namespace mirav {

namespace {
// A copy being written, with the journal SQLite keeps beside it.
void removeScratch(const QString &scratch)
{
    QFile::remove(scratch);
    QFile::remove(scratch + QStringLiteral("-journal"));
}
} // namespace

void removeBackupLeftovers(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("miravs_*.bak.part"), QStringLiteral("miravs_*.bak.part-journal")},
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

BackupOutcome makeBackup(Database &db, const QString &folder, const QDate &today, std::optional<int> keep,
                         const QString &user)
{
    BackupOutcome out;
    const QDir dir(folder);
    const QString target = dir.filePath(backupFileName(today));
    if (db.engine() == Engine::SQLite) {
        // VACUUM INTO writes a consistent copy while the connection stays open; it refuses an
        // existing file, so the copy goes to a scratch name first.
        const QString scratch = target + QStringLiteral(".part");
        removeScratch(scratch);
        // The copy holds the clients' data: it is the owner's alone from its first byte. VACUUM
        // INTO writes into an empty file that is already there.
        QFile empty(scratch);
        const bool made = empty.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        empty.close();
        if (made && db.exec(QStringLiteral("VACUUM INTO ?"), {scratch}).ok()) {
            Database::restrictToOwner(scratch);
            if (replaceFile(scratch, target)) out.copy = target;
        }
        removeScratch(scratch);
    }
    writeJournal(db, QStringLiteral("Резервирование базы данных"), user);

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

std::optional<BackupOutcome> startupBackup(Database &db, const QString &folder, const QDate &today,
                                           const QVariant &enabled, const QVariant &keepDays, const QString &user)
{
    removeBackupLeftovers(folder);
    if (!enabled.isValid() || enabled.isNull() || !enabled.toBool()) return std::nullopt;
    std::optional<int> keep;
    if (keepDays.isValid() && !keepDays.isNull()) {
        bool ok = false;
        const int n = keepDays.toString().trimmed().toInt(&ok);
        if (ok) keep = n;
    }
    return makeBackup(db, folder, today, keep, user);
}

} // namespace mirav
