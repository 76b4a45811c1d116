#pragma once
// The pages of a Jet 4 file and the structures on them: table definitions, usage maps, data
// rows and long values. Every pointer, count and length the file holds is checked against the
// page it lies on and the file's page count before it is followed, and every chain is followed
// with a bound, so that no pattern of bytes makes the reader crash, loop or read outside a page:
// a damaged structure is an error that says what is wrong.

#include "status.h"

#include <QBitArray>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>

namespace mirav::jet {

constexpr int kPageSize = 4096;

// Jet's column types.
enum : quint8 {
    kBool = 0x01, kByte = 0x02, kInt = 0x03, kLong = 0x04, kMoney = 0x05, kFloat = 0x06, kDouble = 0x07,
    kDateTime = 0x08, kBinary = 0x09, kText = 0x0A, kOle = 0x0B, kMemo = 0x0C, kGuid = 0x0F, kNumeric = 0x10,
};

// RC4 as Jet uses it to mask its header and to encode pages.
void rc4(const QByteArray &key, char *data, int length);

class Pages {
public:
    // `dbKey` non-zero: every page but the first is RC4-encoded with the key (dbKey ^ page number).
    Status open(const QString &path, quint32 dbKey);
    quint32 count() const { return m_count; }
    // Page `n` decoded; empty when it lies outside the file or cannot be read.
    QByteArray page(quint32 n);
    // Marks a row of a long-value page as read; false when it was read before. Each such row
    // belongs to one value, so a second visit is a chain that loops or runs into another value;
    // refusing it bounds all the chains of a file by its rows.
    bool claim(quint32 page, int row);

private:
    QFile m_file;
    quint32 m_key = 0;
    quint32 m_count = 0;
    QHash<quint32, QByteArray> m_cache;
    QBitArray m_claimed;
};

struct ColumnDef {
    QString name;
    quint8 type = 0;
    int number = 0;       // the column's bit in a row's null mask
    int varNumber = 0;    // its slot in a row's table of variable-length offsets
    int fixedOffset = 0;  // where a fixed-length value lies, after the row's column count
    int size = 0;         // declared length in bytes
    bool fixed = false;
};

struct TableDef {
    quint32 page = 0;     // of the definition
    quint32 rows = 0;     // as the definition counts them
    int varColumns = 0;
    QVector<ColumnDef> columns;   // in the order of their numbers
    QVector<quint32> dataPages;   // the pages the usage map marks as the table's, ascending
};

// The definition starting on `page`, with the pages its usage map marks.
Result<TableDef> readDefinition(Pages &pages, quint32 page);

// Where one value lies on its row's page; `null` also for a column the row was written without.
struct Cell {
    bool null = true;
    int start = 0;
    int length = 0;
};

// Every live row of the table in the order of its pages: the page it lies on and its cells. A
// deleted row is passed over; a row that grew and was moved elsewhere is read where it now
// lies, in its old place. The number of rows read must be the number the definition counts.
// `row` returns false to stop.
using RowVisitor = std::function<bool(const QByteArray &page, const QVector<Cell> &cells)>;
Status forEachRow(Pages &pages, const TableDef &def, const RowVisitor &row);

// The bytes of a memo or OLE value from what its row holds (`field`: the 12-byte header and,
// for a value kept in the row, the value itself), followed through its chain of long-value rows
// to exactly the length the header declares. Each long-value row is read once per `pages`.
Result<QByteArray> readLongValue(Pages &pages, const QByteArray &field);

} // namespace mirav::jet
