/*
 * Brings a database's structure up to the version of the last entry in schemaSteps. The version is
 * kept in a one-row table; a database without that table counts as version 1. upgradeDatabase
 * opens the file with a long wait and refuses a newer, foreign or damaged one. It then takes a
 * write transaction, reads the version again and makes a backup. Inside the transaction it drops
 * the views, runs each step above the version found through SchemaChange, recreates the views and
 * rewrites the version row, then commits and writes the journal.
 */
#include "upgrade.h"

#include "backup.h"
#include "clock.h"
#include "journal.h"
#include "server.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace mirav {

namespace {

// Null means the program's own steps; the list set here is not owned and must outlive its use.
const QVector<SchemaStep> *g_steps = nullptr;

// A desk starting while another upgrades waits for the copy and the steps, however long they take.
constexpr int kUpgradeWaitSeconds = 600;

Status badVersionRecord(const Database &db)
{
    return Status::failure(QStringLiteral("В базе данных «%1» испорчена запись о версии её устройства (таблица «%2»). "
                                          "Восстановите базу из резервной копии miravs_дд.мм.гггг.bak.")
                               .arg(db.shownName(), versionTable()));
}

// The first column of the dialect's object list is scanned for the exact name of the version
// table.
Result<bool> hasVersionTable(Database &db)
{
    const QString sqlText = db.dialect().objectsQuery();
    QSqlQuery *q = nullptr;
    if (Status st = db.exec(sqlText, {}, &q); !st) return st;
    bool found = false;
    while (!found && q->next()) found = q->value(0).toString() == versionTable();
    // A read error after the loop is reported here, so a failed scan is not taken for a missing
    // table.
    const Status st = db.readError(*q, sqlText);
    q->finish();
    if (!st) return st;
    return found;
}

} // namespace

const QVector<SchemaStep> &schemaSteps() { return g_steps ? *g_steps : programSchemaSteps(); }

void setSchemaSteps(const QVector<SchemaStep> *steps) { g_steps = steps; }

int schemaVersion()
{
    const QVector<SchemaStep> &steps = schemaSteps();
    // The last step's version is the target, so the steps are expected in ascending order; with no
    // steps, the target is 1.
    return steps.isEmpty() ? 1 : steps.last().version;
}

QString versionTable() { return QStringLiteral("ВерсияБазы"); }

QStringList versionStatements(Engine engine)
{
    const QString table = quoteIdentifier(versionTable()), column = quoteIdentifier(QStringLiteral("Версия"));
    // The first statement creates the table and the second records schemaVersion(); when the table
    // exists, upgradeDatabase uses only the insert.
    return {QStringLiteral("CREATE TABLE %1 (%2 %3 NOT NULL)").arg(table, column, Dialect::of(engine).columnType(FieldType::Integer)),
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, column).arg(schemaVersion())};
}

Result<int> readSchemaVersion(Database &db)
{
    auto has = hasVersionTable(db);
    if (!has) return has.status();
    // A database without the table is at version 1.
    if (!*has) return 1;
    const QString sqlText = QStringLiteral("SELECT %1 FROM %2").arg(quoteIdentifier(QStringLiteral("Версия")), quoteIdentifier(versionTable()));
    QSqlQuery *q = nullptr;
    if (Status st = db.exec(sqlText, {}, &q); !st) return st;
    QVariantList values;
    while (q->next()) values << q->value(0);
    const Status st = db.readError(*q, sqlText);
    q->finish();
    if (!st) return st;
    // Exactly one row holding an integer is required; two rows, the text "abc" or a 0 all count as
    // a damaged record.
    bool whole = values.size() == 1;
    const qlonglong version = whole ? values.first().toLongLong(&whole) : 0;
    if (!whole || version < 1 || version > 1000000) return badVersionRecord(db);
    return int(version);
}

Status SchemaChange::addTable(const QString &table, const QVector<FieldDef> &fields)
{
    return m_db.exec(Catalogue::tableStatement(table, fields, m_db.engine()));
}

Status SchemaChange::addField(const QString &table, const FieldDef &field)
{
    return m_db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                         .arg(quoteIdentifier(table), Catalogue::columnDeclaration(field, m_db.engine())));
}

Status SchemaChange::addIndex(const QString &table, const QStringList &fields, bool unique, const QString &where)
{
    // For table Docs and fields A and B the name is ix_Docs_A_B; a partial index gets the suffix
    // _part.
    const QString name = QStringLiteral("ix_") + table + u'_' + fields.join(u'_') + (where.isEmpty() ? QString() : QStringLiteral("_part"));
    return m_db.exec(Catalogue::indexStatement(name, table, fields, unique, where));
}

