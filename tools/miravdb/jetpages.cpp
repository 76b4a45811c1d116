/*
 * Reads the pages of a Jet 4 file and follows the structures on them. Pages reads 4096-byte pages,
 * RC4-decodes each page except page 0 when a key is set, and caches them. readDefinition joins a
 * table definition's pages, reads its columns and turns its usage map into the ascending list of
 * the table's pages. forEachRow walks those pages twice: first to count live rows and pair moved
 * rows with their new places, then to split each row into cells with crackRow. readLongValue
 * follows memo and OLE pointers through long-value pages, and the Pages object keeps its cache and
 * its claimed long-value rows across all of these calls.
 */
#include "jetpages.h"

#include "jetfile.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <limits>

namespace mirav::jet {

namespace {

// A table definition longer than this many pages is damage (a real one takes a few).
constexpr int kMaxDefinitionPages = 64;
constexpr int kDefinitionContinues = 8;   // where a definition goes on, on its next page
// Definition layout: column entries of 25 bytes start at byte 63, after one 12-byte entry per real
// index, and the column names follow the entries.
constexpr int kColumnEntry = 25;
constexpr int kRealIndexEntry = 12;
constexpr int kColumnsStart = 63;
constexpr int kRowCount = 12;             // on a data page; its row offsets follow
// The low 13 bits of a row's offset entry give its position in the page (0 to 8191, room for
// 4096). The top three bits are flags, and two of them are named below.
constexpr quint16 kOffsetMask = 0x1fff;
constexpr quint16 kDeleted = 0x8000;      // a row deleted and not yet compacted away
constexpr quint16 kMoved = 0x4000;        // a row that holds only a pointer to where it now lies
// One usage-map page has 4092 × 8 = 32736 bits after its 4-byte header, so it covers 32736 pages
// of the file.
constexpr quint64 kMapBitsPerPage = (kPageSize - 4) * 8;
// The field header is a 32-bit word whose low 24 bits give the length and whose top byte gives the
// kind, then a 32-bit row pointer. Bytes 8 to 11 are not read here.
constexpr int kLongValueHeader = 12;
// The type byte is at page offset 0. kDataPage also marks long-value pages and usage-map pages,
// which are told apart by what bytes 4 to 7 hold.
constexpr quint8 kDataPage = 0x01, kDefinitionPage = 0x02, kMapPage = 0x05;

// These are little-endian readers with no bounds check, so callers check `at` first. The bytes 34
// 12 read as u16 give 0x1234.
quint8 u8(const QByteArray &b, qsizetype at) { return quint8(b[at]); }
quint16 u16(const QByteArray &b, qsizetype at) { return quint16(u8(b, at) | (u8(b, at + 1) << 8)); }
quint32 u32(const QByteArray &b, qsizetype at) { return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16); }

Status fail(const QString &what) { return Status::failure(what); }

// The bytes a fixed-length type takes; 0 for the others.
int fixedSize(quint8 type)
{
    // readDefinition uses this size to refuse a fixed-length type that is not flagged fixed or
    // that declares another size. Boolean, text, binary, memo and OLE return 0 and are not
    // checked.
    switch (type) {
    case kByte: return 1;
    case kInt: return 2;
    case kLong: case kFloat: return 4;
    case kMoney: case kDouble: case kDateTime: return 8;
    case kGuid: return 16;
    case kNumeric: return 17;
    default: return 0;
    }
}

QString where(quint32 page, int row) { return QStringLiteral("строка %1 страницы %2").arg(row).arg(page); }

// A row of a data page: its bytes run from `start` to the previous row's start (the page's end
// for the first row).
struct Span {
    int start = 0;
    int end = 0;
    // Holds the top three bits of the row's offset entry, such as kDeleted or kMoved. It is zero
    // for a plain row.
    quint16 flags = 0;
};

Result<Span> rowSpan(const QByteArray &page, quint32 pageNo, int row)
{
    const int rows = u16(page, kRowCount);
    // With 3 rows the offsets take bytes 14 to 19 and offsetsEnd is 20. A count that would push
    // this table past the page is refused before any entry is read.
    const int offsetsEnd = kRowCount + 2 + 2 * rows;
    if (offsetsEnd > kPageSize) return fail(QStringLiteral("на странице %1 указано %2 строк — больше, чем на ней места").arg(pageNo).arg(rows));
    if (row >= rows) return fail(QStringLiteral("строки %1 на странице %2 нет (там их %3)").arg(row).arg(pageNo).arg(rows));
    const quint16 raw = u16(page, kRowCount + 2 + 2 * row);
    Span s;
    s.start = raw & kOffsetMask;
    // Row r ends where row r−1 starts, and that row's entry lies two bytes earlier. For example,
    // entries 0x0F00 then 0x0E80 give row 1 the bytes 3712 to 3840.
    s.end = row == 0 ? kPageSize : u16(page, kRowCount + 2 * row) & kOffsetMask;
    // A raw entry of 0x4F00 gives start 0x0F00 (3840) and the flag kMoved.
    s.flags = raw & ~kOffsetMask;
    // The check uses the masked offsets, so a flagged row is bounded too. It must start after the
    // offset table, end within the page and never run backwards.
    if (s.start < offsetsEnd || s.start > s.end || s.end > kPageSize)
        return fail(QStringLiteral("%1 лежит вне своего места на странице").arg(where(pageNo, row)));
    return s;
}

// Only for a row the page's row count covers, that count checked against the page's room.
bool isDeleted(const QByteArray &page, int row) { return u16(page, kRowCount + 2 + 2 * row) & kDeleted; }

// A page that holds rows: of the table whose definition is on `owner`, or long values.
Result<QByteArray> dataPage(Pages &pages, quint32 pageNo, quint32 owner, bool longValues)
{
    // Page 0 is the file header and never holds rows, so it is refused the same way as a page past
    // the end.
    if (pageNo == 0 || pageNo >= pages.count()) return fail(QStringLiteral("страница %1 лежит за пределами файла").arg(pageNo));
    QByteArray page = pages.page(pageNo);
    if (page.isEmpty()) return fail(QStringLiteral("страница %1 не читается").arg(pageNo));
    // Bytes 4 to 7 name the owner. They hold the definition page for table rows, zero for rows
    // that belong to no table (such as usage maps), or the text LVAL on long-value pages.
    const bool ok = u8(page, 0) == kDataPage && (longValues ? page.mid(4, 4) == "LVAL" : u32(page, 4) == owner);
    if (!ok)
        return fail(longValues ? QStringLiteral("на странице %1 нет длинных значений").arg(pageNo)
                               : QStringLiteral("страница %1 не принадлежит таблице").arg(pageNo));
    return page;
}

// The pages a usage map marks, ascending, page 0 (the file's header) apart.
Result<QVector<quint32>> markedPages(Pages &pages, const QByteArray &map)
{
    QVector<quint32> out;
    // Each marked page number is checked against the file. A mark on page 0 is dropped rather than
    // refused.
    auto add = [&](quint64 page) -> Status {
        if (page >= pages.count()) return fail(QStringLiteral("карта страниц таблицы отмечает страницу %1 за пределами файла").arg(page));
        if (page) out << quint32(page);
        return {};
    };
    if (map.isEmpty()) return fail(QStringLiteral("карта страниц таблицы пуста"));
    // Byte 0 of the map row selects its kind. 0 means a bitmap held in the row and 1 means
    // pointers to map pages; any other value is refused.
    if (u8(map, 0) == 0) {
        // The map itself: a first page, then one bit per page from it.
        if (map.size() < 5) return fail(QStringLiteral("карта страниц таблицы короче своего заголовка"));
        // Example: with base 100, bit 0 of byte 5 marks page 100 and bit 3 of byte 6 marks page
        // 100 + 8 + 3 = 111. Walking bytes and bits upward keeps the output ascending, which
        // forEachRow's binary_search needs. A zero byte ends the bit loop at once.
        const quint32 base = u32(map, 1);
        for (qsizetype byte = 5; byte < map.size(); ++byte)
            for (int bit = 0; u8(map, byte) && bit < 8; ++bit)
                if (u8(map, byte) & (1 << bit))
                    if (Status st = add(quint64(base) + quint64(byte - 5) * 8 + quint64(bit)); !st) return st;
        return out;
    }
    if (u8(map, 0) == 1) {
        // Pointers to map pages, each marking its own stretch of the file.
        for (qsizetype slot = 0; 1 + 4 * slot + 4 <= map.size(); ++slot) {
            const quint32 mapPage = u32(map, 1 + 4 * slot);
            if (mapPage == 0) continue;
            if (mapPage >= pages.count())
                return fail(QStringLiteral("карта страниц таблицы указывает на страницу %1 за пределами файла").arg(mapPage));
            const QByteArray bits = pages.page(mapPage);
            // The map page's bits start after its 4-byte header. Slots are visited in order and
            // each covers a later stretch, so the list stays ascending.
            if (bits.isEmpty() || u8(bits, 0) != kMapPage)
                return fail(QStringLiteral("страница %1, на которую указывает карта страниц таблицы, — не карта").arg(mapPage));
            for (int byte = 4; byte < kPageSize; ++byte)
                for (int bit = 0; u8(bits, byte) && bit < 8; ++bit)
                    if (u8(bits, byte) & (1 << bit))
                        if (Status st = add(quint64(slot) * kMapBitsPerPage + quint64(byte - 4) * 8 + quint64(bit)); !st) return st;
        }
        return out;
    }
    return fail(QStringLiteral("карта страниц таблицы неизвестного вида %1").arg(u8(map, 0)));
}

// Where each value of a live row lies. A row keeps its column count, the fixed-length values,
// the variable-length ones, their offsets (last to first, the end of the data first), their
// count and, last, a null mask with a bit per column number; a column added after the row was
// written is null in it.
Result<QVector<Cell>> crackRow(const QByteArray &page, quint32 pageNo, int row, const Span &span, const TableDef &def)
{
    // s and n are the row's start and length in the page. Every offset stored inside the row is
    // relative to s.
    const int s = span.start, n = span.end - span.start;
    auto broken = [&](const QString &what) { return fail(where(pageNo, row) + QStringLiteral(": ") + what); };
    if (n < 3) return broken(QStringLiteral("строка короче своего заголовка"));
    // The first two bytes count the columns the row was written with. The null mask at the row's
    // end has one bit per column, rounded up, so 10 columns take 2 bytes.
    const int rowColumns = u16(page, s);
    const int maskBytes = (rowColumns + 7) / 8;
    if (rowColumns == 0 || 2 + maskBytes > n) return broken(QStringLiteral("в строке %1 столбцов — больше, чем в ней места").arg(rowColumns));
    const int mask = s + n - maskBytes;
    int rowVar = 0;
    // Without variable-length columns, the data runs up to the null mask.
    int dataEnd = n - maskBytes;   // relative to the row's start
    QVector<int> offsets;
    if (def.varColumns > 0) {
        if (2 + maskBytes + 2 > n) return broken(QStringLiteral("в строке нет счётчика значений переменной длины"));
        // The variable count sits just before the mask, and below it lie rowVar + 1 two-byte
        // offsets read downwards. With rowVar 2 they take mask−8 to mask−3, and the data ends at
        // mask−8. Value v runs from offsets[v] to offsets[v+1].
        rowVar = u16(page, mask - 2);
        const int lowest = mask - 2 - 2 * (rowVar + 1);
        // A rowVar larger than the row's column count is refused, and so is an offset table that
        // reaches into the column count.
        if (rowVar > rowColumns || lowest < s + 2)
            return broken(QStringLiteral("в строке %1 значений переменной длины — больше, чем в ней места").arg(rowVar));
        offsets.resize(rowVar + 1);
        for (int i = 0; i <= rowVar; ++i) offsets[i] = u16(page, mask - 4 - 2 * i);
        dataEnd = lowest - s;
    }
    // Fixed values are assigned in column-number order, because def.columns is sorted by number.
    // Only as many as the row holds (its columns minus its variable ones) are assigned, and the
    // rest stay null.
    const int rowFixed = rowColumns - rowVar;
    int fixedFound = 0;
    QVector<Cell> cells(def.columns.size());
    for (int c = 0; c < def.columns.size(); ++c) {
        const ColumnDef &col = def.columns[c];
        const int byte = col.number / 8;
        // A set bit means the value is present. A column numbered past the row's mask counts as
        // unset, so it is null.
        const bool set = byte < maskBytes && (u8(page, mask + byte) & (1 << (col.number % 8)));
        Cell &cell = cells[c];
        // A variable column whose varNumber is at or past the row's count keeps the default null
        // cell.
        if (col.fixed && fixedFound < rowFixed) {
            ++fixedFound;
            // fixedOffset counts from after the two-byte column count, hence the 2.
            const int from = 2 + col.fixedOffset;
            if (from + col.size > dataEnd) return broken(QStringLiteral("значение поля «%1» выходит за строку").arg(col.name));
            // The cell's start is absolute within the page, so callers slice the page directly.
            cell = {!set, s + from, col.size};
        } else if (!col.fixed && col.varNumber < rowVar) {
            const int a = offsets[col.varNumber], b = offsets[col.varNumber + 1];
            // An offset below 2 would overlap the column count. An offset with a > b, or one past
            // dataEnd, would run into the offset table.
            if (a < 2 || a > b || b > dataEnd) return broken(QStringLiteral("значение поля «%1» выходит за строку").arg(col.name));
            cell = {!set, s + a, b - a};
        }
    }
    return cells;
}

} // namespace

