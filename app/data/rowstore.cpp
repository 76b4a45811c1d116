#include "rowstore.h"

#include "money.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cstring>

namespace mirav {

namespace {

constexpr quint32 kBlock = 64 * 1024;
// Rows bigger than this (pictures, long memos) get a block of their own.
constexpr quint32 kOwnBlock = kBlock / 4;
// Edited and removed rows leave their old bytes behind until this much is wasted.
constexpr qint64 kWasteLimit = 256 * 1024;

constexpr int even(int n) { return (n + 1) & ~1; }
constexpr int align(int n, int to) { return (n + to - 1) / to * to; }

template <typename T> T read(const char *p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

template <typename T> void write(char *p, T x) { std::memcpy(p, &x, sizeof x); }

bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

} // namespace

void RowStore::reset(const RowSourceDef &def)
{
    clear();
    m_rids = def.ridColumns.size();
    const int fields = def.fields.size();
    m_maskBytes = (fields + 7) / 8;
    m_slot.resize(fields);
    m_fixedAt.resize(fields);
    m_fixedStart = 8 * (1 + m_rids) + m_maskBytes;
    int fixed = m_fixedStart;
    m_varCount = 0;
    for (int i = 0; i < fields; ++i) {
        Slot s = Slot::Text;
        int width = 0;
        switch (def.fields[i].type) {
        case FieldType::Integer: case FieldType::SmallInt: case FieldType::Word: s = Slot::Int32; width = 4; break;
        case FieldType::Boolean: s = Slot::Bool; width = 1; break;
        case FieldType::Money: s = Slot::Money; width = 8; break;
        case FieldType::Date: s = Slot::Date; width = 8; break;
        case FieldType::Time: s = Slot::Time; width = 4; break;
        case FieldType::Text: case FieldType::Memo: s = Slot::Text; break;
        case FieldType::Picture: s = Slot::Bytes; break;
        }
        m_slot[i] = s;
        if (width) {
            m_fixedAt[i] = fixed;
            fixed += width;
        } else {
            m_fixedAt[i] = m_varCount++;
        }
    }
    m_varEndsStart = align(fixed, 4);
    m_varStart = m_varEndsStart + 4 * m_varCount;
}

void RowStore::clear()
{
    clearBlocks();
    m_index = {};
}

void RowStore::clearBlocks()
{
    m_blocks = std::vector<std::unique_ptr<char[]>>();
    m_blockSize = std::vector<quint32>();
    m_fill = -1;
    m_used = 0;
    m_live = m_waste = 0;
}

const char *RowStore::at(int row) const
{
    const Ref r = m_index[row];
    return m_blocks[r.block].get() + r.offset;
}

int RowStore::encodedSize(const DatasetRecord &r) const
{
    int var = 0;
    for (int i = 0; i < m_slot.size(); ++i) {
        if (m_slot[i] != Slot::Text && m_slot[i] != Slot::Bytes) continue;
        const QVariant v = r.v.value(i);
        if (isNullValue(v)) continue;
        var = even(var + (m_slot[i] == Slot::Text ? int(v.toString().size()) * 2 : int(v.toByteArray().size())));
    }
    return align(m_varStart + var, 8);
}

int RowStore::sizeAt(const char *p) const
{
    const int var = m_varCount ? even(read<quint32>(p + m_varEndsStart + 4 * (m_varCount - 1))) : 0;
    return align(m_varStart + var, 8);
}

char *RowStore::allocate(quint32 size, Ref &ref)
{
    if (size > kOwnBlock) {
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_blockSize.push_back(size);
        ref = {quint32(m_blocks.size() - 1), 0};
    } else {
        if (m_fill < 0 || m_used + size > kBlock) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
            m_blockSize.push_back(kBlock);
            m_fill = int(m_blocks.size() - 1);
            m_used = 0;
        }
        ref = {quint32(m_fill), m_used};
        m_used += size;
    }
    return m_blocks[ref.block].get() + ref.offset;
}

RowStore::Ref RowStore::put(const DatasetRecord &r)
{
    const quint32 size = encodedSize(r);
    Ref ref;
    char *p = allocate(size, ref);
    m_live += size;
    std::memset(p, 0, m_varStart);
    write<qint64>(p, r.rid);
    for (int k = 0; k < m_rids; ++k) write<qint64>(p + 8 * (1 + k), r.rids.value(k));
    auto *mask = reinterpret_cast<uchar *>(p + 8 * (1 + m_rids));
    char *var = p + m_varStart;
    int varEnd = 0;
    for (int i = 0; i < m_slot.size(); ++i) {
        const QVariant v = r.v.value(i);
        const bool null = isNullValue(v);
        if (null) mask[i >> 3] |= uchar(1u << (i & 7));
        char *slot = p + m_fixedAt[i];
        switch (m_slot[i]) {
        case Slot::Int32: if (!null) write<qint32>(slot, v.toInt()); break;
        case Slot::Bool: if (!null) *slot = v.toBool() ? 1 : 0; break;
        case Slot::Money: if (!null) write<qint64>(slot, v.value<Money>().ticks()); break;
        case Slot::Date: if (!null) write<qint64>(slot, v.toDate().toJulianDay()); break;
        case Slot::Time: if (!null) write<qint32>(slot, v.toTime().msecsSinceStartOfDay()); break;
        case Slot::Text:
        case Slot::Bytes: {
            const int start = even(varEnd);
            if (!null) {
                if (m_slot[i] == Slot::Text) {
                    const QString s = v.toString();
                    std::memcpy(var + start, s.utf16(), size_t(s.size()) * 2);
                    varEnd = start + int(s.size()) * 2;
                } else {
                    const QByteArray b = v.toByteArray();
                    std::memcpy(var + start, b.constData(), size_t(b.size()));
                    varEnd = start + int(b.size());
                }
            }
            write<quint32>(p + m_varEndsStart + 4 * m_fixedAt[i], quint32(varEnd));
            break;
        }
        }
    }
    return ref;
}

void RowStore::append(const DatasetRecord &r) { m_index.append(put(r)); }

void RowStore::prepend(const QVector<DatasetRecord> &rows)
{
    QVector<Ref> refs;
    refs.reserve(rows.size() + m_index.size());
    for (const DatasetRecord &r : rows) refs.append(put(r));
    refs += m_index;
    m_index = std::move(refs);
}

void RowStore::replace(int row, const DatasetRecord &r)
{
    const int old = sizeAt(at(row));
    m_index[row] = put(r);
    m_live -= old;
    m_waste += old;
    compactIfWasteful();
}

void RowStore::removeAt(int row)
{
    const int old = sizeAt(at(row));
    m_index.removeAt(row);
    m_live -= old;
    m_waste += old;
    compactIfWasteful();
}

void RowStore::compactIfWasteful()
{
    if (m_waste < kWasteLimit || m_waste < m_live) return;
    std::vector<std::unique_ptr<char[]>> oldBlocks = std::move(m_blocks);
    const QVector<Ref> oldIndex = m_index;
    clearBlocks();
    for (int row = 0; row < oldIndex.size(); ++row) {
        const char *p = oldBlocks[oldIndex[row].block].get() + oldIndex[row].offset;
        const quint32 size = sizeAt(p);
        char *to = allocate(size, m_index[row]);
        std::memcpy(to, p, size);
        m_live += size;
    }
}

void RowStore::sortByRid(qint64 (*key)(qint64 rid))
{
    std::stable_sort(m_index.begin(), m_index.end(), [this, key](const Ref &a, const Ref &b) {
        return key(read<qint64>(m_blocks[a.block].get() + a.offset)) < key(read<qint64>(m_blocks[b.block].get() + b.offset));
    });
}

qint64 RowStore::rid(int row) const { return read<qint64>(at(row)); }

QVariant RowStore::value(int row, int column) const
{
    if (column < 0 || column >= m_slot.size()) return {};
    const char *p = at(row);
    const auto *mask = reinterpret_cast<const uchar *>(p + 8 * (1 + m_rids));
    if (mask[column >> 3] & (1u << (column & 7))) return {};
    const char *slot = p + m_fixedAt[column];
    switch (m_slot[column]) {
    case Slot::Int32: return QVariant(read<qint32>(slot));
    case Slot::Bool: return QVariant(*slot != 0);
    case Slot::Money: return QVariant::fromValue(Money::fromTicks(read<qint64>(slot)));
    case Slot::Date: return QVariant(QDate::fromJulianDay(read<qint64>(slot)));
    case Slot::Time: return QVariant(QTime::fromMSecsSinceStartOfDay(read<qint32>(slot)));
    case Slot::Text:
    case Slot::Bytes: {
        const int ordinal = m_fixedAt[column];
        const char *ends = p + m_varEndsStart;
        const int start = ordinal ? even(int(read<quint32>(ends + 4 * (ordinal - 1)))) : 0;
        const int end = int(read<quint32>(ends + 4 * ordinal));
        const char *data = p + m_varStart + start;
        if (m_slot[column] == Slot::Bytes) return QVariant(QByteArray(data, end - start));
        // An empty text stays a text, apart from a missing value.
        if (end == start) return QVariant(QString(QLatin1StringView("")));
        return QVariant(QString(reinterpret_cast<const QChar *>(data), (end - start) / 2));
    }
    }
    return {};
}

DatasetRecord RowStore::record(int row) const
{
    DatasetRecord r;
    const char *p = at(row);
    r.rid = read<qint64>(p);
    r.rids.resize(m_rids);
    for (int k = 0; k < m_rids; ++k) r.rids[k] = read<qint64>(p + 8 * (1 + k));
    r.v.resize(m_slot.size());
    for (int i = 0; i < m_slot.size(); ++i) r.v[i] = value(row, i);
    return r;
}

qint64 RowStore::bytes() const
{
    qint64 n = qint64(m_index.capacity()) * qint64(sizeof(Ref));
    for (quint32 s : m_blockSize) n += s;
    return n;
}

} // namespace mirav
