#pragma once
// Rows written into one base table in bulk (the import of an old database): one prepared INSERT
// of chosen fields, and the table's unique key looked up, so that a row whose key is already
// taken is reported and resolved by the caller instead of failing the whole write.

#include "database.h"

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace mirav {

class TableWriter {
public:
    // `fields`: the catalogue's fields of `table` to write, in the order values come; values are
    // in memory form (Money, QDate, QTime, bool, …).
    TableWriter(Database &db, const QString &table, const QStringList &fields);

    const QString &table() const { return m_table; }
    // The written fields that make a row unique; empty when the table has no unique key.
    const QStringList &uniqueKey() const { return m_key; }
    QVector<int> uniqueKeyIndexes() const { return m_keyIx; }

    // The row id of the new row, or none when a row with the same unique key is already stored.
    // A row id is any number: a device numbered 0 or -5 keeps its number as its row id.
    Result<std::optional<qint64>> insert(const QVector<QVariant> &values);
    // The stored row with the unique key of `values`: its row id and its values of the written
    // fields; none when there is no such row.
    Result<std::optional<qint64>> find(const QVector<QVariant> &values, QVector<QVariant> *stored);
    Status update(qint64 rid, const QVector<QVariant> &values);

private:
    QVariantList binds(const QVector<QVariant> &values) const;

    Database &m_db;
    QString m_table;
    QVector<const FieldDef *> m_fields;
    QStringList m_key;
    QVector<int> m_keyIx;
    QString m_rid, m_insert, m_find, m_update;
};

} // namespace mirav