// This is plain RC4: key scheduling over the key bytes repeated to 256, then the keystream XORed
// into the data in place, so the same call both encodes and decodes. The keystream restarts on
// every call, so each page is decoded from its own start.
void rc4(const QByteArray &key, char *data, int length)
{
    unsigned char st[256];
    for (int i = 0; i < 256; ++i) st[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + st[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
        std::swap(st[i], st[j]);
    }
    for (int k = 0, i = 0, j = 0; k < length; ++k) {
        i = (i + 1) & 0xff;
        j = (j + st[i]) & 0xff;
        std::swap(st[i], st[j]);
        data[k] = static_cast<char>(data[k] ^ st[(st[i] + st[j]) & 0xff]);
    }
}

Status Pages::open(const QString &path, quint32 dbKey)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Не удаётся прочитать файл «%1».").arg(path), m_file.errorString());
    m_key = dbKey;
    // The page count is the file size divided by 4096, rounded down. A 10000-byte file has 2
    // pages, and its tail is never read.
    m_count = quint32(std::min<qint64>(m_file.size() / kPageSize, std::numeric_limits<quint32>::max()));
    // The cache is emptied so that pages of an earlier file are not served after a new open.
    m_cache.clear();
    return {};
}

bool Pages::claim(quint32 page, int row)
{
    if (page >= m_count || row < 0 || row > 255) return false;
    // The bit array has one bit for every possible row of every page (a pointer's row is 8 bits,
    // hence 256). It is allocated on the first claim, so a 1000-page file takes 256000 bits.
    if (m_claimed.isEmpty()) m_claimed.resize(qsizetype(m_count) * 256);
    const qsizetype bit = qsizetype(page) * 256 + row;
    if (m_claimed.testBit(bit)) return false;
    m_claimed.setBit(bit);
    return true;
}

