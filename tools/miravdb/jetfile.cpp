#include "jetfile.h"

#include "jetpages.h"
#include "money.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <cstring>

namespace mirav::jet {

namespace {

constexpr quint32 kCatalogPage = 2;   // the definition of MSysObjects, the list of objects
constexpr qint64 kLargestFile = qint64(2) << 30;
// Far more than any database of the program holds; a longer list is damage, and the bound keeps
// the reading of a damaged file short.
constexpr int kMostTables = 2048;

template <class T> T readLe(const void *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;   // the machines we run on are little-endian, as the file is
}

ColumnType typeOf(quint8 jetType)
{
    switch (jetType) {
    case kBool: return ColumnType::Boolean;
    case kByte: return ColumnType::Byte;
    case kInt: return ColumnType::Integer;
    case kLong: return ColumnType::Long;
    case kMoney: return ColumnType::Money;
    case kFloat: return ColumnType::Float;
    case kDouble: return ColumnType::Double;
    case kDateTime: return ColumnType::DateTime;
    case kBinary: return ColumnType::Binary;
    case kText: return ColumnType::Text;
    case kOle: return ColumnType::Ole;
    case kMemo: return ColumnType::Memo;
    default: return ColumnType::Other;
    }
}

QString damaged(const QString &path, const QString &what)
{
    return QStringLiteral("Файл «%1» повреждён: %2. Возьмите другую копию старой базы.").arg(path, what);
}

// A value from where its row keeps it; long values are followed to their pages.
Result<QVariant> valueOf(Pages &pages, const QByteArray &page, const ColumnDef &col, const Cell &cell)
{
    // A yes/no value is its bit in the null mask.
    if (col.type == kBool) return QVariant(!cell.null);
    if (cell.null) return QVariant();
    const char *raw = page.constData() + cell.start;
    const QByteArray bytes(raw, cell.length);
    switch (col.type) {
    case kByte: return QVariant(qint64(quint8(raw[0])));
    case kInt: return QVariant(qint64(readLe<qint16>(raw)));
    case kLong: return QVariant(qint64(readLe<qint32>(raw)));
    case kMoney: return QVariant::fromValue(Money::fromTicks(readLe<qint64>(raw)));
    case kFloat: return QVariant(double(readLe<float>(raw)));
    case kDouble: return QVariant(readLe<double>(raw));
    case kDateTime: return QVariant(dateTimeFromOle(readLe<double>(raw)));
    case kText: return QVariant(decodeText(bytes));
    case kMemo:
    case kOle: {
        auto data = readLongValue(pages, bytes);
        if (!data) return data.status();
        return col.type == kMemo ? QVariant(decodeText(*data)) : QVariant(*data);
    }
    default: return QVariant(bytes);
    }
}

} // namespace

QString decodeText(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        // Compressed: one byte per character below U+0100; a zero byte switches to and from
        // runs of two-byte characters.
        out.reserve(n);
        bool compressed = true;
        for (qsizetype i = 2; i < n;) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out += QChar(char16_t(p[i++]));
            } else if (i + 1 < n) {
                out += QChar(char16_t(p[i] | (p[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
        return out;
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), n / 2);
}

QDateTime dateTimeFromOle(double days)
{
    // Beyond the years 100 and 9999 a stored number is no date Jet writes.
    if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0) return {};
    const double whole = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    if (seconds >= 86400) {
        d = d.addDays(1);
        seconds -= 86400;
    }
    return QDateTime(d, QTime(0, 0).addSecs(static_cast<int>(seconds)), Qt::UTC);
}

Result<Header> readHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Не удаётся прочитать файл «%1».").arg(path), f.errorString());
    QByteArray page = f.read(kPageSize);
    Header h;
    if (page.size() < 0x98 || page.mid(0, 4) != QByteArray("\0\1\0\0", 4)) return h;
    const QByteArray magic = page.mid(4, 15);
    if (magic == "Standard ACE DB") {
        h.kind = Header::Kind::Ace;
        return h;
    }
    if (magic != "Standard Jet DB") return h;
    if (page[0x14] == 0) {
        h.kind = Header::Kind::Jet3;
        return h;
    }
    if (page[0x14] != 1) {
        h.kind = Header::Kind::Ace;
        return h;
    }
    h.kind = Header::Kind::Jet4;
    // Bytes 0x18 … 0x97 are masked with a fixed RC4 key; the password in them is masked again
    // with the whole days of the creation date.
    rc4(QByteArray("\xC7\xDA\x39\x6B", 4), page.data() + 0x18, 128);
    const auto *p = reinterpret_cast<const unsigned char *>(page.constData());
    h.dbKey = readLe<quint32>(p + 0x3e);
    const double days = readLe<double>(p + 0x72);
    const qint32 created = std::isfinite(days) && std::fabs(days) < 2e9 ? static_cast<qint32>(days) : 0;
    unsigned char mask[4];
    std::memcpy(mask, &created, 4);
    QString password;
    for (int i = 0; i < 20; ++i) {
        const unsigned char lo = p[0x42 + 2 * i] ^ mask[(2 * i) % 4];
        const unsigned char hi = p[0x42 + 2 * i + 1] ^ mask[(2 * i + 1) % 4];
        const char16_t c = static_cast<char16_t>(lo | (hi << 8));
        if (c == 0) break;
        password += QChar(c);
    }
    h.password = password;
    return h;
}

struct File::Handle {
    Pages pages;
    QVector<TableDef> defs;   // as m_tables
};

File::~File() = default;

Result<std::unique_ptr<File>> File::open(const QString &path, const QString &password)
{
    const QFileInfo info(path);
    if (!info.exists()) return Status::failure(QStringLiteral("Нет файла «%1».").arg(path));
    if (!info.isFile()) return Status::failure(QStringLiteral("«%1» — не файл базы данных.").arg(path));
    auto header = readHeader(path);
    if (!header) return header.status();
    switch (header->kind) {
    case Header::Kind::Jet4: break;
    case Header::Kind::Jet3:
        return Status::failure(QStringLiteral("Файл «%1» — база Jet 3 (Access 97). Переносятся только базы Jet 4 "
                                              "(Access 2000–2003): сохраните её в этом формате и повторите.")
                                   .arg(path));
    case Header::Kind::Ace:
        return Status::failure(QStringLiteral("Файл «%1» — база Access 2007 и новее (ACCDB). Переносятся только базы "
                                              "Jet 4 (Access 2000–2003): сохраните её в этом формате и повторите.")
                                   .arg(path));
    case Header::Kind::NotJet:
        return Status::failure(QStringLiteral("Файл «%1» — не база данных Jet 4 (Access 2000–2003).").arg(path));
    }
    if (info.size() < 2 * kPageSize || info.size() % kPageSize != 0)
        return Status::failure(damaged(path, QStringLiteral("его длина не кратна странице базы (файл обрезан)")));
    if (info.size() > kLargestFile) return Status::failure(damaged(path, QStringLiteral("он длиннее 2 ГБ, предела баз Jet 4")));
    // The header keeps the password; nothing else checks it.
    if (!header->password.isEmpty() && header->password != password)
        return Status::failure(QStringLiteral("Неверный пароль базы данных «%1». Укажите его ключом --password.").arg(path));

    std::unique_ptr<File> file(new File);
    file->m_path = path;
    file->m_header = *header;
    file->m = std::make_unique<Handle>();
    if (Status st = file->m->pages.open(path, header->dbKey); !st) return st;
    auto tables = file->readTables();
    if (!tables) return tables.status();
    file->m_tables = *tables;
    return file;
}

Result<QVector<Table>> File::readTables()
{
    Handle &h = *m;
    // The list of the file's objects is a table itself.
    auto catalog = readDefinition(h.pages, kCatalogPage);
    if (!catalog) return Status::failure(damaged(m_path, QStringLiteral("не читается список таблиц: ") + catalog.status().message()));
    int id = -1, name = -1, type = -1, flags = -1;
    for (int c = 0; c < catalog->columns.size(); ++c) {
        const ColumnDef &col = catalog->columns[c];
        const QString n = col.name.toLower();
        if (n == u"id" && col.type == kLong) id = c;
        if (n == u"name" && col.type == kText) name = c;
        if (n == u"type" && col.type == kInt) type = c;
        if (n == u"flags" && col.type == kLong) flags = c;
    }
    if (id < 0 || name < 0 || type < 0 || flags < 0)
        return Status::failure(damaged(m_path, QStringLiteral("в списке таблиц нет нужных столбцов")));
    struct Entry {
        QString name;
        quint32 page;
    };
    QVector<Entry> entries;
    const Status listed = forEachRow(h.pages, *catalog, [&](const QByteArray &page, const QVector<Cell> &cells) {
        auto number = [&](int c) { return cells[c].null ? 0 : readLe<qint32>(page.constData() + cells[c].start); };
        const int kind = cells[type].null ? 0 : readLe<qint16>(page.constData() + cells[type].start);
        // Tables of the user only: system tables are flagged.
        if ((kind & 0x7f) != 1 || (quint32(number(flags)) & 0x80000002u) || cells[name].null) return true;
        entries << Entry{decodeText(page.mid(cells[name].start, cells[name].length)), quint32(number(id)) & 0x00ffffffu};
        return entries.size() <= kMostTables;
    });
    if (!listed) return Status::failure(damaged(m_path, QStringLiteral("не читается список таблиц: ") + listed.message()));
    if (entries.size() > kMostTables) return Status::failure(damaged(m_path, QStringLiteral("в списке больше %1 таблиц").arg(kMostTables)));

    QVector<Table> out;
    QSet<quint32> definitions;
    qint64 marked = 0;
    for (const Entry &e : entries) {
        auto def = readDefinition(h.pages, e.page);
        if (!def)
            return Status::failure(damaged(m_path, QStringLiteral("не читается описание таблицы «%1»: %2").arg(e.name, def.status().message())));
        // A page is one table's: a definition or data page counted twice is damage.
        marked += def->dataPages.size();
        if (definitions.contains(e.page) || marked > h.pages.count())
            return Status::failure(damaged(m_path, QStringLiteral("таблица «%1» делит страницы с другой").arg(e.name)));
        definitions.insert(e.page);
        Table t;
        t.name = e.name;
        t.rows = def->rows;
        for (const ColumnDef &c : def->columns) t.columns << Column{c.name, typeOf(c.type), c.size};
        out << t;
        h.defs << *def;
    }
    return out;
}

Status File::readRows(const QString &table, const RowFn &rowFn)
{
    qsizetype ix = -1;
    for (qsizetype i = 0; i < m_tables.size() && ix < 0; ++i)
        if (m_tables[i].name == table) ix = i;
    if (ix < 0) return Status::failure(QStringLiteral("В файле «%1» нет таблицы «%2».").arg(m_path, table));
    const TableDef &def = m->defs[ix];
    QVector<QVariant> values(def.columns.size());
    qint64 count = 0;
    Status bad;
    const Status st = forEachRow(m->pages, def, [&](const QByteArray &page, const QVector<Cell> &cells) {
        ++count;
        for (int c = 0; c < values.size(); ++c) {
            auto v = valueOf(m->pages, page, def.columns[c], cells[c]);
            if (!v) {
                bad = Status::failure(damaged(m_path, QStringLiteral("в таблице «%1», строка %2, поле «%3»: %4")
                                                          .arg(table)
                                                          .arg(count)
                                                          .arg(def.columns[c].name, v.status().message())));
                return false;
            }
            values[c] = *v;
        }
        return rowFn(values);
    });
    if (!bad) return bad;
    if (!st) return Status::failure(damaged(m_path, QStringLiteral("в таблице «%1»: %2").arg(table, st.message())));
    return {};
}

} // namespace mirav::jet
