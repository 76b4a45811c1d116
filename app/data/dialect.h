#pragma once
// What differs between the engines in the statements the data layer writes itself. Everything
// else asks the dialect, never which engine it is on.

#include "schema.h"

#include <QSqlError>
#include <QString>

namespace mirav {

enum class TxMode {
    Deferred,    // takes the write lock at the first write
    Immediate,   // takes it at once: a transaction that reads before it writes cannot be overtaken
};

// What a failed statement means for whoever reads the message.
enum class ErrorKind {
    Other,
    Busy,            // another program holds the lock longer than we wait
    Damaged,         // the file cannot be read as a database
    MissingObject,   // a table, view or field the statement names is not there
    TooComplex,      // the engine's limits refuse the statement
    DiskFull,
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
    // A statement whose rows say what is damaged in the database ("ok" alone when nothing);
    // empty when the engine keeps its files sound itself.
    virtual QString integrityCheck() const = 0;
    // A condition that the column still holds the value bound to it, nulls included.
    virtual QString holds(const QString &quotedColumn) const = 0;
};

} // namespace mirav