QByteArray Pages::page(quint32 n)
{
    if (n >= m_count) return {};
    if (auto it = m_cache.constFind(n); it != m_cache.cend()) return *it;
    if (!m_file.seek(qint64(n) * kPageSize)) return {};
    QByteArray p = m_file.read(kPageSize);
    if (p.size() != kPageSize) return {};
    // Page 0 stays as read. Every other page gets its own 4-byte key, dbKey XOR its number, low
    // byte first. For example, dbKey 0x11223344 on page 2 gives 0x11223346, with key bytes 46 33
    // 22 11.
    if (n != 0 && m_key != 0) {
        const quint32 k = m_key ^ n;
        const char key[4] = {char(k & 0xff), char((k >> 8) & 0xff), char((k >> 16) & 0xff), char(k >> 24)};
        rc4(QByteArray(key, 4), p.data(), kPageSize);
    }
    // A few hundred pages are plenty: rows are read page after page, long values close by.
    if (m_cache.size() >= 256) m_cache.clear();
    m_cache.insert(n, p);
    return p;
}

Result<TableDef> readDefinition(Pages &pages, quint32 first)
{
    if (first == 0 || first >= pages.count()) return fail(QStringLiteral("оно указано на странице %1 за пределами файла").arg(first));
    QByteArray def = pages.page(first);
    if (def.isEmpty() || u8(def, 0) != kDefinitionPage) return fail(QStringLiteral("на странице %1 нет описания таблицы").arg(first));
    // This holds the pages already joined, so a continuation chain that returns to one of them is
    // refused instead of looping.
    QSet<quint32> visited{first};
    quint32 lastNo = first;
    QByteArray last = def;
    // The definition goes on across pages, each naming the next.
    auto need = [&](qint64 size) -> Status {
        while (def.size() < size) {
            const quint32 next = u32(last, 4);
            if (next == 0) return fail(QStringLiteral("описание обрывается на странице %1").arg(lastNo));
            if (next >= pages.count()) return fail(QStringLiteral("продолжение описания указано на странице %1 за пределами файла").arg(next));
            if (visited.contains(next)) return fail(QStringLiteral("продолжение описания зациклено на странице %1").arg(next));
            if (visited.size() >= kMaxDefinitionPages) return fail(QStringLiteral("описание длиннее %1 страниц").arg(kMaxDefinitionPages));
            last = pages.page(next);
            if (last.isEmpty() || u8(last, 0) != kDefinitionPage) return fail(QStringLiteral("на странице %1 нет продолжения описания").arg(next));
            visited.insert(next);
            lastNo = next;
            def += last.mid(kDefinitionContinues);
        }
        return {};
    };

    TableDef t;
    t.page = first;
    // These fields come from fixed offsets in the first page, which is always whole, so no need()
    // call is required before them.
    t.rows = u32(def, 16);
    t.varColumns = u16(def, 43);
    const int columns = u16(def, 45);
    const quint32 realIndexes = u32(def, 51);
    if (columns < 1 || columns > 255) return fail(QStringLiteral("в описании %1 столбцов").arg(columns));
    if (t.varColumns > columns) return fail(QStringLiteral("в описании столбцов переменной длины (%1) больше, чем всех (%2)").arg(t.varColumns).arg(columns));
    // Column entries follow one 12-byte entry per real index, starting at byte 63. With 2 real
    // indexes and 3 columns, they take bytes 87 to 161.
    qint64 at = kColumnsStart + qint64(realIndexes) * kRealIndexEntry;
    if (Status st = need(at + qint64(columns) * kColumnEntry); !st) return st;
    QSet<int> numbers;
    for (int c = 0; c < columns; ++c, at += kColumnEntry) {
        ColumnDef col;
        col.type = u8(def, at);
        col.number = u8(def, at + 5);
        col.varNumber = u16(def, at + 7);
        // Only bit 0 of the flags byte is used; it is set for a fixed-length column.
        col.fixed = u8(def, at + 15) & 0x01;
        col.fixedOffset = u16(def, at + 21);
        // A Boolean's length is taken as 0, so its cell covers no bytes of the row.
        col.size = col.type == kBool ? 0 : u16(def, at + 23);
        // Column numbers index the null mask, so two columns with one number would share a bit.
        // Such a definition is refused.
        if (numbers.contains(col.number)) return fail(QStringLiteral("в описании два столбца с номером %1").arg(col.number));
        numbers.insert(col.number);
        if (const int size = fixedSize(col.type); size && (!col.fixed || col.size != size))
            return fail(QStringLiteral("столбец %1 вида %2 длиной %3 байт").arg(c + 1).arg(col.type).arg(col.size));
        t.columns << col;
    }
    // The names follow all the entries in the same order. Each is a two-byte length, up to 256,
    // followed by that many bytes of text.
    for (ColumnDef &col : t.columns) {
        if (Status st = need(at + 2); !st) return st;
        const int length = u16(def, at);
        at += 2;
        if (length == 0 || length > 256) return fail(QStringLiteral("имя столбца длиной %1 байт").arg(length));
        if (Status st = need(at + length); !st) return st;
        col.name = decodeText(def.mid(at, length));
        at += length;
    }
    // The sort comes after the names are assigned, because names pair with entries in definition
    // order. crackRow relies on number order when it places fixed values.
    std::sort(t.columns.begin(), t.columns.end(), [](const ColumnDef &a, const ColumnDef &b) { return a.number < b.number; });

    // The usage map is a row pointer, with the page number in the top 24 bits and the row in the
    // low 8. For example, 0x00000A03 is row 3 of page 10, and that page must have owner 0.
    const quint32 map = u32(def, 55);
    auto mapPage = dataPage(pages, map >> 8, 0, false);
    // Usage maps lie in rows of data pages that belong to no table.
    if (!mapPage) return fail(QStringLiteral("карта страниц таблицы: ") + mapPage.status().message());
    auto span = rowSpan(*mapPage, map >> 8, int(map & 0xff));
    if (!span) return fail(QStringLiteral("карта страниц таблицы: ") + span.status().message());
    auto marked = markedPages(pages, mapPage->mid(span->start, span->end - span->start));
    if (!marked) return marked.status();
    t.dataPages = *marked;
    return t;
}

