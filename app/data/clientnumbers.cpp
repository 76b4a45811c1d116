#include "clientnumbers.h"

namespace mirav {

namespace {

struct Ref {
    QString table, field;
};

// Whether any of the columns holds `number`, in one statement.
Result<bool> anyHolds(Database &db, std::initializer_list<Ref> refs, qint64 number)
{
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

} // namespace

Status lockNumberDraws(Database &db)
{
    const QString sqlText = db.dialect().lockNumberDraws();
    return sqlText.isEmpty() ? Status() : db.exec(sqlText);
}

Result<bool> clientNumberInUse(Database &db, qint64 number)
{
    return anyHolds(db,
                    {{Catalogue::clientTable(), QStringLiteral("№")},
                     {Catalogue::deviceTable(), QStringLiteral("№Заказчика")},
                     {QStringLiteral("Платёжка"), QStringLiteral("№Заказчика")},
                     {QStringLiteral("Счёт"), QStringLiteral("№Заказчика")},
                     {QStringLiteral("Вызов"), QStringLiteral("КлиентКод")}},
                    number);
}

Result<bool> documentKeyInUse(Database &db, qint64 key)
{
    return anyHolds(db, {{QStringLiteral("Счёт"), QStringLiteral("Код")}, {QStringLiteral("ДанныеСчётов"), QStringLiteral("Код")}},
                    key);
}

} // namespace mirav
