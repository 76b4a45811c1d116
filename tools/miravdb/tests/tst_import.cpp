// Old Jet 4 files of the earlier program carried into a new database, read back through our
// own datasets. The fixtures are made by fixtures/makefixtures.py.

#include "dataset.h"
#include "importjet.h"
#include "jetfile.h"
#include "money.h"
#include "passwords.h"
#include "testdb.h"
#include "upgrade.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <sys/resource.h>

using namespace mirav;

namespace {

// FIXTURES_DIR is joined to "/" by literal concatenation at compile time.
QString fixture(const char *name) { return QStringLiteral(FIXTURES_DIR "/") + QString::fromUtf8(name); }

// The password of the encoded fixture old_all.mdb. refusedFilesWriteNothing uses a case-changed
// copy of it as the wrong password.
const QString kPassword = QStringLiteral("530741qmur");

// The value of one field of the n-th row (insertion order) of a table of an imported database.
QVariant cell(Database &db, const QString &table, int row, const QString &field)
{
    // setRecNo counts from 1, so row 0 is the first row. On failure a string is returned, never a
    // null, so a missing row cannot pass a test that expects null.
    Dataset ds(db, QStringLiteral("probe"), table, Dataset::Writes::Batch);
    if (!ds.open() || !ds.setRecNo(row + 1)) return QStringLiteral("<no row %1>").arg(row);
    return ds.value(field);
}

// Wraps ticks as a Money QVariant, so everyValueArrives takes its ticks comparison for these rows.
QVariant money(qint64 ticks) { return QVariant::fromValue(Money::fromTicks(ticks)); }

// Filled by importInto on server runs and emptied by cleanupTestCase.
QStringList serverDatabases;   // dropped when the tests end

// An old file imported into a new database of ours, then opened in `db`: a file in `folder`, or
// when the tests run on the server, a database of its own there.
Result<ImportReport> importInto(const char *old, const QString &password, const QString &folder, Database &db)
{
    // Password given, force off, the remaining two members left empty.
    ImportOptions o{password, false, {}, {}};
    QString out;
    // On the server every import gets a fresh database of its own. out stays empty, since
    // importJet then takes its target from o.server.
    if (test::onServer()) {
        ConnectionSettings s;
        s.engine = Engine::PostgreSQL;
        s.databaseName = test::createServerDatabase();
        serverDatabases << s.databaseName;
        o.server = s;
    } else {
        // The new file is named after the fixture inside folder. With force off, a second import
        // of the same fixture into the same folder would meet an existing file.
        out = folder + u'/' + QString::fromUtf8(old);
    }
    auto report = importJet(fixture(old), out, o);
    // The database is opened only after a successful import: read-write on the server, read-only
    // for a file. A failed open returns its Status in place of the report.
    if (report)
        if (Status st = db.open(out, o.server.value_or(ConnectionSettings()), o.server ? Database::Access::ReadWrite : Database::Access::ReadOnly); !st)
            return st;
    return report;
}

// An unreadable file gives an empty array, which the JetImage lookups then find nothing in.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the open succeeded and every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A plain (not encoded) Jet 4 file in memory, to be damaged the way a disk or a crash damages
// one: pages, their row offsets and the few structures the tests aim at.
struct JetImage {
    // Every accessor addresses byte page * kPage + at, so page 2, offset 12 is byte 8204.
    static constexpr int kPage = 4096;
    QByteArray bytes;

    // Integer division: a trailing partial page is not counted.
    int pages() const { return int(bytes.size() / kPage); }
    quint8 type(int page) const { return quint8(bytes[page * kPage]); }
    // memcpy copies the bytes in host byte order, with no alignment requirement on the address.
    quint32 u32(int page, int at) const
    {
        quint32 v;
        std::memcpy(&v, bytes.constData() + page * kPage + at, 4);
        return v;
    }
    quint16 u16(int page, int at) const
    {
        quint16 v;
        std::memcpy(&v, bytes.constData() + page * kPage + at, 2);
        return v;
    }
    void put32(int page, int at, quint32 v) { std::memcpy(bytes.data() + page * kPage + at, &v, 4); }
    void put16(int page, int at, quint16 v) { std::memcpy(bytes.data() + page * kPage + at, &v, 2); }
    int rows(int page) const { return u16(page, 12); }
    // Only the low 13 bits are the offset; the bits above carry flags, which deletedAndMovedRows
    // sets with 0x8000 and 0x4000.
    int rowStart(int page, int row) const { return u16(page, 14 + 2 * row) & 0x1fff; }
    // A long-value page is a type-1 page with "LVAL" at offset 4.
    bool isLongValuePage(int page) const { return type(page) == 1 && bytes.mid(page * kPage + 4, 4) == "LVAL"; }

