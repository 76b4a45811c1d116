#include "dialect.h"

namespace mirav {

namespace {

class SQLiteDialect final : public Dialect {
public:
    QString beginTransaction(TxMode mode) const override
    {
        return mode == TxMode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    }
    // A column declared INTEGER still keeps a text or a fraction written by another tool.
    QString isWholeNumber(const QString &column) const override { return QStringLiteral("typeof(%1) = 'integer'").arg(column); }
    // "a AND b AND …" nests one level per term; the expression depth limit is 1000.
    int maxFilterTerms() const override { return 500; }
    ErrorKind classify(const QSqlError &error) const override
    {
        // The driver gives the result code of the failed call; the low byte is the primary code.
        switch (error.nativeErrorCode().toInt() & 0xff) {
        case 5: case 6: return ErrorKind::Busy;               // SQLITE_BUSY, SQLITE_LOCKED
        case 10: case 11: case 26: return ErrorKind::Damaged;  // SQLITE_IOERR, SQLITE_CORRUPT, SQLITE_NOTADB
        case 13: return ErrorKind::DiskFull;                   // SQLITE_FULL
        default: break;
        }
        const QString text = error.databaseText();
        if (text.startsWith(QStringLiteral("no such "))) return ErrorKind::MissingObject;
        if (text.contains(QStringLiteral("too large")) || text.contains(QStringLiteral("too many")) ||
            text.contains(QStringLiteral("too big")) || text.contains(QStringLiteral("stack overflow")))
            return ErrorKind::TooComplex;
        return ErrorKind::Other;
    }
    QString integrityCheck() const override { return QStringLiteral("PRAGMA integrity_check(20)"); }
    QString holds(const QString &column) const override { return column + QStringLiteral(" IS ?"); }
};

class PostgreSQLDialect final : public Dialect {
public:
    // The counter's UPDATE locks its row; a plain transaction serialises the writers.
    QString beginTransaction(TxMode) const override { return QStringLiteral("BEGIN"); }
    QString isWholeNumber(const QString &column) const override { return column + QStringLiteral(" IS NOT NULL"); }
    int maxFilterTerms() const override { return 500; }
    ErrorKind classify(const QSqlError &error) const override
    {
        const QString state = error.nativeErrorCode();   // SQLSTATE
        if (state == QLatin1String("55P03") || state == QLatin1String("40P01")) return ErrorKind::Busy;
        if (state == QLatin1String("42P01") || state == QLatin1String("42703")) return ErrorKind::MissingObject;
        if (state == QLatin1String("54001") || state == QLatin1String("54000")) return ErrorKind::TooComplex;
        if (state == QLatin1String("53100")) return ErrorKind::DiskFull;
        if (state.startsWith(QLatin1String("XX"))) return ErrorKind::Damaged;
        return ErrorKind::Other;
    }
    QString integrityCheck() const override { return {}; }
    QString holds(const QString &column) const override { return column + QStringLiteral(" IS NOT DISTINCT FROM ?"); }
};

} // namespace

const Dialect &Dialect::of(Engine engine)
{
    static const SQLiteDialect sqlite;
    static const PostgreSQLDialect postgresql;
    return engine == Engine::PostgreSQL ? static_cast<const Dialect &>(postgresql) : sqlite;
}

} // namespace mirav