Status forEachRow(Pages &pages, const TableDef &def, const RowVisitor &visit)
{
    // First the row offsets only: how many live rows there are, and which rows were moved
    // where, so that a moved row is read once, in its old place.
    QHash<quint32, quint32> moved;   // old place → new place, each as page << 8 | row
    // Holds the new places of moved rows, as page << 8 | row. Pass two skips them where they lie,
    // so no moved row is read twice.
    QSet<quint32> newPlaces;
    qint64 live = 0;
    for (quint32 pageNo : def.dataPages) {
        const QByteArray page = pages.page(pageNo);
        // A page the map marks that holds no rows of this table is passed over; if rows were
        // lost with it, the count below tells.
        if (page.isEmpty() || u8(page, 0) != kDataPage || u32(page, 4) != def.page) continue;
        const int rows = u16(page, kRowCount);
        if (kRowCount + 2 + 2 * rows > kPageSize) return fail(QStringLiteral("на странице %1 указано %2 строк — больше, чем на ней места").arg(pageNo).arg(rows));
        for (int r = 0; r < rows; ++r) {
            // A deleted row's place is not looked at: nothing of it is read.
            if (isDeleted(page, r)) continue;
            auto span = rowSpan(page, pageNo, r);
            if (!span) return span.status();
            // A live row of length zero would give crackRow nothing to read, so it is refused.
            if (span->end - span->start == 0) return fail(QStringLiteral("%1 пуста").arg(where(pageNo, r)));
            ++live;
            if (!(span->flags & kMoved)) continue;
            if (span->end - span->start < 4) return fail(QStringLiteral("%1 короче указателя").arg(where(pageNo, r)));
            // A moved row holds a 4-byte pointer in the same page << 8 | row form. For example,
            // 0x00001E02 leads to row 2 of page 30, which must be a data page of this table.
            const quint32 to = u32(page, span->start);
            const quint32 toPage = to >> 8;
            const int toRow = int(to & 0xff);
            auto target = dataPage(pages, toPage, def.page, false);
            if (!target) return fail(where(pageNo, r) + QStringLiteral(" перенесена, но ") + target.status().message());
            auto toSpan = rowSpan(*target, toPage, toRow);
            if (!toSpan) return fail(where(pageNo, r) + QStringLiteral(" перенесена, но ") + toSpan.status().message());
            // Three targets are refused: a target that is itself moved (so moves are one step
            // only), a place that two rows point to, and a row that points to itself.
            if ((toSpan->flags & kMoved) || newPlaces.contains(to) || to == ((pageNo << 8) | quint32(r)))
                return fail(QStringLiteral("%1 перенесена на уже занятое место (%2)").arg(where(pageNo, r), where(toPage, toRow)));
            newPlaces.insert(to);
            moved.insert((pageNo << 8) | quint32(r), to);
            // The new place is not a row of its own, whether or not it is marked deleted.
            if (!(toSpan->flags & kDeleted) && std::binary_search(def.dataPages.cbegin(), def.dataPages.cend(), toPage)) --live;
        }
    }
    // Example: 10 live entries, 2 of which moved to undeleted places on the table's pages, give 8.
    // Any total other than def.rows fails before a single row is visited.
    if (live != qint64(def.rows))
        return fail(QStringLiteral("строк в таблице %1, а в её описании — %2").arg(live).arg(def.rows));

    // Pass two walks the same pages in the same order, so rows come out in page order and, within
    // a page, in row order.
    for (quint32 pageNo : def.dataPages) {
        const QByteArray page = pages.page(pageNo);
        if (page.isEmpty() || u8(page, 0) != kDataPage || u32(page, 4) != def.page) continue;
        const int rows = u16(page, kRowCount);
        if (kRowCount + 2 + 2 * rows > kPageSize) return fail(QStringLiteral("на странице %1 указано %2 строк — больше, чем на ней места").arg(pageNo).arg(rows));
        for (int r = 0; r < rows; ++r) {
            const quint32 here = (pageNo << 8) | quint32(r);
            // Skips deleted rows and places that only hold a moved row's new copy.
            if (newPlaces.contains(here) || isDeleted(page, r)) continue;
            auto span = rowSpan(page, pageNo, r);
            if (!span) return span.status();
            QByteArray rowPage = page;
            quint32 rowPageNo = pageNo;
            int row = r;
            // A moved row is cracked from its target page and span, but it is visited at its old
            // position in the order.
            if (const auto it = moved.constFind(here); it != moved.cend()) {
                rowPageNo = *it >> 8;
                row = int(*it & 0xff);
                auto target = dataPage(pages, rowPageNo, def.page, false);
                if (!target) return target.status();
                rowPage = *target;
                span = rowSpan(rowPage, rowPageNo, row);
                if (!span) return span.status();
            }
            auto cells = crackRow(rowPage, rowPageNo, row, *span, def);
            if (!cells) return cells.status();
            // visit gets the page the cells point into, which for a moved row is the target page.
            // A false return ends the walk without an error.
            if (!visit(rowPage, *cells)) return {};
        }
    }
    return {};
}

