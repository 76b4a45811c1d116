#include "jetfile.h"

#include "money.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// libmdb needs glib's types first and is a C library.
#include <glib.h>
extern "C" {
#include <mdbtools.h>
}

namespace mirav::jet {

namespace {

constexpr int kPage = 4096;
// Jet's header of a long value (memo, OLE) kept in the row.
constexpr int kLongValueHeader = 12;

void rc4(const QByteArray &key, char *data, int length)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < length; ++k) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[k] = static_cast<char>(data[k] ^ s[(s[i] + s[j]) & 0xff]);
    }
}

template <class T> T readLe(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;   // the machines we run on are little-endian, as the file is
}

ColumnType typeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL: return ColumnType::Boolean;
    case MDB_BYTE: return ColumnType::Byte;
    case MDB_INT: return ColumnType::Integer;
    case MDB_LONGINT: return ColumnType::Long;
    case MDB_MONEY: return ColumnType::Money;
    case MDB_FLOAT: return ColumnType::Float;
    case MDB_DOUBLE: return ColumnType::Double;
    case MDB_DATETIME: return ColumnType::DateTime;
    case MDB_BINARY: return ColumnType::Binary;
    case MDB_TEXT: return ColumnType::Text;
    case MDB_OLE: return ColumnType::Ole;
    case MDB_MEMO: return ColumnType::Memo;
    default: return ColumnType::Other;
    }
}

// The library reports pages it cannot read (beyond the end of a cut file, a broken chain) on
// standard error and carries on with what it has; those complaints are caught here so that a
// damaged file is refused instead of read in part.
class Complaints {
public:
    Complaints()
    {
        m_file = std::tmpfile();
        if (m_file) m_saved = ::dup(STDERR_FILENO);
    }
    ~Complaints()
    {
        if (m_saved >= 0) ::close(m_saved);
        if (m_file) std::fclose(m_file);
    }
    // Standard error goes to the catch while a call of the library runs.
    struct Listening {
        Complaints &c;
        explicit Listening(Complaints &owner) : c(owner)
        {
            if (c.m_saved < 0) return;
            std::fflush(stderr);
            ::dup2(::fileno(c.m_file), STDERR_FILENO);
        }
        ~Listening()
        {
            if (c.m_saved < 0) return;
            std::fflush(stderr);
            ::dup2(c.m_saved, STDERR_FILENO);
        }
    };
    // What the library said, if anything.
    QString said() const
    {
        if (!m_file) return {};
        std::fflush(m_file);
        const long size = std::ftell(m_file);
        if (size <= 0) return {};
        std::rewind(m_file);
        QByteArray text(std::min(size, 400L), '\0');
        text.resize(static_cast<qsizetype>(std::fread(text.data(), 1, text.size(), m_file)));
        std::fseek(m_file, 0, SEEK_END);
        return QString::fromUtf8(text).simplified();
    }

private:
    std::FILE *m_file = nullptr;
    int m_saved = -1;
};

QString damaged(const QString &path, const QString &what)
{
    return QStringLiteral("Файл «%1» повреждён: %2. Возьмите другую копию старой базы.").arg(path, what);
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
    QByteArray page = f.read(kPage);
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
    const qint32 created = static_cast<qint32>(readLe<double>(p + 0x72));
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
    MdbHandle *mdb = nullptr;
    Complaints complaints;
    ~Handle()
    {
        if (mdb) mdb_close(mdb);
    }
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
    if (info.size() < 2 * kPage || info.size() % kPage != 0)
        return Status::failure(damaged(path, QStringLiteral("его длина не кратна странице базы (файл обрезан)")));
    // The library does not check the password; the header keeps it.
    if (!header->password.isEmpty() && header->password != password)
        return Status::failure(QStringLiteral("Неверный пароль базы данных «%1». Укажите его ключом --password.").arg(path));

    std::unique_ptr<File> file(new File);
    file->m_path = path;
    file->m_header = *header;
    file->m = std::make_unique<Handle>();
    Handle &h = *file->m;
    {
        Complaints::Listening listen(h.complaints);
        h.mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (h.mdb) {
            mdb_set_boolean_fmt_numbers(h.mdb);
            if (!mdb_read_catalog(h.mdb, MDB_TABLE)) h.complaints.said();
        }
    }
    if (!h.mdb || !h.mdb->catalog)
        return Status::failure(damaged(path, QStringLiteral("не читается список таблиц")), h.complaints.said());
    if (const QString said = h.complaints.said(); !said.isEmpty())
        return Status::failure(damaged(path, QStringLiteral("не читается список таблиц")), said);
    auto tables = file->readTables();
    if (!tables) return tables.status();
    file->m_tables = *tables;
    return file;
}

