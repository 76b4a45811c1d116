#include "testdb.h"

#include "delivered.h"
#include "server.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace mirav::test {

namespace {

const QString kAdmin = QStringLiteral("mirav-test-admin");

// The server useServer() named.
std::optional<ConnectionSettings> &namedServer()
{
    static std::optional<ConnectionSettings> s;
    return s;
}

ConnectionSettings serverSettings()
{
    if (namedServer()) return *namedServer();
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    return s;
}

// The server's own maintenance database, where test databases are made and dropped.
QSqlDatabase admin(QString *why = nullptr)
{
    if (!QSqlDatabase::contains(kAdmin)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kAdmin);
        server::configure(db, serverSettings());
    }
    QSqlDatabase db = QSqlDatabase::database(kAdmin, false);
    if (!db.isOpen() && !db.open() && why) *why = db.lastError().text();
    return db;
}

} // namespace

Engine engine()
{
    if (namedServer()) return Engine::PostgreSQL;
    return qgetenv("MIRAV_TEST_ENGINE").toLower() == "postgresql" ? Engine::PostgreSQL : Engine::SQLite;
}

QString useServer(const ConnectionSettings &base)
{
    namedServer() = base;
    namedServer()->engine = Engine::PostgreSQL;
    QString why;
    if (admin(&why).isOpen()) return {};
    return server::explainFailure(*namedServer(), why).toString();
}

int skipWithoutServer()
{
    if (!onServer()) return 0;
    QString why;
    if (admin(&why).isOpen()) return 0;
    std::printf("SKIP: тесты на сервере PostgreSQL пропущены: сервер недоступен (%s). ./test.sh запускает их во "
                "временном кластере pg_virtualenv (пакет postgresql).\n",
                why.simplified().toUtf8().constData());
    std::fflush(stdout);
    return 77;
}

QString createServerDatabase()
{
    static QAtomicInt serial;
    const QString name = QStringLiteral("mirav_test_%1_%2").arg(getpid()).arg(serial.fetchAndAddRelaxed(1));
    QSqlQuery q(admin());
    // A Russian collation by default, as a centre's server would have: texts must still
    // compare as the program compares them.
    const QString create = QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoteIdentifier(name));
    if (!q.exec(create + QStringLiteral(" LOCALE_PROVIDER icu ICU_LOCALE 'ru-RU' LOCALE 'C.UTF-8'")) && !q.exec(create))
        qFatal("test database: %s", qPrintable(q.lastError().text()));
    return name;
}

void dropServerDatabase(const QString &name)
{
    QSqlQuery(admin()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(name)));
}

TestDb::TestDb(bool withDelivered)
{
    if (onServer()) {
        m_settings = serverSettings();
        m_settings.databaseName = createServerDatabase();
        if (!namedServer()) m_settings.waitSeconds = 2;
    } else {
        m_path = m_dir.filePath(QStringLiteral("miravs.mdb"));
    }
    const Status st = withDelivered ? createDatabase(m_db, m_path, false, m_settings) : m_db.create(m_path, false, m_settings);
    if (!st) qFatal("test database: %s", qPrintable(st.toString()));
}

TestDb::~TestDb()
{
    m_db.close();
    if (onServer()) dropServerDatabase(m_settings.databaseName);
}

void TestDb::reopen()
{
    m_db.close();
    if (const Status st = m_db.open(m_path, m_settings); !st) qFatal("test database: %s", qPrintable(st.toString()));
}

void TestDb::exec(const QString &sql, const QVariantList &binds)
{
    const Status st = m_db.exec(sql, binds);
    if (!st) qFatal("%s", qPrintable(st.toString()));
}

QVariant TestDb::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery *q = nullptr;
    const Status st = m_db.exec(sql, binds, &q);
    if (!st) qFatal("%s", qPrintable(st.toString()));
    QVariant v = q->next() ? q->value(0) : QVariant();
    q->finish();
    return v;
}

QStringList TestDb::column(const QString &sql, const QVariantList &binds)
{
    QSqlQuery *q = nullptr;
    const Status st = m_db.exec(sql, binds, &q);
    if (!st) qFatal("%s", qPrintable(st.toString()));
    QStringList out;
    while (q->next()) out << q->value(0).toString();
    q->finish();
    return out;
}

QString TestDb::joined(const QString &sql, const QVariantList &binds) { return column(sql, binds).join(u','); }

void TestDb::insert(const QString &table, const QVariantMap &fields)
{
    QStringList names, marks;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        names << quoteIdentifier(it.key());
        marks << QStringLiteral("?");
    }
    exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoteIdentifier(table), names.join(u','), marks.join(u',')),
         fields.values());
}

void TestDb::update(const QString &table, const QVariantMap &fields)
{
    QStringList sets;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) sets << quoteIdentifier(it.key()) + QStringLiteral(" = ?");
    exec(QStringLiteral("UPDATE %1 SET %2").arg(quoteIdentifier(table), sets.join(u',')), fields.values());
}

int TestDb::count(const QString &table, const QString &where, const QVariantList &binds)
{
    const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table));
    return scalar(where.isEmpty() ? sql : sql + QStringLiteral(" WHERE ") + where, binds).toInt();
}

QStringList TestDb::journal() { return column(QStringLiteral("SELECT \"Действие\" FROM \"Журнал\" ORDER BY \"_rid\"")); }

void makeForeignDatabase(const QString &path)
{
    {
        QSqlDatabase s = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        s.setDatabaseName(path);
        if (!s.open()) qFatal("cannot make %s", qPrintable(path));
        QSqlQuery(s).exec(QStringLiteral("CREATE TABLE t (a)"));
        s.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
}


void damagePage(const QString &path, const QString &table, bool rootPage)
{
    int pageSize = 0;
    qint64 page = 0;
    {
        QSqlDatabase s = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        s.setDatabaseName(path);
        if (!s.open()) qFatal("cannot open %s", qPrintable(path));
        QSqlQuery q(s);
        // Every page in the file itself, none waiting in the journal.
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.exec(QStringLiteral("PRAGMA page_size"));
        q.next();
        pageSize = q.value(0).toInt();
        if (rootPage) {
            q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
            q.addBindValue(table);
            q.exec();
            if (q.next()) page = q.value(0).toLongLong();
        } else {
            q.prepare(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno"));
            q.addBindValue(table);
            q.exec();
            QList<qint64> leaves;
            while (q.next()) leaves << q.value(0).toLongLong();
            if (leaves.size() >= 3) page = leaves[leaves.size() / 2];
        }
        q = QSqlQuery();
        s.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    if (page <= 0 || pageSize <= 0) qFatal("no page of %s to damage", qPrintable(table));
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * pageSize) || f.write(QByteArray(pageSize, '\xEE')) != pageSize)
        qFatal("cannot damage %s", qPrintable(path));
}

} // namespace mirav::test
