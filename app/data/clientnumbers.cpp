#include "clientnumbers.h"

namespace mirav {

Result<bool> clientNumberInUse(Database &db, qint64 number)
{
    struct Ref {
        QString table, field;
    };
    const Ref refs[] = {{Catalogue::clientTable(), QStringLiteral("№")},
                        {Catalogue::deviceTable(), QStringLiteral("№Заказчика")},
                        {QStringLiteral("Платёжка"), QStringLiteral("№Заказчика")},
                        {QStringLiteral("Счёт"), QStringLiteral("№Заказчика")},
                        {QStringLiteral("Вызов"), QStringLiteral("КлиентКод")}};
    QStringList parts;
    QVariantList binds;
    for (const Ref &r : refs) {
        parts << QStringLiteral("EXISTS (SELECT 1 FROM ") + quoteIdentifier(r.table) + QStringLiteral(" WHERE ") +
                     quoteIdentifier(r.field) + QStringLiteral(" = ?)");
        binds << number;
    }
    QSqlQuery *q = nullptr;
    if (Status st = db.exec(QStringLiteral("SELECT CASE WHEN ") + parts.join(QStringLiteral(" OR ")) +
                                QStringLiteral(" THEN 1 ELSE 0 END"),
                            binds, &q);
        !st)
        return st;
    const bool used = q->next() && q->value(0).toInt() != 0;
    const Status err = db.readError(*q, QString());
    q->finish();
    if (!err) return err;
    return used;
}

} // namespace mirav
