#include "bulkwriter.h"

#include "server.h"

#include <QDate>

namespace mirav {

namespace {
constexpr qsizetype kSendAt = 4 << 20;   // bytes gathered before they are sent

// A text in COPY's text form: the backslash, tab, newline and carriage return escaped.
void appendText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}
// Empty as the SQL drivers bind it: a null text, bytes or date is NULL, not an empty value.
bool isNull(const QVariant &v)
{
    if (v.isNull() || !v.isValid()) return true;
    switch (v.metaType().id()) {
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    case QMetaType::QDate: return !v.toDate().isValid();
    default: return false;
    }
}
} // namespace

BulkWriter::BulkWriter(Database &db, const QString &table, const QStringList &fields) : m_db(db), m_table(table)
{
    const RowSourceDef *def = Catalogue::instance().find(table);
    Q_ASSERT(def && !def->view);
    QStringList cols, marks;
    for (const QString &name : fields) {
        const FieldDef *f = def->field(name);
        Q_ASSERT(f);
        m_fields << f;
        cols << quoteIdentifier(f->name);
        marks << QStringLiteral("?");
    }
    m_copy = db.dialect().copyFrom(quoteIdentifier(def->name), cols);
    if (m_copy.isEmpty())
        m_insert = QStringLiteral("INSERT INTO ") + quoteIdentifier(def->name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                   QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')';
}

void BulkWriter::encode(const QVector<QVariant> &values)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (i > 0) m_buffer += '\t';
        const QVariant v = m_db.dialect().toStorage(m_fields[i]->type, values.value(i));
        if (isNull(v)) {
            m_buffer += "\\N";
            continue;
        }
        switch (v.metaType().id()) {
        case QMetaType::QByteArray: m_buffer += "\\\\x" + v.toByteArray().toHex(); break;
        case QMetaType::QDate: m_buffer += v.toDate().toString(Qt::ISODate).toLatin1(); break;
        case QMetaType::Bool: m_buffer += v.toBool() ? '1' : '0'; break;
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
            m_buffer += QByteArray::number(v.toLongLong());
            break;
        default: appendText(m_buffer, v.toString()); break;
        }
    }
    m_buffer += '\n';
}

Status BulkWriter::add(const QVector<QVariant> &values)
{
    ++m_added;
    if (m_copy.isEmpty()) {
        QVariantList binds;
        binds.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i) binds << m_db.dialect().toStorage(m_fields[i]->type, values.value(i));
        return m_db.exec(m_insert, binds);
    }
    encode(values);
    return m_buffer.size() >= kSendAt ? flush() : Status();
}

Status BulkWriter::flush()
{
    if (m_buffer.isEmpty()) return {};
    const QByteArray rows = std::exchange(m_buffer, QByteArray());
    return server::copyIn(m_db.sql(), m_copy, rows);
}

} // namespace mirav