Result<UpgradeOutcome> upgradeDatabase(const QString &path, const ConnectionSettings &settings, const UpgradeOptions &options)
{
    const int target = schemaVersion();
    ConnectionSettings waiting = settings;
    // The wait is at least 600 seconds, however short the configured one is.
    waiting.waitSeconds = std::max(settings.waitSeconds, kUpgradeWaitSeconds);
    // The usual checks of the file (what it is, that it can be written) come first; nothing is
    // written before the first commit.
    Database db;
    if (Status st = db.open(path, waiting, Database::Access::Upgrade); !st) return st;
    auto found = readSchemaVersion(db);
    if (!found) return found.status();
    UpgradeOutcome out;
    out.database = db.shownName();
    out.found = out.reached = *found;
    // A database newer than this program is refused, not opened.
    if (*found > target)
        return Status::failure(QStringLiteral("База данных «%1» создана более новой версией программы (версия %2, эта "
                                              "программа знает версии до %3). Обновите программу на этом компьютере.")
                                   .arg(db.shownName())
                                   .arg(*found)
                                   .arg(target));
    // An up-to-date database returns with no checks, no backup and no write.
    if (*found == target) return out;

    // Another program's file or a damaged one is refused before any step.
    auto recorded = hasVersionTable(db);
    if (!recorded) return recorded.status();
    // With no version table and every row source of the catalogue missing, the file is taken as
    // another program's.
    if (!*recorded && db.missingObjects().size() == Catalogue::instance().rowSources().size())
        return Database::foreignDatabase(db.engine(), db.shownName());
    // A damaged page is found by reading every one; matching each index to its table would take
    // several times as long on a large file.
    if (Status st = db.integrityCheck(true); !st) return st;

    // The backup goes to the current folder unless another is given.
    const QString folder = options.folder.isEmpty() ? QDir::currentPath() : options.folder;
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
        return Status::failure(QStringLiteral("Нет права записи в папку «%1»: перед обновлением базы данных до версии %2 в "
                                              "ней делается резервная копия. Разрешите запись в эту папку и запустите "
                                              "программу снова.")
                                   .arg(QDir(folder).absolutePath())
                                   .arg(target));

    // The write lock: a desk starting meanwhile waits here, then finds the upgrade done.
    Transaction tx(db, TxMode::Immediate);
    if (!tx) return tx.status();
    // A dialect that needs an extra lock statement supplies it; an empty string means none.
    if (const QString lock = db.dialect().upgradeLock(); !lock.isEmpty())
        if (Status st = db.exec(lock); !st) return st;
    // The version is read again under the lock, since another desk may have finished the upgrade
    // in the meantime; if so, no backup is made.
    found = readSchemaVersion(db);
    if (!found) return found.status();
    out.found = out.reached = *found;
    if (*found >= target) return out;
    recorded = hasVersionTable(db);
    if (!recorded) return recorded.status();

    // The copy is of what the lock keeps unchanged until the commit.
    const QString copy = QDir(folder).filePath(backupFileName(Clock::today()));
    // PostgreSQL is dumped through the server and the others are copied as a file; the copy is
    // named by today's date.
    const Status copied = db.engine() == Engine::PostgreSQL ? server::dump(db.settings(), copy) : copyDatabaseFile(db.path(), copy);
    if (!copied)
        return Status::failure(QStringLiteral("Перед обновлением базы данных до версии %1 не удалось сделать её резервную "
                                              "копию: %2 База данных не изменена.")
                                   .arg(target)
                                   .arg(copied.message()),
                               copied.detail());

    const auto failedAt = [](int version, const Status &st) {
        return Status::failure(QStringLiteral("Не удалось обновить базу данных до версии %1: %2").arg(version).arg(st.message()),
                               st.detail());
    };
    // Views hold no rows: they go before the steps change their tables and come back as the
    // catalogue has them now.
    for (const QString &view : Catalogue::instance().viewNames())
        if (Status st = db.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(quoteIdentifier(view))); !st) return failedAt(target, st);
    SchemaChange change(db);
    for (const SchemaStep &step : schemaSteps()) {
        // Only steps above the version found run; for a version of 3 and steps 2 to 5, steps 4 and
        // 5 run.
        if (step.version <= *found) continue;
        if (options.stepStarted) options.stepStarted(step);
        if (Status st = step.apply(change); !st) return failedAt(step.version, st);
    }
    QStringList record = versionStatements(db.engine());
    // An existing record is replaced by deleting its rows and inserting the new version; otherwise
    // the table is created first.
    if (*recorded) record = {QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(versionTable())), record.last()};
    // The views and the version record are written inside the same transaction as the steps.
    for (const QString &stmt : Catalogue::instance().viewStatements() + record)
        if (Status st = db.exec(stmt); !st) return failedAt(target, st);
    // Any failure before this point returns before the commit is made.
    if (Status st = tx.commit(); !st) return failedAt(target, st);
    out.reached = target;
    out.copy = copy;
    // The journal is written only after the commit, and its result is passed to db.report.
    db.report(writeJournal(db, QStringLiteral("Обновление базы данных до версии %1").arg(target), options.user));
    return out;
}

} // namespace mirav