    // The definition holding a column of this name.
    int definitionWith(const QString &column) const
    {
        // The column name as raw UTF-16 code units in host byte order. The first type-2 page
        // holding those bytes is returned, or -1 when none does.
        const QByteArray name(reinterpret_cast<const char *>(column.utf16()), column.size() * 2);
        for (int p = 0; p < pages(); ++p)
            if (type(p) == 2 && bytes.mid(p * kPage, kPage).contains(name)) return p;
        return -1;
    }
    int dataPageOf(int definition) const
    {
        // The first type-1 page whose word at offset 4 equals the definition's page number; -1 if
        // none.
        for (int p = 0; p < pages(); ++p)
            if (type(p) == 1 && u32(p, 4) == quint32(definition)) return p;
        return -1;
    }
    // The first link of the file's one chained long value: a page of its own whose single row
    // starts with the pointer to the next link.
    int chainHead() const
    {
        // The link pointer packs page << 8 | row. damagedFilesAreRefused splits it the same way:
        // next >> 8 is the page, next & 0xff the row.
        for (int p = 0; p < pages(); ++p)
            if (isLongValuePage(p) && rows(p) == 1 && u32(p, rowStart(p, 0)) != 0) return p;
        return -1;
    }
};

} // namespace

// dir lives for the whole run; everyValueArrives, tablesFoundByTheirColumnsAndPicturesUnwrapped
// and edgesAreCarriedAsTheyAre write their databases into it.
class TstImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    // Records made from plain passwords during import use 1000 iterations here.
    void initTestCase() { Passwords::setIterations(1000); }
    void cleanupTestCase()
    {
        for (const QString &name : std::as_const(serverDatabases)) test::dropServerDatabase(name);
    }

    // Each row names a table, a 0-based row in insertion order, a field and the value expected.
    // QVariant() stands for null.
    void everyValueArrives_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char *name, const char *table, int r, const char *field, const QVariant &v) {
            QTest::newRow(name) << QString::fromUtf8(table) << r << QString::fromUtf8(field) << v;
        };
        row("cyrillic text", "Заказчики", 0, "Имя", QStringLiteral("Ёлка «Ёжик» ёж"));
        row("column in other case", "Заказчики", 0, "ИНН", QStringLiteral("165512345678"));
        row("date before 1900", "Заказчики", 0, "ДоговорДата", QDate(1850, 3, 4));
        row("largest money", "Заказчики", 0, "Тариф", money(std::numeric_limits<qint64>::max()));
        row("smallest money", "Заказчики", 2, "Тариф", money(std::numeric_limits<qint64>::min()));
        row("date after 2038", "Заказчики", 2, "ДоговорДата", QDate(2050, 1, 2));
        row("boolean true", "Заказчики", 2, "ПоВызывам", true);
        row("null text", "Заказчики", 1, "Имя", QVariant());
        row("null money", "Заказчики", 1, "Тариф", QVariant());
        row("null date", "Заказчики", 1, "ДоговорДата", QVariant());
        row("boolean never null", "Заказчики", 1, "ЮРлицо", false);
        row("device number kept", "Аппараты", 0, "№", 10);
        row("day before the epoch", "Аппараты", 0, "ДатаИзготовления", QDate(1899, 12, 29));
        row("smallest money step", "Аппараты", 0, "tM-3", money(1));
        row("money zero is not null", "Аппараты", 0, "tM-1", money(0));
        row("negative money", "Аппараты", 0, "tM2", money(-15000));
        row("null plan column", "Аппараты", 1, "tM-2", QVariant());
        row("small integer", "Аппараты", 0, "Механик", 3);
        row("month paid", "Оплата", 0, "Оплата", money(1505000));
        row("month unpaid", "Оплата", 1, "Оплата", QVariant());
        row("month paid with 0", "Оплата", 2, "Оплата", money(0));
        row("word at its largest", "Счёт", 0, "нНДС", 65535);
        row("document key", "Счёт", 0, "Код", 5039074);
        row("empty line", "ДанныеСчётов", 1, "Цена", QVariant());
        row("auto-number kept", "Услуги", 1, "Код", 4);
        row("counter carried", "Фирма", 0, "Накладная№", 500);
        row("journal time", "Журнал", 0, "Время", QTime(23, 59, 59));
        row("journal time after midnight", "Журнал", 1, "Время", QTime(0, 0, 1));
        row("call time", "Вызов", 0, "Время", QTime(9, 7, 30));
        row("letter number", "Исходящие", 0, "№", 7);
        row("long memo", "Исходящие", 0, "Текст", QStringLiteral("Просим оплатить.\n").repeated(100));
        row("long compressed memo", "Фирма", 0, "ДоговорККМ",
            QStringLiteral("ДОГОВОР № {[Договор№]}\n") + QStringLiteral("Ёмкость «ёлки» — ").repeated(200));
    }
    void everyValueArrives()
    {
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // A function-local static, so the import runs once on the first data row and every later
        // row reads the same database, which is never deleted. qFatal stops the whole run if the
        // import fails or reports any loss, since every row depends on it.
        static Database *db = [this] {
            auto *d = new Database;
            auto report = importInto("old_all.mdb", kPassword, dir.path(), *d);
            if (!report) qFatal("%s", qPrintable(report.status().toString()));
            if (!report->complete()) qFatal("%s", qPrintable(report->text()));
            return d;
        }();
        const QVariant got = cell(*db, table, row, field);
        // Nullness is compared first, so a null expectation passes on isNull alone. Money is
        // compared by ticks; anything else by QVariant equality.
        QCOMPARE(got.isNull(), expected.isNull());
        if (expected.metaType() == QMetaType::fromType<Money>())
            QCOMPARE(got.value<Money>().ticks(), expected.value<Money>().ticks());
        else if (!expected.isNull())
            QCOMPARE(got, expected);
    }

    void tablesFoundByTheirColumnsAndPicturesUnwrapped()
    {
        const QString out = dir.filePath(QStringLiteral("shapes.mdb"));
        // Imported into a file even on server runs, so the report text and file can be inspected
        // directly.
        auto report = importJet(fixture("old_all.mdb"), out, {kPassword, false, {}, {}});
        QVERIFY2(report.ok(), qPrintable(report.status().toString()));
        const QString text = report->text();
        // The report names the old table that each new table was taken from.
        QVERIFY2(text.contains(QStringLiteral("Таблица «Заказчики» взята из «Абоненты»")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Таблица «Аппараты» взята из «tblKKM»")));

        Database db;
        QVERIFY(db.open(out, {}, Database::Access::ReadOnly));
        const QByteArray logo = cell(db, QStringLiteral("Фирма"), 0, QStringLiteral("Логотип")).toByteArray();
        // "BM" opens a BMP image. QImage decodes it to 2 by 2 pixels, so the picture came out
        // whole, not still wrapped.
        QVERIFY(logo.startsWith("BM"));
        QCOMPARE(QImage::fromData(logo).size(), QSize(2, 2));
        // Plain passwords of the old file become records the login accepts.
        const QString record = cell(db, QStringLiteral("Пользователи"), 0, QStringLiteral("Пароль")).toString();
        QVERIFY(Passwords::isRecord(record));
        QVERIFY(Passwords::verify(QStringLiteral("тайна"), record).ok);
        // The second spelling differs by one look-alike letter, and verify must refuse it.
        QVERIFY(!Passwords::verify(QStringLiteral("тайнa"), record).ok);
        QVERIFY(Passwords::isRecord(cell(db, QStringLiteral("Пользователи"), 1, QStringLiteral("Пароль")).toString()));
        // The new database records the version of its schema.
        QSqlQuery *q = nullptr;
        // exec hands back the query through the pointer; finish() releases it once the value is
        // read.
        QVERIFY(db.exec(QStringLiteral("SELECT \"Версия\" FROM \"ВерсияБазы\""), {}, &q).ok() && q->next());
        QCOMPARE(q->value(0).toInt(), schemaVersion());
        q->finish();
    }

    void duplicatesAndBadValuesAreResolvedAndReported()
    {
        Database db;
        // The file has no password: any password opens it.
        auto report = importInto("old_dups.mdb", QStringLiteral("что угодно"), dir.path(), db);
        QVERIFY2(report.ok(), qPrintable(report.status().toString()));
        QVERIFY(!report->everyRowWritten());
        // Two values are lost in all; each is named below.
        QCOMPARE(report->valuesLost, 2);   // a mechanic "x" and a logo without a picture
        for (const auto &t : report->tables) {
            // merged counts the rows folded into others by a repeated key: 3 for Оплата, 1 for
            // Заказчики.
            if (t.table == QStringLiteral("Оплата")) QCOMPARE(t.merged, 3);
            if (t.table == QStringLiteral("Заказчики")) QCOMPARE(t.merged, 1);
        }
        const QString text = report->text();
        QVERIFY2(text.contains(QStringLiteral("Оплата, строка 2 (Код = 10, Месяц = Май-03): повтор ключа — оставлена прежняя строка с оплатой")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("поле «Механик»: значение «x»")));
        QVERIFY(text.contains(QStringLiteral("не найден рисунок")));

        // Paid beats unpaid whichever came first; between two paid rows the later stays.
        QCOMPARE(cell(db, QStringLiteral("Оплата"), 0, QStringLiteral("Оплата")).value<Money>().ticks(), 1505000);
        QCOMPARE(cell(db, QStringLiteral("Оплата"), 1, QStringLiteral("Оплата")).value<Money>().ticks(), 500000);
        QCOMPARE(cell(db, QStringLiteral("Оплата"), 2, QStringLiteral("Оплата")).value<Money>().ticks(), 200000);
        QCOMPARE(cell(db, QStringLiteral("Заказчики"), 0, QStringLiteral("Имя")).toString(), QStringLiteral("Второй с номером 1"));
        // The bad mechanic value arrives as null, and the row itself is kept.
        QVERIFY(cell(db, QStringLiteral("Аппараты"), 0, QStringLiteral("Механик")).isNull());
    }

    void refusedFilesWriteNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("says");
        QTest::newRow("wrong password") << QStringLiteral("old_all.mdb") << QStringLiteral("530741QMUR") << QStringLiteral("Неверный пароль");
        QTest::newRow("cut short") << QStringLiteral("cut.mdb") << kPassword << QStringLiteral("повреждён");
        QTest::newRow("pages missing") << QStringLiteral("pages.mdb") << kPassword << QStringLiteral("повреждён");
        QTest::newRow("access 97") << QStringLiteral("jet3.mdb") << kPassword << QStringLiteral("Jet 3 (Access 97)");
        QTest::newRow("accdb") << QStringLiteral("ace.accdb") << kPassword << QStringLiteral("ACCDB");
        QTest::newRow("not a database") << QStringLiteral("text.mdb") << kPassword << QStringLiteral("не база данных Jet 4");
    }
    void refusedFilesWriteNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(QString, says);
        QTemporaryDir work;
        QByteArray bytes;
        {
            QFile f(fixture("old_all.mdb"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        // Each case except the wrong password alters a copy of old_all.mdb in memory: cut short by
        // 1000 bytes, or by four whole 4096-byte pages.
        if (file == u"cut.mdb") bytes.chop(1000);
        if (file == u"pages.mdb") bytes.chop(4 * 4096);
        // One header byte is cleared, and the refusal must name Jet 3. The next line writes the
        // ACE text at offset 4 instead.
        if (file == u"jet3.mdb") bytes[0x14] = 0;
        if (file == u"ace.accdb") bytes.replace(4, 15, "Standard ACE DB");
        if (file == u"text.mdb") bytes = "Это просто текст, а не база данных.";
        // The wrong-password case uses the fixture unchanged; every other case writes its altered
        // copy into work.
        const QString old = file == u"old_all.mdb" ? fixture("old_all.mdb") : work.filePath(file);
        if (file != u"old_all.mdb") {
            QFile f(old);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const QString out = work.filePath(QStringLiteral("new.mdb"));
        auto report = importJet(old, out, {password, false, {}, {}});
        QVERIFY(!report.ok());
        QVERIFY2(report.status().message().contains(says), qPrintable(report.status().toString()));
        // Nothing whose name contains new.mdb may remain, hidden files included, e.g. a
        // ".new.mdb.import" leftover.
        QCOMPARE(QDir(work.path()).entryList(QStringList{QStringLiteral("*new.mdb*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void anExistingFileIsReplacedOnlyWithForce()
    {
        QTemporaryDir work;
        const QString out = work.filePath(QStringLiteral("new.mdb"));
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("мой файл");
        f.close();
        // Without force an existing file is refused and left byte for byte as it was, as the size
        // check shows.
        auto refused = importJet(fixture("old_dups.mdb"), out, {QString(), false, {}, {}});
        QVERIFY(!refused.ok());
        QVERIFY(refused.status().message().contains(QStringLiteral("уже существует")));
        QCOMPARE(QFileInfo(out).size(), qint64(QByteArray("мой файл").size()));
        // With force the same import replaces the file, and the result opens as a database.
        QVERIFY(importJet(fixture("old_dups.mdb"), out, {QString(), true, {}, {}}).ok());
        Database db;
        QVERIFY(db.open(out, {}, Database::Access::ReadOnly));
    }

    void toolExitCodes()
    {
        QTemporaryDir work;
        // Runs the built tool in work, waiting up to 120 s. Standard output and error are joined,
        // so a message is found whichever stream it went to.
        auto run = [&](const QStringList &args) {
            QProcess p;
            p.setWorkingDirectory(work.path());
            p.start(QStringLiteral(MIRAVDB_PATH), args);
            p.waitForFinished(120000);
            return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
        };
        auto ok = run({QStringLiteral("import"), fixture("old_all.mdb"), QStringLiteral("a.mdb"), QStringLiteral("--password"), kPassword});
        QVERIFY2(ok.first == 0, qPrintable(ok.second));
        QVERIFY(ok.second.contains(QStringLiteral("Перенесены все строки и все значения.")));
        // old_dups.mdb imports with losses, hence exit 3. No --password is given, and that file
        // needs none.
        auto losses = run({QStringLiteral("import"), fixture("old_dups.mdb"), QStringLiteral("b.mdb")});
        QCOMPARE(losses.first, 3);
        // A wrong password exits 1 and leaves no c.mdb behind.
        auto wrong = run({QStringLiteral("import"), fixture("old_all.mdb"), QStringLiteral("c.mdb"), QStringLiteral("--password"), QStringLiteral("x")});
        QCOMPARE(wrong.first, 1);
        QVERIFY(wrong.second.contains(QStringLiteral("Неверный пароль")));
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("c.mdb"))));
    }

    // A device numbered 0, an empty text, a fraction in an integer field and a table of the old
    // file that the new schema has no place for.
    void edgesAreCarriedAsTheyAre()
    {
        const QString out = dir.filePath(QStringLiteral("edges.mdb"));
        auto report = importJet(fixture("old_edges.mdb"), out, {QString(), false, {}, {}});
        QVERIFY2(report.ok(), qPrintable(report.status().toString()));
        const QString text = report->text();
        for (const auto &t : report->tables)
            if (t.table == QStringLiteral("Аппараты")) {
                // Both device rows are read and written, and none merged.
                QCOMPARE(t.read, 2);
                QCOMPARE(t.written, 2);
                QCOMPARE(t.merged, 0);
            }
        QCOMPARE(report->valuesLost, 1);
        QVERIFY2(text.contains(QStringLiteral("поле «Механик»: значение «2.5» не целое число")), qPrintable(text));
        // One old table has no place in the new schema. That alone makes complete() false, along
        // with the one lost value.
        QCOMPARE(report->oldTablesLeft, 1);
        QVERIFY(text.contains(QStringLiteral("Таблица «Заметки» старой базы (строк: 1) не перенесена")));
        QVERIFY(!report->complete());

        Database db;
        QVERIFY(db.open(out, {}, Database::Access::ReadOnly));
        const QString devices = QStringLiteral("Аппараты");
        // Device number 0 is kept as 0.
        QCOMPARE(cell(db, devices, 0, QStringLiteral("№")), QVariant(0));
        const QVariant empty = cell(db, devices, 0, QStringLiteral("Модель"));
        // An empty text arrives as an empty string, not as null.
        QVERIFY(!empty.isNull());
        QCOMPARE(empty.toString(), QString());
        QVERIFY(cell(db, devices, 1, QStringLiteral("Модель")).isNull());
        QVERIFY(cell(db, devices, 0, QStringLiteral("Механик")).isNull());
        QCOMPARE(cell(db, devices, 1, QStringLiteral("Механик")), QVariant(3));
        // 3423 characters, the length of the compressed memo expected in everyValueArrives: 23 for
        // its first line plus 200 repeats of a 17-character phrase.
        QCOMPARE(cell(db, QStringLiteral("Фирма"), 0, QStringLiteral("ДоговорККМ")).toString().size(), 3423);
    }

    // Damage found in old files: each must be refused as a whole, with nothing written.
    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        QTest::newRow("long value loops") << QStringLiteral("loop") << QStringLiteral("поле «ДоговорККМ»: цепочка значения зациклена");
        QTest::newRow("long value cut short") << QStringLiteral("cut")
                                              << QStringLiteral("поле «ДоговорККМ»: значение обрывается: прочитано 4076 байт из 6846");
        QTest::newRow("long value points to a missing row") << QStringLiteral("no row") << QStringLiteral("поле «ДоговорККМ»: значение ссылается на недоступную строку");
        QTest::newRow("usage map points to a missing row") << QStringLiteral("map") << QStringLiteral("таблицы «Аппараты»: карта страниц");
        QTest::newRow("definition runs past its pages") << QStringLiteral("definition") << QStringLiteral("таблицы «Аппараты»: описание обрывается");
    }
    void damagedFilesAreRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        JetImage jet{readAll(fixture("old_edges.mdb"))};
        const int head = jet.chainHead(), devices = jet.definitionWith(QStringLiteral("Механик"));
        QVERIFY(head > 0 && devices > 0);
        // The head link's pointer to the next link: tail is its page, and its low byte is the row.
        const quint32 next = jet.u32(head, jet.rowStart(head, 0));
        const int tail = int(next >> 8);
        // loop: the tail link is pointed back at the head (row 0), so the chain never ends.
        if (damage == u"loop") jet.put32(tail, jet.rowStart(tail, int(next & 0xff)), quint32(head) << 8);
        // cut: the head's pointer is zeroed, so the value ends after its first link.
        if (damage == u"cut") jet.put32(head, jet.rowStart(head, 0), 0);
        // no row: the pointer names row 200 on the tail page, a row that page does not have.
        if (damage == u"no row") jet.put32(head, jet.rowStart(head, 0), (quint32(tail) << 8) | 200);
        // map: the table's page map points at row 200 of page 1, a row that is not there.
        if (damage == u"map") jet.put32(devices, 55, (1u << 8) | 200);
        if (damage == u"definition") jet.put32(devices, 51, 0x7fffffff);   // real indexes before the columns

        QTemporaryDir work;
        const QString old = work.filePath(QStringLiteral("old.mdb"));
        QVERIFY(writeAll(old, jet.bytes));
        QProcess p;
        p.setWorkingDirectory(work.path());
        // A reader that follows a loop without a bound grows fast: it is stopped at 2 GB.
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer reserves terabytes of address space at start; it watches the size itself.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Appended with ':' to any ASAN_OPTIONS already set, so the limit is added rather than
        // replacing them.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":hard_rss_limit_mb=2048"));
        p.setProcessEnvironment(env);
#else
        // The modifier runs in the child before the tool starts. It caps address space at 2 << 30
        // bytes (2 GiB), soft and hard alike, so an unbounded reader fails instead of exhausting
        // the machine.
        p.setChildProcessModifier([] {
            const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
            setrlimit(RLIMIT_AS, &memory);
        });
#endif
        p.start(QStringLiteral(MIRAVDB_PATH), {QStringLiteral("import"), old, QStringLiteral("new.mdb")});
        // After 60 s the import is taken for stuck in a loop: killed, reaped, then failed.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("the import did not end");
        }
        const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // A crash or a kill by the memory limit would show as an abnormal exit here, before the
        // exit code is checked.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 1, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("повреждён")) && said.contains(says), qPrintable(said));
        // As in refusedFilesWriteNothing, no new.mdb or hidden leftover may remain.
        QCOMPARE(QDir(work.path()).entryList(QStringList{QStringLiteral("*new.mdb*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Rows deleted, or moved to another place when they grew, as Jet leaves them until the file
    // is compacted: a deleted row is not carried, a moved one is read where it now lies.
    void deletedAndMovedRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QVariantList>("numbers");
        QTest::newRow("deleted") << QStringLiteral("deleted") << QVariantList{0};
        QTest::newRow("moved") << QStringLiteral("moved") << QVariantList{0, 1};
    }
    void deletedAndMovedRows()
    {
        QFETCH(QString, change);
        QFETCH(QVariantList, numbers);
        JetImage jet{readAll(fixture("old_edges.mdb"))};
        const int devices = jet.definitionWith(QStringLiteral("Механик"));
        const int page = jet.dataPageOf(devices);
        QVERIFY(page > 0);
        // The fixture holds its two device rows on this one page.
        QCOMPARE(jet.rows(page), 2);
        // Rows are packed downward from the page end, so the second row starts below the first,
        // and first - second is its length.
        const int second = jet.rowStart(page, 1), first = jet.rowStart(page, 0);
        if (change == u"deleted") {
            // The deleted flag is set on the second slot; the data stays in place.
            jet.put16(page, 14 + 2, quint16(second | 0x8000));
            jet.put32(devices, 16, 1);   // the rows the definition counts
        } else {
            // The second row's data goes to a third row slot below it; its own slot keeps only a
            // pointer to there.
            const int size = first - second, moved = second - 40 - size;
            // With first = 4000 and second = 3900: size 100, moved = 3900 - 40 - 100 = 3760, and
            // the pointer is written at 3860.
            jet.bytes.replace(page * JetImage::kPage + moved, size, jet.bytes.mid(page * JetImage::kPage + second, size));
            // The pointer names this same page, slot 2.
            jet.put32(page, second - 40, (quint32(page) << 8) | 2);
            // Slot 1 now points at the pointer with flag 0x4000, slot 2 at the moved data, and the
            // page counts three slots.
            jet.put16(page, 14 + 2, quint16((second - 40) | 0x4000));
            jet.put16(page, 14 + 4, quint16(moved));
            jet.put16(page, 12, 3);
        }
        QTemporaryDir work;
        const QString old = work.filePath(QStringLiteral("old.mdb")), out = work.filePath(QStringLiteral("new.mdb"));
        QVERIFY(writeAll(old, jet.bytes));
        auto report = importJet(old, out, {QString(), false, {}, {}});
        QVERIFY2(report.ok(), qPrintable(report.status().toString()));
        Database db;
        QVERIFY(db.open(out, {}, Database::Access::ReadOnly));
        Dataset ds(db, QStringLiteral("probe"), QStringLiteral("Аппараты"), Dataset::Writes::Batch);
        QVERIFY(ds.open());
        QVariantList got;
        // Record numbers run from 1; the device numbers are collected in the order the dataset
        // returns them.
        for (int r = 1; r <= ds.recordCount(); ++r) {
            QVERIFY(ds.setRecNo(r));
            got << ds.value(QStringLiteral("№"));
        }
        // Deleted leaves only device 0. Moved keeps 0 and 1 in their order.
        QCOMPARE(got, numbers);
    }

    void leftoversOfAKilledImportAreRemoved()
    {
        QTemporaryDir work;
        const QString out = work.filePath(QStringLiteral("new.mdb"));
        // Hidden names beginning with '.', the leftovers of an interrupted import of new.mdb.
        for (const char *name : {".new.mdb.import", ".new.mdb.import-journal"}) QVERIFY(writeAll(work.filePath(QString::fromUtf8(name)), "часть данных"));
        // Removed at the start, whatever comes of the import itself.
        QVERIFY(!importJet(fixture("old_all.mdb"), out, {QStringLiteral("не тот"), false, {}, {}}).ok());
        // The folder must end empty: both leftovers are gone and nothing new was written.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void oleDatesAndCompressedText_data()
    {
        // A day count on the OLE scale, with day 0 at 1899-12-30 00:00 UTC, as the first row
        // shows.
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        QTest::newRow("noon") << 1.5 << QDateTime(QDate(1899, 12, 31), QTime(12, 0), Qt::UTC);
        // Before the epoch the whole part counts back and the fraction still runs forward.
        QTest::newRow("before, six o'clock") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
        // Just short of three days comes out as 1900-01-02 00:00, not a moment before midnight.
        QTest::newRow("rounds up to the next day") << 2.9999999999 << QDateTime(QDate(1900, 1, 2), QTime(0, 0), Qt::UTC);
    }
    void oleDatesAndCompressedText()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, expected);
        QCOMPARE(jet::dateTimeFromOle(days), expected);
        // Compressed text: one-byte run, a zero switches to two-byte characters and back.
        const QByteArray compressed("\xFF\xFE" "ab\x00\x16\x04\x00" "c", 9);
        QCOMPARE(jet::decodeText(compressed), QStringLiteral("abЖc"));
    }
};

MIRAV_TEST_MAIN(TstImport)
#include "tst_import.moc"
