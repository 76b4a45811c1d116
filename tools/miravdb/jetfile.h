#pragma once
// Read access to a database file of the earlier program: Microsoft Jet 4.0 (Access 2000-2003),
// optionally protected by a database password and RC4-encoded. Values come typed from the
// column's raw bytes (numbers, money, dates) rather than from formatted text, so nothing is lost
// to rounding or the locale. The pages are read by jetpages.h, which checks every structure
// before following it.

#include "status.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace mirav::jet {

enum class ColumnType { Boolean, Byte, Integer, Long, Money, Float, Double, DateTime, Binary, Text, Ole, Memo, Other };

struct Column {
    QString name;
    ColumnType type = ColumnType::Other;
    int size = 0;   // bytes of a text column
};

struct Table {
    QString name;
    QVector<Column> columns;
    qint64 rows = 0;   // as the table definition states
};

// A text as Jet 4 stores it: UTF-16, or "compressed" (FF FE, then runs of one-byte characters).
QString decodeText(const QByteArray &bytes);

// Days since 30.12.1899 as Jet keeps a date and time: the whole part counts days (negative
// before that day), the fraction is the time of day whatever the sign. Invalid outside the
// years 100 to 9999.
QDateTime dateTimeFromOle(double days);

// What the file header says, read without opening the file as a database.
struct Header {
    enum class Kind { Jet4, Jet3, Ace, NotJet };
    Kind kind = Kind::NotJet;
    QString password;     // empty: none set
    quint32 dbKey = 0;    // non-zero: pages are encoded
};
Result<Header> readHeader(const QString &path);

class File {
public:
    ~File();
    // Refuses plainly a file that is not a Jet 4 database, a damaged one and a wrong password.
    static Result<std::unique_ptr<File>> open(const QString &path, const QString &password);

    const Header &header() const { return m_header; }
    const QVector<Table> &tables() const { return m_tables; }   // user tables, in catalogue order

    // Values per row in column order: null; qint64 (byte, integer, long); Money; double;
    // QDateTime (UTC, seconds); bool; QString (text, memo, an empty text apart from null);
    // QByteArray (binary, OLE, and the types kept as they are: GUID, decimal). The row callback
    // returns false to stop. A table is read whole or not at all: damage anywhere in it (a row,
    // a long value, a row count other than its definition's) is an error.
    using RowFn = std::function<bool(const QVector<QVariant> &)>;
    Status readRows(const QString &table, const RowFn &row);

private:
    File() = default;
    Result<QVector<Table>> readTables();
    struct Handle;
    std::unique_ptr<Handle> m;
    QString m_path;
    Header m_header;
    QVector<Table> m_tables;
};

} // namespace mirav::jet