Result<QByteArray> readLongValue(Pages &pages, const QByteArray &field)
{
    if (field.size() < kLongValueHeader) return fail(QStringLiteral("заголовок значения короче %1 байт").arg(kLongValueHeader));
    const quint32 head = u32(field, 0);
    // Example: head 0x40000123 gives kind 0x40 and length 0x123, that is 291 bytes.
    const qsizetype length = head & 0x00ffffff;
    const quint8 kind = head >> 24;
    // Reads one long-value row from its pointer. The page must say LVAL, the row must carry no
    // flag bits, and claim refuses any row already read through this Pages, which bounds every
    // chain.
    auto row = [&](quint32 pointer) -> Result<QByteArray> {
        const quint32 pageNo = pointer >> 8;
        const int r = int(pointer & 0xff);
        auto missing = [](const Status &why) { return fail(QStringLiteral("значение ссылается на недоступную строку: ") + why.message()); };
        auto page = dataPage(pages, pageNo, 0, true);
        if (!page) return missing(page.status());
        auto span = rowSpan(*page, pageNo, r);
        if (!span) return missing(span.status());
        if (span->flags) return fail(QStringLiteral("значение ссылается на удалённую строку (%1)").arg(where(pageNo, r)));
        if (!pages.claim(pageNo, r))
            return fail(QStringLiteral("цепочка значения зациклена или сходится с другим значением (%1)").arg(where(pageNo, r)));
        return page->mid(span->start, span->end - span->start);
    };
    QByteArray data;
    if (kind == 0x80) {
        // Kept in the row itself.
        data = field.mid(kLongValueHeader);
    } else if (kind == 0x40) {
        // One row of a long-value page.
        auto one = row(u32(field, 4));
        if (!one) return one.status();
        data = *one;
    } else if (kind == 0x00) {
        // A chain of rows, each starting with the pointer to the next.
        for (quint32 next = u32(field, 4); next;) {
            // Checking the length inside the loop stops a chain from growing data far past the
            // declared length before the final test.
            auto link = row(next);
            if (!link) return link.status();
            if (link->size() < 4) return fail(QStringLiteral("звено цепочки значения короче указателя (%1)").arg(where(next >> 8, int(next & 0xff))));
            data += link->mid(4);
            if (data.size() > length) return fail(QStringLiteral("значение длиннее заявленных %1 байт").arg(length));
            // A next pointer of 0 ends the chain.
            next = u32(*link, 0);
        }
    } else {
        return fail(QStringLiteral("значение неизвестного вида %1").arg(uint(kind), 2, 16, QLatin1Char('0')));
    }
    // All three kinds must yield exactly the declared length, so a value held in the row with
    // extra trailing bytes is refused too.
    if (data.size() < length) return fail(QStringLiteral("значение обрывается: прочитано %1 байт из %2").arg(data.size()).arg(length));
    if (data.size() > length) return fail(QStringLiteral("значение длиннее заявленных %1 байт").arg(length));
    return data;
}

} // namespace mirav::jet
