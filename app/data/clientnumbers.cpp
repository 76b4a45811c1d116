#include "clientnumbers.h"

#include <QSqlQuery>

namespace mirav {

Status lockNumberDraws(Database &db)
{
    const QString sqlText = db.dialect().lockNumberDraws();
    return sqlText.isEmpty() ? Status() : db.exec(sqlText);
}

NumbersInUse NumbersInUse::clients(Database &db)
{
    return NumbersInUse(db, {{Catalogue::clientTable(), QStringLiteral("№")},
                             {Catalogue::deviceTable(), QStringLiteral("№Заказчика")},
                             {QStringLiteral("Платёжка"), QStringLiteral("№Заказчика")},
                             {QStringLiteral("Счёт"), QStringLiteral("№Заказчика")},
                             {QStringLiteral("Вызов"), QStringLiteral("КлиентКод")}});
}

NumbersInUse NumbersInUse::documentKeys(Database &db)
{
    return NumbersInUse(db, {{QStringLiteral("Счёт"), QStringLiteral("Код")}, {QStringLiteral("ДанныеСчётов"), QStringLiteral("Код")}});
}

Result<bool> NumbersInUse::contains(qint64 number)
{
    const qint64 thousand = number >= 0 ? number / 1000 : -((-number + 999) / 1000);
    auto held = m_thousands.constFind(thousand);
    if (held == m_thousands.cend()) {
        QStringList parts;
        QVariantList binds;
        for (const Column &c : std::as_const(m_columns)) {
            parts << QStringLiteral("SELECT ") + quoteIdentifier(c.field) + QStringLiteral(" FROM ") + quoteIdentifier(c.table) +
                         QStringLiteral(" WHERE ") + quoteIdentifier(c.field) + QStringLiteral(" BETWEEN ? AND ?");
            binds << thousand * 1000 << thousand * 1000 + 999;
        }
        const QString sqlText = parts.join(QStringLiteral(" UNION "));
        QSqlQuery *q = nullptr;
        if (Status st = m_db.exec(sqlText, binds, &q); !st) return st;
        QSet<qint64> numbers;
        while (q->next()) numbers.insert(q->value(0).toLongLong());
        const Status err = m_db.readError(*q, sqlText);
        q->finish();
        if (!err) return err;
        held = m_thousands.insert(thousand, numbers);
    }
    return held->contains(number);
}

bool NumbersInUse::taken(qint64 number)
{
    if (!m_failure.ok()) return true;
    const Result<bool> held = contains(number);
    if (!held) m_failure = held.status();
    return !held || *held;
}

} // namespace mirav
