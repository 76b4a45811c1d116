#include "testdb.h"

#include "delivered.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace mirav::test {

TestDb::TestDb(bool withDelivered)
{
    m_path = m_dir.filePath(QStringLiteral("miravs.mdb"));
    const Status st = withDelivered ? createDatabase(m_db, m_path, false) : m_db.create(m_path, false);
    if (!st) qFatal("test database: %s", qPrintable(st.toString()));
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
