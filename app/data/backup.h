#pragma once
// The dated copy of the database made at start-up, and how many copies are kept.

#include "database.h"

#include <QDate>
#include <QStringList>
#include <optional>

namespace mirav {

QString backupFileName(const QDate &day);   // "miravs_15.03.2006.bak"

// Moves `from` to `to`, replacing a file there in one step; on failure `to` is left as it was.
bool replaceFile(const QString &from, const QString &to);

struct BackupOutcome {
    QString copy;            // the copy made (empty when it failed)
    QStringList removed;     // copies deleted by retention
};

// Copies the open database consistently to `folder`/miravs_<today>.bak (replacing that day's
// copy), journals "Резервирование базы данных", then deletes the oldest copies of this pattern,
// by the date in their names, until at most `keep` remain. Other ".bak" files are left alone;
// with no `keep` (empty or not a whole number) every copy stays. Failures are not reported.
BackupOutcome makeBackup(Database &db, const QString &folder, const QDate &today, std::optional<int> keep,
                         const QString &user);

// Removes what a copy cut short left behind (a killed run): "….bak.part" and its journal.
void removeBackupLeftovers(const QString &folder);

// The start-up step: first removes what a cut-short copy left; then nothing more when `enabled`
// (`Фирма`.`Резервирование`) is not true; `keepDays` (`Фирма`.`РезервДней`) empty or not a whole
// number keeps every copy.
std::optional<BackupOutcome> startupBackup(Database &db, const QString &folder, const QDate &today,
                                           const QVariant &enabled, const QVariant &keepDays, const QString &user);

} // namespace mirav
