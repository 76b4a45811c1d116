#pragma once
// A temporary database made by the same code as `miravdb create`: a SQLite file, or a database
// of its own on the PostgreSQL server when the tests run there.

#include "database.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace mirav::test {

// The engine of this run: the server when MIRAV_TEST_ENGINE=postgresql, reached by libpq's own
// variables (PGHOST, PGPORT, PGUSER, PGPASSWORD, …), or the one useServer() names.
Engine engine();
inline bool onServer() { return engine() == Engine::PostgreSQL; }

// Test databases from now on on the server `base` names (a benchmark's --server: mirav.ini and
// libpq); empty when the server answers, else why it does not.
QString useServer(const ConnectionSettings &base);

// 0 when the tests can run; otherwise says why they cannot and gives the code CTest counts as
// skipped.
int skipWithoutServer();

// An empty database of its own on the server, and dropping it again.
QString createServerDatabase();
void dropServerDatabase(const QString &name);

class TestDb {
public:
    // withDelivered: the firm row and the price list, as a fresh installation has them.
    explicit TestDb(bool withDelivered = true);
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    Database &db() { return m_db; }
    // Another connection to the same database: db.open(path(), settings()).
    QString path() const { return m_path; }   // the SQLite file; empty on the server
    const ConnectionSettings &settings() const { return m_settings; }
    QString folder() const { return m_dir.path(); }
    // A new connection in place of the one that made the database, as the program would open it.
    void reopen();
    // Runs SQL and fails the test on error.
    void exec(const QString &sql, const QVariantList &binds = {});
    QVariant scalar(const QString &sql, const QVariantList &binds = {});
    // The first column of every row.
    QStringList column(const QString &sql, const QVariantList &binds = {});
    // The same joined with commas.
    QString joined(const QString &sql, const QVariantList &binds = {});
    // A row of `fields` (names as the catalogue spells them).
    void insert(const QString &table, const QVariantMap &fields);
    // `fields` set in every row of `table`.
    void update(const QString &table, const QVariantMap &fields);
    // Rows of `table`, of those meeting `where` when it is given.
    int count(const QString &table, const QString &where = {}, const QVariantList &binds = {});
    // The actions of the journal, oldest first.
    QStringList journal();

private:
    QTemporaryDir m_dir;
    QString m_path;
    ConnectionSettings m_settings;
    Database m_db;
};

// Somebody else's SQLite file (one table "t", readable by all): the program must not change it.
void makeForeignDatabase(const QString &path);

// Writes garbage over one page of `table` in the closed database file: the middle one of its
// leaf pages (the rows around it still read), or its root page.
void damagePage(const QString &path, const QString &table, bool rootPage = false);

} // namespace mirav::test

// Test mains that skip, with the reason, a server run that has no server.
#define MIRAV_SKIP_WITHOUT_SERVER                                                                                     \
    if (const int skip = mirav::test::skipWithoutServer()) return skip;
#define MIRAV_TEST_GUILESS_MAIN(TestObject)                                                                            \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication) MIRAV_SKIP_WITHOUT_SERVER)
#define MIRAV_TEST_MAIN(TestObject) QTEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP() MIRAV_SKIP_WITHOUT_SERVER)
