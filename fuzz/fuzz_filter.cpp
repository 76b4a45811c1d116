// Filter texts, as the program writes them and as users type them into a search: a text is
// refused with a message that quotes it, or selects the same rows of a small fixed table whether
// the database evaluates it (in either engine's SQL) or the dataset does in memory.
//
// The first byte of an input picks the table, the rest is the filter text.

#include "dataset.h"
#include "delivered.h"
#include "dialect.h"
#include "filter.h"
#include "fuzzsupport.h"
#include "money.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>

#include <memory>

using namespace mirav;

namespace {

// Values of each type, awkward ones included; row r of a table takes value r + column of each list.
QVariantList samples(FieldType type)
{
    const QVariant nul;
    switch (type) {
    case FieldType::Integer: return {nul, 0, -1, 1, 10, 17, 2147483647, -2147483647 - 1, 65535};
    case FieldType::SmallInt: return {nul, 0, 1, 2, -1, 32767, -32768};
    case FieldType::Word: return {nul, 0, 1, 18, 65535};
    case FieldType::Money:
        return {nul, QVariant::fromValue(Money()), QVariant::fromValue(Money::fromTicks(1)), QVariant::fromValue(*Money::parse(u"150,5")),
                QVariant::fromValue(*Money::parse(u"-100")), QVariant::fromValue(Money::fromTicks(INT64_MAX)),
                QVariant::fromValue(Money::fromTicks(-INT64_MAX)), QVariant::fromValue(*Money::parse(u"0,01"))};
    case FieldType::Date:
        return {nul, QDate(2003, 4, 1), QDate(1900, 1, 1), QDate(2026, 3, 31), QDate(9999, 12, 31), QDate(1, 1, 1), QDate(2024, 2, 29)};
    case FieldType::Time: return {nul, QTime(0, 0), QTime(9, 30), QTime(23, 59, 59), QTime(12, 0, 1)};
    case FieldType::Boolean: return {nul, false, true};
    case FieldType::Text:
    case FieldType::Memo:
        return {nul, QString(""), QStringLiteral("Ромашка"), QStringLiteral("ромашка"), QStringLiteral("Ё"), QStringLiteral("' OR 1=1 --"),
                QStringLiteral("10"), QStringLiteral(" 10 "), QStringLiteral("Апрель-03"), QStringLiteral("Ｚ"), QStringLiteral("😀"),
                QStringLiteral("a\tb"), QStringLiteral("\"кавычки\""), QStringLiteral("01.04.2003"), QStringLiteral("True")};
    case FieldType::Picture: return {nul, QByteArray("\x89PNG\r\n"), QByteArray()};
    }
    return {nul};
}

struct Table {
    std::unique_ptr<Dataset> pushed;   // filtered by the database
    QVector<qint64> rids;              // every row, in order
    QVector<QVector<QVariant>> rows;   // as the dataset holds them in memory
};

struct Fixture {
    QTemporaryDir dir;
    Database db;
    std::vector<Table> tables;

    Fixture()
    {
        FUZZ_CHECK(dir.isValid(), dir.path());
        const Status made = createDatabase(db, dir.filePath(QStringLiteral("miravs.mdb")), false);
        FUZZ_CHECK(made.ok(), made.toString());
        for (const char *name : {"Аппараты", "Вызов", "Счёт", "Фирма", "Оплата"}) tables.push_back(table(QString::fromUtf8(name)));
    }

    Table table(const QString &name)
    {
        const RowSourceDef &def = *Catalogue::instance().find(name);
        for (int r = 0; r < 12; ++r) {
            QStringList columns, marks;
            QVariantList binds;
            for (int c = 0; c < def.fields.size(); ++c) {
                const FieldDef &f = def.fields[c];
                if (f.autoNumber || f.computed) continue;
                const QVariantList values = samples(f.type);
                const QVariant v = f.key ? QVariant(r + 1) : values[(r + c) % values.size()];
                columns << quoteIdentifier(f.name);
                marks << QStringLiteral("?");
                binds << toStorage(f.type, v, Engine::SQLite);
            }
            const Status st = db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(quoteIdentifier(name), columns.join(u','), marks.join(u',')),
                                      binds);
            FUZZ_CHECK(st.ok(), st.toString());
        }
        Table t;
        t.pushed = std::make_unique<Dataset>(db, QStringLiteral("pushed"), name, Dataset::Writes::Batch);
        FUZZ_CHECK(t.pushed->open().ok(), name);
        Dataset all(db, QStringLiteral("all"), name, Dataset::Writes::Batch);
        FUZZ_CHECK(all.open().ok(), name);
        for (int i = 0; i < all.recordCount(); ++i) {
            QVector<QVariant> row;
            for (int c = 0; c < all.fieldCount(); ++c) row << all.valueAt(i, c);
            all.setRecNo(i + 1);
            t.rids << all.currentRowId();
            t.rows << row;
        }
        return t;
    }
};

QString joined(const QVector<qint64> &rids)
{
    QStringList out;
    for (qint64 r : rids) out << QString::number(r);
    return out.join(u',');
}

// The rows a filter's SQL in the dialect of `engine` selects, run on the fixture's SQLite file.
QVector<qint64> selectedBy(Database &db, const RowSourceDef &def, const Filter &f, Engine engine)
{
    QVariantList binds;
    const QString where = f.toSql(def, engine, binds);
    const QString rid = quoteIdentifier(def.ridColumns.value(0));
    const QString sqlText = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1")
                                .arg(rid, quoteIdentifier(def.name), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    QSqlQuery *q = nullptr;
    const Status st = db.exec(sqlText, binds, &q);
    FUZZ_CHECK(st.ok(), QStringLiteral("«%1»: %2").arg(f.text(), st.toString()));
    QVector<qint64> out;
    while (q->next()) out << q->value(0).toLongLong();
    q->finish();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    fuzz::startApplication();
    static Fixture fixture;
    Table &table = fixture.tables[data[0] % fixture.tables.size()];
    Dataset &ds = *table.pushed;
    const QString text = QString::fromUtf8(fuzz::bytes(data + 1, size - 1));

    const Result<Filter> f = Filter::parse(text, ds.def());
    const Status set = ds.setFilter(text);
    if (!f) {
        FUZZ_CHECK(!set.ok() && set.message() == f.status().message(), set.toString());
        FUZZ_CHECK(f.status().message().contains(text), f.status().message());
        return 0;
    }
    FUZZ_CHECK(set.ok(), QStringLiteral("«%1» прочитан, но не выполнен: %2").arg(text, set.toString()));

    QVector<qint64> pushed;
    for (int i = 0; i < ds.recordCount(); ++i) {
        ds.setRecNo(i + 1);
        pushed << ds.currentRowId();
    }
    QVector<qint64> memory;
    for (int i = 0; i < table.rows.size(); ++i)
        if (f->matches(table.rows[i])) memory << table.rids[i];
    FUZZ_CHECK(pushed == memory, QStringLiteral("«%1»: база %2, в памяти %3").arg(text, joined(pushed), joined(memory)));

    // The server's statement, put to SQLite, selects the same rows: the dialects differ in how
    // values are bound, never in what they mean.
    if (f->terms().size() <= fixture.db.dialect().maxFilterTerms()) {
        for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
            const QVector<qint64> rows = selectedBy(fixture.db, ds.def(), *f, engine);
            FUZZ_CHECK(rows == memory, QStringLiteral("«%1» (%2): база %3, в памяти %4")
                                           .arg(text, engine == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"),
                                                joined(rows), joined(memory)));
        }
    }
    return 0;
}
