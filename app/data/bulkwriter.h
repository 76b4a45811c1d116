#pragma once
// Many new rows of one base table, written as fast as the engine takes them (a demo database,
// an import onto a server): where the engine streams rows (COPY on a server), they are gathered
// and sent a few megabytes at a time; elsewhere each is one prepared INSERT. Rows keep the order
// they are added in. Nothing is read back: a caller that needs a row's auto-number gives it
// itself and then advances the numbers (Database::advanceAutoNumbers).

#include "database.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace mirav {

class BulkWriter {
public:
    // `fields`: the catalogue's fields of `table`, in the order values come; values are in
    // memory form (Money, QDate, QTime, bool, …), as for TableWriter.
    BulkWriter(Database &db, const QString &table, const QStringList &fields);
    BulkWriter(const BulkWriter &) = delete;
    BulkWriter &operator=(const BulkWriter &) = delete;

    const QString &table() const { return m_table; }
    // Whether rows are gathered and streamed rather than inserted one by one.
    bool streams() const { return !m_copy.isEmpty(); }

    Status add(const QVector<QVariant> &values);
    // Sends what is gathered: every row added is then in the table, inside the caller's
    // transaction. A writer left unflushed drops what it gathered.
    Status flush();
    qint64 rowsAdded() const { return m_added; }

private:
    void encode(const QVector<QVariant> &values);

    Database &m_db;
    QString m_table;
    QVector<const FieldDef *> m_fields;
    QString m_copy, m_insert;
    QByteArray m_buffer;
    qint64 m_added = 0;
};

} // namespace mirav
