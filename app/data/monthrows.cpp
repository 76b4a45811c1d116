#include "monthrows.h"

#include "schema.h"


namespace mirav {

namespace {
QString q(const char *name) { return quoteIdentifier(QString::fromUtf8(name)); }
const QString kWorking = QStringLiteral("COALESCE(d.%1, 0) = 0").arg(q("Архив"));
} // namespace

Result<int> addMissingMonthRows(Database &db, const QVector<MonthKey> &months)
{
    if (months.isEmpty()) return 0;
    // Most days nothing is missing: one pass over the devices tells, and the rows are made only
    // when some device lacks a month.
    QStringList marks;
    QVariantList labels;
    for (const MonthKey &m : months) {
        marks << QStringLiteral("?");
        labels << m.label;
    }
    const QString lacking = QStringLiteral("SELECT count(*) FROM %1 d LEFT JOIN (SELECT %5, count(*) AS n FROM %4 WHERE %6 IN (%7) "
                                           "GROUP BY %5) o ON o.%5 = d.%3 WHERE %2 AND d.%3 IS NOT NULL AND COALESCE(o.n, 0) < %8")
                                .arg(q("Аппараты"), kWorking, q("№"), q("Оплата"), q("Код"), q("Месяц"), marks.join(u','))
                                .arg(months.size());
    {
        QSqlQuery *query = nullptr;
        if (Status st = db.exec(lacking, labels, &query); !st) return st;
        const qint64 devices = query->next() ? query->value(0).toLongLong() : 0;
        const Status read = db.readError(*query, lacking);
        query->finish();
        if (!read) return read;
        if (devices == 0) return 0;
    }
    Transaction tx(db, TxMode::Immediate);
    if (!tx) return tx.status();
    // The unique (Код, Месяц) index answers "has none yet" of every device; a row another desk made
    // meanwhile is left as it is.
    const QString insert = QStringLiteral("INSERT INTO %1 (%2, %3, %4) SELECT d.%5, ?, ? FROM %6 d WHERE %7 AND d.%5 IS NOT NULL "
                                          "AND NOT EXISTS (SELECT 1 FROM %1 o WHERE o.%2 = d.%5 AND o.%3 = ?) ON CONFLICT DO NOTHING")
                               .arg(q("Оплата"), q("Код"), q("Месяц"), q("ДатаМ"), q("№"), q("Аппараты"), kWorking);
    int made = 0;
    for (const MonthKey &m : months) {
        QSqlQuery *query = nullptr;
        if (Status st = db.exec(insert, {m.label, toStorage(FieldType::Date, m.first, db.engine()), m.label}, &query); !st) return st;
        made += std::max(0, query->numRowsAffected());
        query->finish();
    }
    if (Status st = tx.commit(); !st) return st;
    return made;
}

Result<QVector<WorkingDevice>> readWorkingDevices(Database &db)
{
    const QString sqlText = QStringLiteral("SELECT d.%1, d.%2, d.%3, d.%4, d.%5 FROM %6 d WHERE %7 AND d.%1 IS NOT NULL AND d.%2 IS NOT NULL "
                                           "ORDER BY d.%1")
                                .arg(q("№"), q("№Заказчика"), q("Тип"), q("Модель"), q("ДатаТО"), q("Аппараты"), kWorking);
    QSqlQuery *query = nullptr;
    if (Status st = db.exec(sqlText, {}, &query); !st) return st;
    QVector<WorkingDevice> out;
    while (query->next()) {
        WorkingDevice d;
        d.number = query->value(0).toLongLong();
        d.client = query->value(1).toLongLong();
        const QVariant kind = fromStorage(FieldType::SmallInt, query->value(2));
        d.kind = kind.isNull() ? -1 : kind.toInt();
        d.model = query->value(3).toString();
        d.dateTO = fromStorage(FieldType::Date, query->value(4)).toDate();
        out << d;
    }
    const Status read = db.readError(*query, sqlText);
    query->finish();
    if (!read) return read;
    return out;
}

Result<QVector<OpenMonth>> readOpenMonths(Database &db, const QDate &until)
{
    const QString sqlText = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 IS NULL AND %3 <= ? AND %1 IS NOT NULL")
                                .arg(q("Код"), q("Месяц"), q("ДатаМ"), q("Оплата"), q("Оплата"));
    QSqlQuery *query = nullptr;
    if (Status st = db.exec(sqlText, {toStorage(FieldType::Date, until, db.engine())}, &query); !st) return st;
    QVector<OpenMonth> out;
    while (query->next())
        out << OpenMonth{query->value(0).toLongLong(), query->value(1).toString(), fromStorage(FieldType::Date, query->value(2)).toDate()};
    const Status read = db.readError(*query, sqlText);
    query->finish();
    if (!read) return read;
    return out;
}

} // namespace mirav
