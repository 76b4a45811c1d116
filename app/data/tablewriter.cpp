#include "tablewriter.h"

#include <QSqlQuery>

namespace mirav {

TableWriter::TableWriter(Database &db, const QString &table, const QStringList &fields) : m_db(db), m_table(table)
{
    const Catalogue &cat = Catalogue::instance();
    const RowSourceDef *def = cat.find(table);
    Q_ASSERT(def && !def->view);
    QStringList cols, marks;
    for (const QString &name : fields) {
        const FieldDef *f = def->field(name);
        Q_ASSERT(f);
        m_fields << f;
        cols << quoteIdentifier(f->name);
        marks << QStringLiteral("?");
    }
    m_rid = quoteIdentifier(cat.ridColumn(def->name));
    const QStringList key = cat.uniqueKey(def->name);
    QStringList keyWhere;
    for (const QString &k : key) {
        const int ix = fields.indexOf(k);
        if (ix < 0) continue;   // a key the caller does not write cannot clash
        m_key << k;
        m_keyIx << ix;
        keyWhere << quoteIdentifier(k) + QStringLiteral(" = ?");
    }
    if (m_key.size() != key.size()) {
        m_key.clear();
        m_keyIx.clear();
    }
    m_insert = QStringLiteral("INSERT INTO ") + quoteIdentifier(def->name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')' +
               (m_key.isEmpty() ? QString() : QStringLiteral(" ON CONFLICT DO NOTHING")) + QStringLiteral(" RETURNING ") + m_rid;
    m_find = QStringLiteral("SELECT ") + m_rid + QStringLiteral(", ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
             quoteIdentifier(def->name) + QStringLiteral(" WHERE ") + keyWhere.join(QStringLiteral(" AND "));
    QStringList sets;
    for (const QString &c : cols) sets << c + QStringLiteral(" = ?");
    m_update = QStringLiteral("UPDATE ") + quoteIdentifier(def->name) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
               QStringLiteral(" WHERE ") + m_rid + QStringLiteral(" = ?");
}

QVariantList TableWriter::binds(const QVector<QVariant> &values) const
{
    QVariantList out;
    out.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) out << toStorage(m_fields[i]->type, values.value(i), m_db.engine());
    return out;
}

Result<std::optional<qint64>> TableWriter::insert(const QVector<QVariant> &values)
{
    QSqlQuery *q = nullptr;
    if (Status st = m_db.exec(m_insert, binds(values), &q); !st) return st;
    std::optional<qint64> rid;
    if (q->next()) rid = q->value(0).toLongLong();
    q->finish();
    return rid;
}

Result<std::optional<qint64>> TableWriter::find(const QVector<QVariant> &values, QVector<QVariant> *stored)
{
    if (m_key.isEmpty()) return std::optional<qint64>();
    QVariantList keyBinds;
    for (int ix : m_keyIx) keyBinds << toStorage(m_fields[ix]->type, values.value(ix), m_db.engine());
    QSqlQuery *q = nullptr;
    if (Status st = m_db.exec(m_find, keyBinds, &q); !st) return st;
    std::optional<qint64> rid;
    if (q->next()) {
        rid = q->value(0).toLongLong();
        if (stored) {
            stored->resize(m_fields.size());
            for (int i = 0; i < m_fields.size(); ++i) (*stored)[i] = fromStorage(m_fields[i]->type, q->value(i + 1));
        }
    }
    q->finish();
    return rid;
}

Status TableWriter::update(qint64 rid, const QVector<QVariant> &values)
{
    QVariantList b = binds(values);
    b << rid;
    return m_db.exec(m_update, b);
}

} // namespace mirav
