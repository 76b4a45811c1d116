// Rows held packed: every value comes back as it went in, through edits, removals and the
// compaction they cause, and a month row costs a small fraction of a kilobyte.

#include "money.h"
#include "rowstore.h"
#include "schema.h"

#include <QTest>

using namespace mirav;

namespace {

FieldDef field(const char *name, FieldType type)
{
    FieldDef f;
    f.name = QString::fromUtf8(name);
    f.type = type;
    return f;
}

// Every type once, the variable ones between fixed ones, two row ids as a joined view has.
RowSourceDef everyType()
{
    RowSourceDef d;
    d.name = QStringLiteral("t");
    d.ridColumns = {QStringLiteral("_rid"), QStringLiteral("_rid2")};
    d.fields = {field("text", FieldType::Text),     field("integer", FieldType::Integer), field("picture", FieldType::Picture),
                field("small", FieldType::SmallInt), field("memo", FieldType::Memo),        field("money", FieldType::Money),
                field("date", FieldType::Date),      field("time", FieldType::Time),        field("flag", FieldType::Boolean),
                field("word", FieldType::Word)};
    return d;
}

DatasetRecord row(qint64 rid, const QVariantList &values)
{
    DatasetRecord r;
    r.rid = rid;
    r.rids = {rid, rid * 7};
    r.v = QVector<QVariant>(values.begin(), values.end());
    return r;
}

void compareRows(const RowStore &store, int i, const DatasetRecord &expected)
{
    QCOMPARE(store.rid(i), expected.rid);
    const DatasetRecord got = store.record(i);
    QCOMPARE(got.rids, expected.rids);
    for (int c = 0; c < expected.v.size(); ++c) {
        const QVariant &e = expected.v[c];
        const QVariant g = store.value(i, c);
        if (!e.isValid()) {
            QVERIFY2(!g.isValid(), qPrintable(QStringLiteral("row %1 column %2").arg(i).arg(c)));
            continue;
        }
        QCOMPARE(g.metaType(), e.metaType());
        if (e.metaType() == QMetaType::fromType<Money>()) QCOMPARE(g.value<Money>().ticks(), e.value<Money>().ticks());
        else QCOMPARE(g, e);
        QCOMPARE(got.v[c], g);
    }
}

QString text(int n, int length) { return QStringLiteral("строка %1 ").arg(n).leftJustified(length, u'ж'); }

} // namespace

class TstRowStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesComeBackAsTheyWent_data()
    {
        QTest::addColumn<QVariantList>("values");
        const QVariant none;
        QTest::newRow("all empty") << QVariantList{none, none, none, none, none, none, none, none, none, none};
        QTest::newRow("empty texts stay texts")
            << QVariantList{QString(QLatin1StringView("")), 0, QByteArray(""), 0, QString(QLatin1StringView("")),
                            QVariant::fromValue(Money()), QDate(2024, 3, 1), QTime(0, 0), false, 0};
        QTest::newRow("limits")
            << QVariantList{QStringLiteral("Ёлка"), INT32_MIN, QByteArray("\x00\x01\x02", 3), -32768, none,
                            QVariant::fromValue(Money::fromTicks(INT64_MIN)), QDate(1, 1, 1), QTime(23, 59, 59, 999), true, 65535};
        QTest::newRow("other limits")
            << QVariantList{none, INT32_MAX, none, 32767, QStringLiteral("x"), QVariant::fromValue(Money::fromTicks(INT64_MAX)),
                            QDate(9999, 12, 31), QTime(12, 0), false, 0};
        // A lone surrogate, a pair, a zero character and quotes survive unchanged.
        QTest::newRow("odd texts")
            << QVariantList{QString(QChar(0xD800)) + QStringLiteral("😀\u0000'\""), 1, QByteArray(1, 'x'), 2,
                            QStringLiteral("a\r\nb\tc"), QVariant::fromValue(Money::fromTicks(-1)), QDate(100000, 1, 1),
                            QTime(0, 0, 0, 1), true, 1};
        // Bigger than a block share: a block of its own.
        QTest::newRow("big values")
            << QVariantList{QString(40000, u'я'), 5, QByteArray(100001, '\xff'), 6, QString(70000, u'q'),
                            QVariant::fromValue(Money::fromRoubles(150)), QDate(2006, 3, 15), QTime(9, 5), true, 7};
    }
    void valuesComeBackAsTheyWent()
    {
        QFETCH(QVariantList, values);
        RowStore store;
        store.reset(everyType());
        // Between plain rows, so that a wrong length or offset spoils a neighbour.
        const DatasetRecord plain = row(1, {QStringLiteral("до"), 1, none(), 2, none(), QVariant::fromValue(Money::fromRoubles(1)),
                                             QDate(2024, 1, 1), QTime(1, 0), true, 3});
        store.append(plain);
        const DatasetRecord r = row(2, values);
        store.append(r);
        store.append(row(3, plain.v.toList()));
        compareRows(store, 0, plain);
        compareRows(store, 1, r);
        compareRows(store, 2, row(3, plain.v.toList()));
        // A null text stays null, an empty one empty.
        if (values[0].isValid()) QVERIFY(!store.value(1, 0).toString().isNull());
    }

    void editsAndRemovalsKeepTheOtherRows()
    {
        RowStore store;
        store.reset(everyType());
        QVector<DatasetRecord> shadow;
        auto make = [](int n, int length) {
            return row(n, {text(n, length), n, n % 5 ? QVariant() : QVariant(QByteArray(n % 3 + 1, 'b')), n % 100,
                           n % 50 ? QVariant() : QVariant(QString(20000, u'м')), QVariant::fromValue(Money::fromTicks(n * 37)),
                           QDate(2000, 1, 1).addDays(n), QTime::fromMSecsSinceStartOfDay(n * 1000), n % 2 == 0, n % 7});
        };
        for (int n = 0; n < 3000; ++n) {
            shadow << make(n, 12);
            store.append(shadow.last());
        }
        // Longer and shorter texts over and over: the old bytes pile up and get squeezed out.
        for (int round = 0; round < 6; ++round)
            for (int i = round; i < shadow.size(); i += 2) {
                shadow[i] = make(int(shadow[i].rid), round % 2 ? 4 : 60);
                store.replace(i, shadow[i]);
            }
        for (int i = shadow.size() - 1; i >= 0; i -= 3) {
            shadow.removeAt(i);
            store.removeAt(i);
        }
        QCOMPARE(store.size(), shadow.size());
        for (int i = 0; i < shadow.size(); ++i) compareRows(store, i, shadow[i]);
        // The bytes of replaced and removed rows are given back: at most as much again as the
        // same rows written once.
        RowStore fresh;
        fresh.reset(everyType());
        for (const DatasetRecord &r : std::as_const(shadow)) fresh.append(r);
        QVERIFY2(store.bytes() <= 2 * fresh.bytes(), qPrintable(QStringLiteral("%1 / %2").arg(store.bytes()).arg(fresh.bytes())));

        // Pending inserts (negative ids) go after every stored row, oldest first.
        store.append(make(-2, 5));
        store.append(make(-1, 5));
        store.append(make(10, 5));
        store.sortByRid([](qint64 rid) { return rid < 0 ? (qint64(1) << 62) - rid : rid; });
        QCOMPARE(store.rid(store.size() - 1), qint64(-2));
        QCOMPARE(store.rid(store.size() - 2), qint64(-1));
        QVERIFY(store.rid(0) < store.rid(1));
    }

    // The rows of a month table: a row held costs a small part of a kilobyte (a vector of
    // variants with a heap block per text took about half a kilobyte).
    void aMonthRowIsSmall()
    {
        const RowSourceDef *months = Catalogue::instance().find(QStringLiteral("Оплата"));
        QVERIFY(months);
        RowStore store;
        store.reset(*months);
        const int rows = 20000;
        for (int n = 0; n < rows; ++n) {
            DatasetRecord r;
            r.rid = n + 1;
            r.rids = {r.rid};
            r.v.resize(months->fields.size());
            r.v[months->indexOf(u"Код")] = n / 20 + 1;
            r.v[months->indexOf(u"Месяц")] = QStringLiteral("Сентябрь-24");
            r.v[months->indexOf(u"ДатаМ")] = QDate(2024, 9, 1);
            r.v[months->indexOf(u"Оплата")] = QVariant::fromValue(Money::fromRoubles(1500));
            r.v[months->indexOf(u"№")] = n;
            r.v[months->indexOf(u"Дата")] = QDate(2024, 9, 5);
            r.v[months->indexOf(u"Документ")] = QStringLiteral("Кассовый чек");
            r.v[months->indexOf(u"Механик")] = 3;
            r.v[months->indexOf(u"ДатаВвода")] = QDate(2024, 9, 5);
            store.append(r);
        }
        const double perRow = double(store.bytes()) / rows;
        qInfo("%.0f bytes per month row", perRow);
        QVERIFY2(perRow < 200, qPrintable(QString::number(perRow)));
    }

private:
    static QVariant none() { return {}; }
};

QTEST_GUILESS_MAIN(TstRowStore)
#include "tst_rowstore.moc"
