#include "monthrows.h"

#include "schema.h"

namespace mirav {

Result<int> addMissingMonthRows(Database &db, const QVector<MonthKey> &months)
{
    const auto q = [](const char *name) { return quoteIdentifier(QString::fromUtf8(name)); };
    // The unique (Код, Месяц) index answers the "has none yet" of every device.
    const QString sqlText = QStringLiteral("INSERT INTO %1 (%2, %3, %4) SELECT d.%5, ?, ? FROM %6 d WHERE COALESCE(d.%7, 0) = 0 "
                                           "AND d.%5 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %1 o WHERE o.%2 = d.%5 AND o.%3 = ?)")
                                .arg(q("Оплата"), q("Код"), q("Месяц"), q("ДатаМ"), q("№"), q("Аппараты"), q("Архив"));
    int made = 0;
    Transaction tx(db, TxMode::Immediate);
    if (!tx) return tx.status();
    for (const MonthKey &m : months) {
        QSqlQuery *query = nullptr;
        if (Status st = db.exec(sqlText, {m.label, toStorage(FieldType::Date, m.first, db.engine()), m.label}, &query); !st)
            return st;
        made += std::max(0, query->numRowsAffected());
        query->finish();
    }
    if (Status st = tx.commit(); !st) return st;
    return made;
}

} // namespace mirav
