#pragma once
// "--server": the benchmark's demo databases live on the PostgreSQL server that mirav.ini and
// libpq name (PGHOST, PGPORT, PGUSER, ...), each in a database of its own made for the run and
// dropped after it, so a centre's own database is never touched.

#include "database.h"
#include "schema.h"
#include "server.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <unistd.h>

namespace bench {

class ServerDatabases {
public:
    ServerDatabases()
        : m_base(mirav::ConnectionSettings::server(mirav::ConnectionSettings::defaultIniPath())),
          m_admin(QStringLiteral("bench-admin"))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_admin);
        mirav::server::configure(db, m_base);
        if (!db.open()) m_error = mirav::server::explainFailure(m_base, db.lastError().text()).toString();
    }
    ~ServerDatabases()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_admin, false);
            for (const QString &name : m_made)
                QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(mirav::quoteIdentifier(name)));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_admin);
    }
    ServerDatabases(const ServerDatabases &) = delete;
    ServerDatabases &operator=(const ServerDatabases &) = delete;

    // Empty when the server answered.
    const QString &error() const { return m_error; }

    // Settings of a new, empty database on the server; on failure `error()` says why.
    mirav::ConnectionSettings make(const QString &label)
    {
        mirav::ConnectionSettings s = m_base;
        s.databaseName = QStringLiteral("mirav_bench_%1_%2").arg(getpid()).arg(label);
        QSqlQuery q(QSqlDatabase::database(m_admin, false));
        const QString quoted = mirav::quoteIdentifier(s.databaseName);
        if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoted)))
            m_error = q.lastError().text();
        else
            m_made << s.databaseName;
        return s;
    }

private:
    mirav::ConnectionSettings m_base;
    QString m_admin;
    QString m_error;
    QStringList m_made;
};

} // namespace bench
