#pragma once
// A temporary database made by the same code as `miravdb create`.

#include "database.h"

#include <QTemporaryDir>
#include <memory>

namespace mirav::test {

class TestDb {
public:
    // withDelivered: the firm row and the price list, as a fresh installation has them.
    explicit TestDb(bool withDelivered = true);
    Database &db() { return m_db; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    // Runs SQL and fails the test on error.
    void exec(const QString &sql, const QVariantList &binds = {});
    QVariant scalar(const QString &sql, const QVariantList &binds = {});

private:
    QTemporaryDir m_dir;
    QString m_path;
    Database m_db;
};

// Somebody else's SQLite file (one table "t", readable by all): the program must not change it.
void makeForeignDatabase(const QString &path);

// Writes garbage over one page of `table` in the closed database file: the middle one of its
// leaf pages (the rows around it still read), or its root page.
void damagePage(const QString &path, const QString &table, bool rootPage = false);

} // namespace mirav::test
