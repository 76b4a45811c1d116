#include "counter.h"

#include <QSqlQuery>
#include <limits>

namespace mirav {

namespace {

const QString kFirm = QStringLiteral("Фирма");

qint64 largestOf(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt: return std::numeric_limits<qint16>::max();
    case FieldType::Word: return std::numeric_limits<quint16>::max();
    case FieldType::Money: return std::numeric_limits<qint64>::max();
    default: return std::numeric_limits<qint32>::max();
    }
}

Result<const FieldDef *> counterField(const QString &firmField)
{
    const RowSourceDef *firm = Catalogue::instance().find(kFirm);
    const FieldDef *f = firm ? firm->field(firmField) : nullptr;
    if (!f || !isNumeric(f->type) || f->type == FieldType::Money)
        return Status::failure(QStringLiteral("В реквизитах фирмы нет счётчика «%1».").arg(firmField));
    return f;
}

// Why the counter cannot give a number; success when it can.
Status explain(Database &db, const FieldDef &f)
{
    // What the settings dialog can put right, told apart from a database that cannot be reached.
    auto bad = [](const QString &why) { return Status::failure(why, {}, ErrorKind::BadSetting); };
    const QString ridCol = quoteIdentifier(Catalogue::instance().ridColumn(kFirm));
    QSqlQuery *q = nullptr;
    const QString sqlText = QStringLiteral("SELECT ") + quoteIdentifier(f.name) + QStringLiteral(" FROM ") +
                            quoteIdentifier(kFirm) + QStringLiteral(" ORDER BY ") + ridCol;
    if (Status st = db.exec(sqlText, {}, &q); !st) return st;
    if (!q->next()) {
        const Status err = db.readError(*q, sqlText);
        q->finish();
        if (!err) return err;
        return bad(QStringLiteral("В базе данных нет записи реквизитов фирмы (таблица «Фирма» пуста)."));
    }
    const QVariant v = q->value(0);
    q->finish();
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return bad(QStringLiteral("Счётчик «%1» в реквизитах фирмы не задан.").arg(f.name));
    bool whole = false;
    qint64 n = 0;
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        whole = d == double(qint64(d));
        n = qint64(d);
    } else {
        n = v.toString().trimmed().toLongLong(&whole);
    }
    // Stored as a text or a fraction, it is no number to count on, even when it reads as one.
    if (!whole || (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int))
        return bad(QStringLiteral("Счётчик «%1» в реквизитах фирмы не является целым числом («%2»).").arg(f.name, v.toString()));
    if (n >= largestOf(f.type))
        return bad(QStringLiteral("Счётчик «%1» в реквизитах фирмы достиг наибольшего значения (%2).").arg(f.name).arg(n));
    if (n < 0)
        return bad(QStringLiteral("Счётчик «%1» в реквизитах фирмы отрицателен (%2).").arg(f.name).arg(n));
    return {};
}

} // namespace

Result<qint64> takeCounter(Database &db, const QString &firmField)
{
    const auto f = counterField(firmField);
    if (!f) return f.status();
    const QString col = quoteIdentifier((*f)->name);
    const QString ridCol = quoteIdentifier(Catalogue::instance().ridColumn(kFirm));
    const QString table = quoteIdentifier(kFirm);
    // One statement reads and raises it: no other desk can take the same number in between.
    const QString sqlText = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + col + QStringLiteral(" = ") + col +
                            QStringLiteral(" + 1 WHERE ") + ridCol + QStringLiteral(" = (SELECT min(") + ridCol +
                            QStringLiteral(") FROM ") + table + QStringLiteral(") AND ") + db.dialect().isWholeNumber(col) +
                            QStringLiteral(" AND ") + col + QStringLiteral(" >= 0 AND ") + col + QStringLiteral(" < ?") +
                            QStringLiteral(" RETURNING ") + col;
    Transaction own(db, TxMode::Immediate);   // only counts when the caller's transaction is open
    if (!own) return own.status();
    QSqlQuery *q = nullptr;
    if (Status st = db.exec(sqlText, {largestOf((*f)->type)}, &q); !st) return st;
    const bool taken = q->next();
    const qint64 number = taken ? q->value(0).toLongLong() : 0;
    q->finish();
    if (!taken) {
        const Status why = explain(db, **f);
        own.commit();   // nothing was written: the caller's transaction may go on
        return why.ok() ? Status::failure(QStringLiteral("Не удалось взять следующий номер счётчика «%1».").arg((*f)->name))
                        : why;
    }
    if (Status st = own.commit(); !st) return st;
    return number;
}

Status checkCounter(Database &db, const QString &firmField)
{
    const auto f = counterField(firmField);
    if (!f) return f.status();
    return explain(db, **f);
}

} // namespace mirav
