#pragma once
// What differs between the engines in the statements the data layer writes itself. Everything
// else asks the dialect, never which engine it is on.

#include "schema.h"
#include "status.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace mirav {

enum class TxMode {
    Deferred,    // takes the write lock at the first write
    Immediate,   // takes it at once: a transaction that reads before it writes cannot be overtaken
};

class Dialect {
public:
    virtual ~Dialect() = default;
    static const Dialect &of(Engine engine);

    virtual QString beginTransaction(TxMode mode) const = 0;
    // A condition that the column holds a whole number (the column's type may not ensure it).
    virtual QString isWholeNumber(const QString &quotedColumn) const = 0;
    // How many comparisons one WHERE may join before the engine refuses the statement; longer
    // filters are evaluated in memory.
    virtual int maxFilterTerms() const = 0;
    virtual ErrorKind classify(const QSqlError &error) const = 0;

    // The Qt SQL driver.
    virtual QString driver() const = 0;
    // Run once on every new connection: how long a write waits for another desk's lock before
    // it is refused as busy, and the engine's own settings. `keepJournalMode`: the file stays
    // byte for byte as it is until the connection's first commit.
    virtual QStringList sessionSetup(int waitMs, bool readOnly, bool keepJournalMode = false) const = 0;
    // Taken inside the transaction of a schema upgrade, after its begin: a desk starting meanwhile
    // waits for it. Empty where beginning the transaction already takes the write lock.
    virtual QString upgradeLock() const = 0;

    // Whether the connection is known to be gone: what the server sent since the last statement
    // (a notice that it ends the session) is read first. An embedded file is never lost.
    virtual bool connectionLost(const QSqlDatabase &db) const = 0;
    // A statement that makes the saving transaction the only one drawing random numbers (client
    // numbers, document keys) until it ends, so that one checked free stays free until written;
    // empty where the transaction's write lock already does.
    virtual QString lockNumberDraws() const = 0;

    // Whether the statement can be prepared; one that cannot (the server's DDL) runs as it
    // stands, and takes no bound values.
    virtual bool preparable(const QString &sqlText) const = 0;

    // Column declarations of the schema.
    virtual QString columnType(FieldType type) const = 0;
    // The hidden row id that orders a table's rows and addresses them.
    virtual QString rowIdColumn() const = 0;
    // An auto-number key: given by the database, or written by an import that keeps old numbers.
    virtual QString autoNumberColumn() const = 0;
    // After rows were written with their own auto-numbers: the statements that make the next
    // number follow the largest one stored.
    virtual QStringList advanceAutoNumber(const QString &table, const QString &column) const = 0;

    // After many rows were written at once: gathers the figures the engine plans its queries
    // by (a server gathers them by itself only now and then, and plans badly until it does);
    // empty where plans do not depend on them.
    virtual QString gatherStatistics() const = 0;

    // The statement that takes many rows of a table in one stream (COPY's text form); empty when
    // the engine has none and rows are inserted one by one.
    virtual QString copyFrom(const QString &quotedTable, const QStringList &quotedColumns) const = 0;

    // The tables and views of the database, two columns: the name and 1 for a view.
    virtual QString objectsQuery() const = 0;
    // The columns of one table or view, bound by name: the name, and 1 when declared NOT NULL.
    virtual QString columnsQuery() const = 0;

    // A value in the form the engine stores for the field type (money as ten-thousandths,
    // booleans 0/1 on both; dates ISO text or the server's own date).
    virtual QVariant toStorage(FieldType type, const QVariant &value) const = 0;
    // A statement whose rows say what is damaged in the database ("ok" alone when nothing);
    // empty when the engine keeps its files sound itself.
    // `quick`: every page and record read, without matching the indexes to their tables.
    virtual QString integrityCheck(bool quick = false) const = 0;
    // A condition that the column still holds the value bound to it, nulls included.
    virtual QString holds(const QString &quotedColumn) const = 0;
};

} // namespace mirav
