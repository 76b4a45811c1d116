#pragma once
// A PostgreSQL server as the database: how the connection is made, what a failed connection
// means for the user, and the dated copy made by pg_dump. The password never leaves libpq and
// pg_dump: no message, journal line or log names it.

#include "status.h"

#include <QString>

class QSqlDatabase;

namespace mirav {

struct ConnectionSettings;

namespace server {

// Puts the settings into a QPSQL connection; whatever they leave empty follows libpq.
void configure(QSqlDatabase &db, const ConnectionSettings &settings);

// Whether the connection has gone: the server ended the session (a restart, an administrator)
// or the network dropped it. Reads what the server sent meanwhile without waiting for more.
bool connectionLost(const QSqlDatabase &db);

// "«mirav» на сервере localhost:5432", as messages name an open connection.
QString describe(const QSqlDatabase &db);

// Why the connection failed, told as what the user can mend: a server that does not answer, a
// password missing or refused, a database that is not there. `detail` is the driver's text.
Status explainFailure(const ConnectionSettings &settings, const QString &detail);

// Rows in COPY's text form sent to `statement` (a COPY … FROM STDIN) on the open connection,
// inside whatever transaction it is in.
Status copyIn(const QSqlDatabase &db, const QString &statement, const QByteArray &rows);

// Whether pg_dump can be run here.
bool canDump();
// The whole database in pg_dump's custom format into `target` (replaced only when the copy is
// whole).
Status dump(const ConnectionSettings &settings, const QString &target);

} // namespace server
} // namespace mirav
