#include "dialect.h"

#include "money.h"
#include "server.h"

#include <QDate>
#include <QTime>

namespace mirav {

namespace {

// Everything but dates is stored alike on both engines.
QVariant storedForm(FieldType type, const QVariant &v, bool datesAsText)
{
    if (v.isNull() || !v.isValid()) {
        switch (type) {
        case FieldType::Text: case FieldType::Memo: case FieldType::Date: case FieldType::Time:
            return QVariant(QMetaType::fromType<QString>());
        case FieldType::Picture: return QVariant(QMetaType::fromType<QByteArray>());
        case FieldType::Boolean: return 0;
        default: return QVariant(QMetaType::fromType<qlonglong>());
        }
    }
    switch (type) {
    case FieldType::Money: return v.value<Money>().ticks();
    case FieldType::Date: {
        const QDate d = v.toDate();
        return datesAsText ? QVariant(d.toString(Qt::ISODate)) : QVariant(d);
    }
    case FieldType::Time: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::Boolean: return v.toBool() ? 1 : 0;
    case FieldType::Integer: case FieldType::SmallInt: case FieldType::Word: return v.toLongLong();
    case FieldType::Picture: return v.toByteArray();
    case FieldType::Text: case FieldType::Memo: return v.toString();
    }
    return v;
}

QString literal(const QString &text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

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
        if (text.startsWith(QStringLiteral("UNIQUE constraint failed"))) return ErrorKind::Duplicate;
        if (text.startsWith(QStringLiteral("no such "))) return ErrorKind::MissingObject;
        if (text.contains(QStringLiteral("too large")) || text.contains(QStringLiteral("too many")) ||
            text.contains(QStringLiteral("too big")) || text.contains(QStringLiteral("stack overflow")))
            return ErrorKind::TooComplex;
        return ErrorKind::Other;
    }

    bool connectionLost(const QSqlDatabase &) const override { return false; }
    QString lockNumberDraws() const override { return {}; }

    QString driver() const override { return QStringLiteral("QSQLITE"); }
    QStringList sessionSetup(int waitMs, bool readOnly, bool keepJournalMode) const override
    {
        QStringList out{QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs)};
        // The journal mode is stored in the file itself: only a file opened for work gets it.
        if (!readOnly && !keepJournalMode) out << QStringLiteral("PRAGMA journal_mode=WAL");
        out << QStringLiteral("PRAGMA synchronous=NORMAL") << QStringLiteral("PRAGMA foreign_keys=OFF");
        return out;
    }

    QString upgradeLock() const override { return {}; }   // BEGIN IMMEDIATE took it
    QString gatherStatistics() const override { return {}; }
    bool preparable(const QString &) const override { return true; }

