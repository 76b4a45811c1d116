#pragma once
// The catalogue: every table and view of the database, described once. DDL, dataset typing,
// the table browser, `miravdb check` and the importer all read it.

#include "status.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

namespace mirav {

enum class Engine { SQLite, PostgreSQL };

enum class FieldType { Text, Integer, SmallInt, Word, Money, Date, Time, Boolean, Memo, Picture };

bool isNumeric(FieldType t);   // Integer, SmallInt, Word, Money

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;              // text(n); 0 = no fixed width
    bool key = false;
    bool autoNumber = false;   // given by the database on insert; it is the row id of its table
    bool computed = false;     // filled in memory from the row's other columns; never written
    // Where a view's column is stored. For tables: the table itself.
    QString baseTable;
    QString baseField;
    int ridIndex = 0;          // which row-id column of the row source addresses the base row
    bool writable = true;      // false: the column is shown but never written
    // What a row left without a value holds (a number or a flag); rows that exist when the
    // field is added get it too.
    std::optional<int> byDefault;
};

// A field as a table declares it: name, type and, for texts, width.
FieldDef fieldDef(const QString &name, FieldType type, int size = 0);
// The same with the value a row holds when nothing is written into the field.
FieldDef fieldDef(const QString &name, FieldType type, int size, int byDefault);

struct RowSourceDef {
    QString name;
    bool view = false;
    QString baseTable;         // where an insert goes; empty: inserts are refused
    QVector<FieldDef> fields;
    QStringList ridColumns;    // hidden row-id columns; [0] gives order and addresses the row
    int since = 1;             // the schema version that brought the table: older files lack it
    QString selectSql;         // views: the SELECT that defines them
    // Fills computed columns from the others (views only).
    std::function<void(QVector<QVariant> &)> compute;

    int indexOf(QStringView field) const;   // case-insensitive, Unicode-aware; -1 when absent
    const FieldDef *field(QStringView name) const;
    bool readOnly() const { return baseTable.isEmpty(); }

    QHash<QString, int> folded;   // case-folded name → index
};

class Catalogue {
public:
    static const Catalogue &instance();

    const RowSourceDef *find(QStringView name) const;   // case-insensitive
    const QVector<RowSourceDef> &rowSources() const { return m_sources; }
    QStringList tableNames() const;
    QStringList viewNames() const;

    // Statements that create the whole schema, in order.
    QStringList createStatements(Engine engine) const;
    // The views alone: they hold no rows, so an upgrade makes them anew after changing tables.
    QStringList viewStatements() const;
    // One table, column or index as the schema declares them; upgrade steps make theirs so too.
    static QString tableStatement(const QString &name, const QVector<FieldDef> &fields, Engine engine);
    static QString columnDeclaration(const FieldDef &field, Engine engine);
    // `where`: a condition in the catalogue's own spelling; only the rows meeting it are indexed
    // (with `unique`, no two of them share the fields).
    static QString indexStatement(const QString &name, const QString &table, const QStringList &fields, bool unique,
                                  const QString &where = {});
    // The row-id column of a base table ("_rid", or its auto-number key).
    QString ridColumn(const QString &table) const;
    // The fields that no two rows of a base table share: its auto-number key or its unique
    // index; empty when the table has none.
    QStringList uniqueKey(const QString &table) const;

    static QString clientTable();   // the base tables behind the client and device views
    static QString deviceTable();

private:
    Catalogue();
    QVector<RowSourceDef> m_sources;
    QHash<QString, int> m_byName;
};

// The rows of `ФН` that are installed drives (no replacement date yet): at most one per device.
QString installedDriveCondition();

// SQL text helpers: identifiers are always the catalogue's own spelling, quoted.
QString quoteIdentifier(const QString &name);

// Storage forms of values (money as ticks, dates ISO text in SQLite, booleans 0/1).
QVariant toStorage(FieldType type, const QVariant &value, Engine engine);
QVariant fromStorage(FieldType type, const QVariant &stored);

// Converts a value given by a caller or an edit (text, number, date, bool, Money) to the
// memory form of the field type; a null or empty text gives a null.
Result<QVariant> coerceValue(const FieldDef &field, const QVariant &value);

// Display text: money in its shortest form, dates dd.mm.yyyy, times hh:mm:ss, booleans True/False.
QString displayText(FieldType type, const QVariant &value);

QString foldName(QStringView name);

} // namespace mirav
