#pragma once
// The rows a dataset holds, packed: every row is one run of bytes in large shared blocks (row
// ids, a null mask, numbers and dates in fixed slots, texts as UTF-16 after them) instead of a
// vector of variants per row with a heap block per text. Values come out as the variants the
// rest of the data layer uses (int, bool, Money, QDate, QTime, QString, QByteArray).

#include "schema.h"

#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

namespace mirav {

// One row unpacked: for the edit buffer, the pending batch and the filter.
struct DatasetRecord {
    qint64 rid = 0;               // row id of the primary base row; negative: pending insert
    QVector<qint64> rids;         // one per rid column
    QVector<QVariant> v;
};

class RowStore {
public:
    RowStore() = default;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Drops every row; later rows follow the fields of `def`.
    void reset(const RowSourceDef &def);
    void clear();

    int size() const { return int(m_index.size()); }
    bool isEmpty() const { return m_index.isEmpty(); }

    void append(const DatasetRecord &r);
    RowStore &operator<<(const DatasetRecord &r)
    {
        append(r);
        return *this;
    }
    // Puts rows before the first one, in the order given.
    void prepend(const QVector<DatasetRecord> &rows);
    void replace(int row, const DatasetRecord &r);
    void removeAt(int row);
    // Orders the rows by a key of their row id; rows with equal keys keep their order.
    void sortByRid(qint64 (*key)(qint64 rid));

    DatasetRecord operator[](int row) const { return record(row); }
    DatasetRecord record(int row) const;
    qint64 rid(int row) const;
    QVariant value(int row, int column) const;

    // Bytes held for the rows: blocks and the row index.
    qint64 bytes() const;

private:
    enum class Slot : quint8 { Int32, Bool, Money, Date, Time, Text, Bytes };
    struct Ref {
        quint32 block;
        quint32 offset;
    };

    const char *at(int row) const;
    int encodedSize(const DatasetRecord &r) const;
    Ref put(const DatasetRecord &r);
    char *allocate(quint32 size, Ref &ref);
    void clearBlocks();
    int sizeAt(const char *p) const;
    void compactIfWasteful();

    // Layout of a row: rids, null mask, fixed slots, the end of every variable value, the
    // variable values (each padded to an even length).
    int m_rids = 0;
    int m_maskBytes = 0;
    int m_fixedStart = 0;
    int m_varEndsStart = 0;
    int m_varStart = 0;
    QVector<Slot> m_slot;        // per field
    QVector<int> m_fixedAt;      // per field: offset of its fixed slot, or its variable ordinal
    int m_varCount = 0;

    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<quint32> m_blockSize;   // capacity of each block
    int m_fill = -1;                    // the block rows are added to
    quint32 m_used = 0;                 // bytes used in it
    QVector<Ref> m_index;
    qint64 m_live = 0, m_waste = 0;
};

} // namespace mirav