Result<QVector<Table>> File::readTables()
{
    QVector<Table> out;
    MdbHandle *mdb = m->mdb;
    Complaints::Listening listen(m->complaints);
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type != MDB_TABLE || mdb_is_system_table(e)) continue;
        Table t;
        t.name = QString::fromUtf8(e->object_name);
        MdbTableDef *def = mdb_read_table(e);
        GPtrArray *cols = def ? mdb_read_columns(def) : nullptr;
        if (!cols) {
            if (def) mdb_free_tabledef(def);
            return Status::failure(damaged(m_path, QStringLiteral("не читается описание таблицы «%1»").arg(t.name)), m->complaints.said());
        }
        t.rows = def->num_rows;
        for (unsigned c = 0; c < def->num_cols; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(cols, c));
            t.columns << Column{QString::fromUtf8(col->name), typeOf(col->col_type), col->col_size};
        }
        mdb_free_tabledef(def);
        out << t;
    }
    if (const QString said = m->complaints.said(); !said.isEmpty())
        return Status::failure(damaged(m_path, QStringLiteral("не читается описание таблиц")), said);
    return out;
}

Status File::readRows(const QString &table, const RowFn &rowFn)
{
    MdbHandle *mdb = m->mdb;
    MdbCatalogEntry *entry = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog && !entry; ++i) {
        auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && QString::fromUtf8(e->object_name) == table) entry = e;
    }
    if (!entry) return Status::failure(QStringLiteral("В файле «%1» нет таблицы «%2».").arg(m_path, table));
    MdbTableDef *def = nullptr;
    {
        Complaints::Listening listen(m->complaints);
        def = mdb_read_table(entry);
        if (def && !mdb_read_columns(def)) {
            mdb_free_tabledef(def);
            def = nullptr;
        }
    }
    if (!def) return Status::failure(damaged(m_path, QStringLiteral("не читается описание таблицы «%1»").arg(table)));
    struct Free {
        MdbTableDef *d;
        ~Free() { mdb_free_tabledef(d); }
    } guard{def};

    const int n = static_cast<int>(def->num_cols);
    QVector<MdbColumn *> cols(n);
    QVector<ColumnType> types(n);
    // Text-like columns are bound: the library decodes Jet's compressed Unicode into UTF-8.
    std::vector<std::unique_ptr<char[]>> bound(n);
    QVector<int> lengths(n);
    for (int c = 0; c < n; ++c) {
        cols[c] = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
        types[c] = typeOf(cols[c]->col_type);
        const bool bind = types[c] == ColumnType::Text || types[c] == ColumnType::Boolean || types[c] == ColumnType::Other;
        if (!bind) continue;
        bound[c].reset(new char[MDB_BIND_SIZE + 1]);
        mdb_bind_column(def, c + 1, bound[c].get(), &lengths[c]);
    }
    mdb_rewind_table(def);
    qint64 count = 0;
    QVector<QVariant> values(n);
    // Listening costs two system calls, so it lasts the whole table; nothing of ours writes to
    // standard error meanwhile.
    Complaints::Listening listen(m->complaints);
    auto unreadable = [&] {
        const QString said = m->complaints.said();
        return said.isEmpty() ? Status()
                              : Status::failure(damaged(m_path, QStringLiteral("не читается строка %1 таблицы «%2»").arg(count).arg(table)), said);
    };
    while (mdb_fetch_row(def)) {
        ++count;
        const auto *page = reinterpret_cast<const unsigned char *>(mdb->pg_buf);
        for (int c = 0; c < n; ++c) {
            MdbColumn *col = cols[c];
            QVariant &v = values[c];
            v = QVariant();
            if (types[c] == ColumnType::Boolean) {
                v = QVariant(bound[c][0] == '1');
                continue;
            }
            if (col->cur_value_len == 0) continue;   // null
            const unsigned char *raw = page + col->cur_value_start;
            const bool inPage = col->cur_value_start >= 0 && col->cur_value_start + col->cur_value_len <= kPage;
            if (!inPage && (types[c] != ColumnType::Text && types[c] != ColumnType::Memo && types[c] != ColumnType::Ole))
                return Status::failure(damaged(m_path, QStringLiteral("строка %1 таблицы «%2» выходит за страницу").arg(count).arg(table)));
            switch (types[c]) {
            case ColumnType::Byte: v = QVariant(qint64(raw[0])); break;
            case ColumnType::Integer: v = QVariant(qint64(readLe<qint16>(raw))); break;
            case ColumnType::Long: v = QVariant(qint64(readLe<qint32>(raw))); break;
            case ColumnType::Money: v = QVariant::fromValue(Money::fromTicks(readLe<qint64>(raw))); break;
            case ColumnType::Float: v = QVariant(double(readLe<float>(raw))); break;
            case ColumnType::Double: v = QVariant(readLe<double>(raw)); break;
            case ColumnType::DateTime: v = QVariant(dateTimeFromOle(readLe<double>(raw))); break;
            case ColumnType::Binary: v = QVariant(QByteArray(reinterpret_cast<const char *>(raw), col->cur_value_len)); break;
            case ColumnType::Text:
            case ColumnType::Other: {
                const int len = std::max(0, lengths[c]);
                v = QVariant(QString::fromUtf8(bound[c].get(), len));
                break;
            }
            case ColumnType::Memo:
            case ColumnType::Ole: {
                // Read below, once the row's page is done with; the header is all the row holds.
                if (col->cur_value_len < kLongValueHeader || !inPage)
                    return Status::failure(damaged(m_path, QStringLiteral("строка %1 таблицы «%2» повреждена").arg(count).arg(table)));
                v = QVariant(QByteArray(reinterpret_cast<const char *>(raw), kLongValueHeader));
                break;
            }
            case ColumnType::Boolean: break;
            }
        }
        for (int c = 0; c < n; ++c) {
            if ((types[c] != ColumnType::Ole && types[c] != ColumnType::Memo) || values[c].isNull()) continue;
            // The library follows a long value from its header in the bound buffer, and copies
            // each page's chunk into that buffer as it goes.
            QByteArray buffer = values[c].toByteArray();
            buffer.resize(2 * kPage);
            cols[c]->bind_ptr = buffer.data();
            size_t size = 0;
            void *data = mdb_ole_read_full(mdb, cols[c], &size);
            cols[c]->bind_ptr = nullptr;
            const QByteArray bytes = data ? QByteArray(static_cast<const char *>(data), static_cast<qsizetype>(size)) : QByteArray();
            free(data);
            values[c] = types[c] == ColumnType::Memo ? QVariant(decodeText(bytes)) : QVariant(bytes);
        }
        if (count % 1024 == 0)
            if (Status st = unreadable(); !st) return st;
        if (!rowFn(values)) return {};
    }
    if (Status st = unreadable(); !st) return st;
    // Rows that the table definition counts but no page gave up: pages are missing or damaged.
    if (count != qint64(def->num_rows))
        return Status::failure(damaged(m_path, QStringLiteral("в таблице «%1» прочитано %2 строк из %3").arg(table).arg(count).arg(def->num_rows)));
    return {};
}

} // namespace mirav::jet
