#pragma once
// Schema versions. A database keeps the version of its schema in a one-row table of its own
// (`ВерсияБазы`.`Версия`, outside the catalogue's row sources); a database without it is
// version 1. One step per version carries an older database forward: all of them in one
// transaction, after a copy of the database, under the write lock.

#include "database.h"

#include <QVector>
#include <functional>

namespace mirav {

// What a step does to the schema, declared as the catalogue declares its own tables.
class SchemaChange {
public:
    explicit SchemaChange(Database &db) : m_db(db) {}
    Database &db() { return m_db; }

    // A new table with the fields this version gives it (a later version's step adds its own).
    Status addTable(const QString &table, const QVector<FieldDef> &fields);
    Status addField(const QString &table, const FieldDef &field);
    // Named after its table and fields, so that no later index takes its name. `where`: only the
    // rows meeting it are indexed, as Catalogue::indexStatement says.
    Status addIndex(const QString &table, const QStringList &fields, bool unique = false, const QString &where = {});
    Status exec(const QString &sqlText, const QVariantList &binds = {}) { return m_db.exec(sqlText, binds); }

private:
    Database &m_db;
};

struct SchemaStep {
    int version = 0;    // the version the step brings the database to
    QString summary;    // what it adds, one line of `miravdb upgrade`
    std::function<Status(SchemaChange &)> apply;
};

// The steps of this program in order (or those a test put in their place).
const QVector<SchemaStep> &schemaSteps();
const QVector<SchemaStep> &programSchemaSteps();   // upgradesteps.cpp
// nullptr puts the program's own steps back. Not owned.
void setSchemaSteps(const QVector<SchemaStep> *steps);
// The version the catalogue describes: that of the last step, 1 without any.
int schemaVersion();

QString versionTable();   // "ВерсияБазы"
// Statements that record the current version in a database just created.
QStringList versionStatements(Engine engine);
// The version a database holds; a version record that holds no version is refused.
Result<int> readSchemaVersion(Database &db);

struct UpgradeOptions {
    QString folder;    // where the copy goes: beside the file
    QString user;      // for the journal
    std::function<void(const SchemaStep &)> stepStarted;   // before each step
};

struct UpgradeOutcome {
    QString database;  // the file, or the server's database, as messages name it
    int found = 0;     // the version the database held
    int reached = 0;   // the version it holds now
    QString copy;      // the copy made before the steps; empty when no step ran here
    bool upgraded() const { return !copy.isEmpty(); }
};

// Brings the database to this program's version. A database of this version is left alone; a
// damaged or foreign one, one of a newer version, and one that cannot be written are refused
// before anything is copied or changed. Then, holding the write lock: a copy named as the
// start-up copy of the day, every step and the new version in one transaction, and one journal
// line after the commit. A desk that was waiting for the lock finds the upgrade done and does
// nothing.
Result<UpgradeOutcome> upgradeDatabase(const QString &path, const ConnectionSettings &settings, const UpgradeOptions &options);

} // namespace mirav