    QString columnType(FieldType type) const override
    {
        switch (type) {
        case FieldType::Integer: case FieldType::SmallInt: case FieldType::Word: case FieldType::Money:
        case FieldType::Boolean:
            return QStringLiteral("INTEGER");
        case FieldType::Picture: return QStringLiteral("BLOB");
        default: return QStringLiteral("TEXT");
        }
    }
    QString rowIdColumn() const override { return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); }
    QString autoNumberColumn() const override { return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); }
    // AUTOINCREMENT already follows the largest number written.
    QStringList advanceAutoNumber(const QString &, const QString &) const override { return {}; }
    QString copyFrom(const QString &, const QStringList &) const override { return {}; }

    QString objectsQuery() const override
    {
        return QStringLiteral("SELECT name, CASE WHEN type = 'view' THEN 1 ELSE 0 END FROM sqlite_master "
                              "WHERE type IN ('table', 'view') AND substr(name, 1, 7) <> 'sqlite_'");
    }
    QString columnsQuery() const override { return QStringLiteral("SELECT name, \"notnull\" FROM pragma_table_info(?)"); }

    QVariant toStorage(FieldType type, const QVariant &value) const override { return storedForm(type, value, true); }
    QString integrityCheck(bool quick) const override
    {
        return quick ? QStringLiteral("PRAGMA quick_check(20)") : QStringLiteral("PRAGMA integrity_check(20)");
    }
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
        if (state == QLatin1String("23505")) return ErrorKind::Duplicate;
        if (state.startsWith(QLatin1String("XX"))) return ErrorKind::Damaged;
        if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")) ||
            (state.isEmpty() && error.type() == QSqlError::ConnectionError))
            return ErrorKind::ConnectionLost;
        return ErrorKind::Other;
    }

    bool connectionLost(const QSqlDatabase &db) const override { return server::connectionLost(db); }
    // A lock of the session's own, held to the end of the transaction; the number is ours.
    QString lockNumberDraws() const override { return QStringLiteral("SELECT pg_advisory_xact_lock(7340561)"); }

    QString driver() const override { return QStringLiteral("QPSQL"); }
    QStringList sessionSetup(int waitMs, bool readOnly, bool) const override
    {
        QStringList out{QStringLiteral("SET lock_timeout = %1").arg(waitMs)};
        if (readOnly) out << QStringLiteral("SET default_transaction_read_only = on");
        return out;
    }
    // One key for every database of the program: the lock is the database's own anyway.
    QString upgradeLock() const override { return QStringLiteral("SELECT pg_advisory_xact_lock(7306648011930125)"); }
    QString gatherStatistics() const override { return QStringLiteral("ANALYZE"); }

    // PREPARE takes queries and the four data statements only.
    bool preparable(const QString &sqlText) const override
    {
        const QString head = sqlText.trimmed().section(u' ', 0, 0).toUpper();
        return head == QLatin1String("SELECT") || head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") ||
               head == QLatin1String("DELETE") || head == QLatin1String("WITH") || head == QLatin1String("VALUES");
    }

    QString columnType(FieldType type) const override
    {
        switch (type) {
        // Texts compare by code point, as the filter evaluator and SQLite compare them, whatever
        // the server's locale.
        case FieldType::Text: case FieldType::Memo: case FieldType::Time: return QStringLiteral("text COLLATE \"C\"");
        case FieldType::Integer: case FieldType::Word: return QStringLiteral("integer");
        case FieldType::SmallInt: case FieldType::Boolean: return QStringLiteral("smallint");
        case FieldType::Money: return QStringLiteral("bigint");
        case FieldType::Date: return QStringLiteral("date");
        case FieldType::Picture: return QStringLiteral("bytea");
        }
        return QStringLiteral("text");
    }
    QString rowIdColumn() const override { return QStringLiteral("bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY"); }
    QString autoNumberColumn() const override { return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"); }
    QStringList advanceAutoNumber(const QString &table, const QString &column) const override
    {
        const QString t = quoteIdentifier(table), c = quoteIdentifier(column);
        return {QStringLiteral("SELECT setval(pg_get_serial_sequence(%1, %2), COALESCE((SELECT max(%3) FROM %4), 0) + 1, false)")
                    .arg(literal(t), literal(column), c, t)};
    }
    QString copyFrom(const QString &table, const QStringList &columns) const override
    {
        return QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", ")));
    }

    QString objectsQuery() const override
    {
        return QStringLiteral("SELECT c.relname, CASE WHEN c.relkind = 'v' THEN 1 ELSE 0 END FROM pg_class c "
                              "JOIN pg_namespace n ON n.oid = c.relnamespace "
                              "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'p', 'm')");
    }
    QString columnsQuery() const override
    {
        return QStringLiteral("SELECT a.attname, CASE WHEN a.attnotnull THEN 1 ELSE 0 END FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                              "JOIN pg_namespace n ON n.oid = c.relnamespace "
                              "WHERE n.nspname = current_schema() AND c.relname = ? AND a.attnum > 0 "
                              "AND NOT a.attisdropped ORDER BY a.attnum");
    }

    QVariant toStorage(FieldType type, const QVariant &value) const override { return storedForm(type, value, false); }
    QString integrityCheck(bool) const override { return {}; }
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
