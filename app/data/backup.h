#pragma once
// The dated copy of the database made at start-up, and how many copies are kept.

#include "database.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class QThread;

namespace mirav {

QString backupFileName(const QDate &day);   // "miravs_15.03.2006.bak"

// Moves `from` to `to`, replacing a file there in one step; on failure `to` is left as it was.
bool replaceFile(const QString &from, const QString &to);

// A consistent copy of the SQLite file `dbPath` as `target`, owner-only from its first byte; a copy
// cut short (a full disk) is removed and `target` stays as it was. A failure's detail says why in a
// few Russian words.
Status copyDatabaseFile(const QString &dbPath, const QString &target);

struct BackupOutcome {
    QString copy;            // the copy made (empty when it failed)
    QString failure;         // why it failed, in a few Russian words
    QStringList removed;     // copies deleted by retention
};

// Copies the database file `dbPath` consistently to `folder`/miravs_<today>.bak (replacing that
// day's copy) through a read connection of its own, then deletes the oldest copies of this
// pattern, by the date in their names, until at most `keep` remain. Other ".bak" files are left
// alone; with no `keep` every copy stays. A failed copy leaves `copy` empty and says why in
// `failure`. Any thread may call it.
// With `server` settings the server's database is copied instead, by pg_dump in its custom
// format under the same name.
BackupOutcome copyAndPrune(const QString &dbPath, const QString &folder, const QDate &today, std::optional<int> keep,
                           const ConnectionSettings &server = {});

// Removes what a copy cut short left behind (a killed run): "….bak.part" and its journal.
void removeBackupLeftovers(const QString &folder);

// The start-up copy. It runs on a worker thread while the program works (the snapshot it copies
// is the one of its first read); when it ends, on the starting thread, "Резервирование базы
// данных" is journalled through the program's connection — after a failed copy "Резервирование
// базы данных не выполнено: " and the reason, without a message box — and finished() is emitted.
// Destroying it waits for the copy. A server database on a desk without
// pg_dump is not copied: the journal line says that the server's own backups apply, and no copy
// is deleted.
class StartupBackup : public QObject {
    Q_OBJECT
public:
    // First removes what a cut-short copy left; then nothing more when `enabled`
    // (`Фирма`.`Резервирование`) is not true; `keepDays` (`Фирма`.`РезервДней`) empty or not a
    // whole number keeps every copy.
    static std::unique_ptr<StartupBackup> start(Database &db, const QString &folder, const QDate &today,
                                                const QVariant &enabled, const QVariant &keepDays, const QString &user);
    ~StartupBackup() override;

    bool isRunning() const { return !m_done; }
    // Blocks until the copy is made and journalled.
    void wait();
    const BackupOutcome &outcome() const { return m_outcome; }

Q_SIGNALS:
    void finished();

private:
    StartupBackup(Database &db, QString user);
    void complete();

    Database &m_db;
    QString m_user;
    QThread *m_thread = nullptr;
    BackupOutcome m_outcome;   // written by the worker, read once it has ended
    bool m_done = false;
    bool m_serverKeepsCopies = false;   // a server database and no pg_dump here
};

} // namespace mirav
