/*
 * Connects the program to a PostgreSQL server, partly through Qt's QPSQL driver and partly through
 * libpq directly. configure fills a QSqlDatabase from the settings. Once that connection is open,
 * handleOf recovers the driver's PGconn, so describe, connectionLost and copyIn can call libpq on
 * the same session. When opening fails, explainFailure opens its own short-lived libpq connections
 * to find the cause step by step. dump runs pg_dump with a connection string from conninfo and,
 * when a password is set, a temporary password file; it writes to a side file that takes the
 * target's place only after pg_dump succeeds.
 */
#include "server.h"

#include "backup.h"
#include "database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

#include <libpq-fe.h>

#ifndef Q_OS_WIN
#include <poll.h>
#endif

namespace mirav::server {

namespace {

// Quotes a value for a libpq connection string. Backslashes are doubled before quotes are escaped,
// so the backslashes added for quotes are not doubled again; a'b becomes 'a\'b'.
QString quotedValue(const QString &v)
{
    QString s = v;
    s.replace(u'\\', QStringLiteral("\\\\"));
    s.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + s + u'\'';
}

// The connection string libpq gets from the settings; `database` replaces the database's name.
QByteArray conninfo(const ConnectionSettings &s, bool withPassword, const QString &database = {})
{
    // Only settings that are set become keywords, so libpq's own defaults and environment supply
    // the rest. With host db1, port 5432 and name mirav, the result is host='db1' port=5432
    // dbname='mirav' connect_timeout=10. The password is left out when withPassword is false, as
    // for pg_dump's command line.
    QStringList parts;
    if (!s.service.isEmpty()) parts << QStringLiteral("service=") + quotedValue(s.service);
    if (!s.host.isEmpty()) parts << QStringLiteral("host=") + quotedValue(s.host);
    if (s.port > 0) parts << QStringLiteral("port=%1").arg(s.port);
    const QString name = database.isEmpty() ? s.databaseName : database;
    if (!name.isEmpty()) parts << QStringLiteral("dbname=") + quotedValue(name);
    if (!s.userName.isEmpty()) parts << QStringLiteral("user=") + quotedValue(s.userName);
    if (withPassword && !s.serverPassword.isEmpty()) parts << QStringLiteral("password=") + quotedValue(s.serverPassword);
    parts << QStringLiteral("connect_timeout=10");
    return parts.join(u' ').toUtf8();
}

QString where(PGconn *c)
{
    const QString host = QString::fromUtf8(PQhost(c));
    const QString port = QString::fromUtf8(PQport(c));
    // An empty host, or one starting with '/', means libpq went through a local socket, so the
    // message names this computer and only the port.
    if (host.isEmpty() || host.startsWith(u'/')) return QStringLiteral("этого компьютера (порт %1)").arg(port);
    return QStringLiteral("%1:%2").arg(host, port);
}

QString described(PGconn *c)
{
    return QStringLiteral("%1 на сервере %2").arg(QString::fromUtf8(PQdb(c)), where(c));
}

// Owns one libpq connection for a scope. PQconnectdb blocks until the attempt ends, and PQfinish
// frees the connection on every path out, even after a failed attempt. Copying is deleted so the
// handle is finished only once.
struct Conn {
    PGconn *c;
    explicit Conn(const QByteArray &info) : c(PQconnectdb(info.constData())) {}
    ~Conn() { PQfinish(c); }
    Conn(const Conn &) = delete;
    Conn &operator=(const Conn &) = delete;
    // PQconnectdb returns null only when memory runs out, so the pointer is tested before the
    // status is asked.
    bool ok() const { return c && PQstatus(c) == CONNECTION_OK; }
};

// Empty unless the settings skipped a password file. The returned text starts with a space and is
// appended to the password-missing message.
QString ignoredPasswordNote(const ConnectionSettings &s)
{
    if (s.ignoredPasswordFile.isEmpty()) return {};
    return QStringLiteral(" Пароль сервера из файла «%1» не использован: этот файл могут читать другие пользователи. "
                          "Оставьте право чтения только его владельцу (chmod 600) или перенесите пароль в ~/.pgpass.")
        .arg(QDir::toNativeSeparators(s.ignoredPasswordFile));
}

// A line of a password file matching any server: its colons and backslashes escaped.
QByteArray passfileLine(const QString &password)
{
    // Backslashes are escaped before colons, so the backslashes added for colons stay single. The
    // four asterisks match any host, port, database and user.
    QString p = password;
    p.replace(u'\\', QStringLiteral("\\\\"));
    p.replace(u':', QStringLiteral("\\:"));
    return "*:*:*:*:" + p.toUtf8() + '\n';
}

} // namespace

// The extra libpq keywords travel as connect options joined with ';', which is why explainFailure
// refuses a service name containing ';'. A port of zero or less becomes -1, which leaves the port
// to the driver.
void configure(QSqlDatabase &db, const ConnectionSettings &s)
{
    db.setHostName(s.host);
    db.setPort(s.port > 0 ? s.port : -1);
    db.setDatabaseName(s.databaseName);
    db.setUserName(s.userName);
    db.setPassword(s.serverPassword);
    QStringList options{QStringLiteral("connect_timeout=10"), QStringLiteral("application_name=mirav")};
    if (!s.service.isEmpty()) options << QStringLiteral("service=") + quotedValue(s.service);
    db.setConnectOptions(options.join(u';'));
}

namespace {
// Whether something waits to be read on the socket, without waiting for it.
bool readable(int socket)
{
#ifdef Q_OS_WIN
    // With no poll here, data is always taken to be waiting, so connectionLost always attempts its
    // reads.
    Q_UNUSED(socket);
    return true;
#else
    if (socket < 0) return false;
    // The zero timeout makes poll return at once. A socket the server has closed also counts as
    // readable, so the next read sees the session's end.
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
#endif
}

PGconn *handleOf(const QSqlDatabase &db)
{
    // Another driver's handle, or no driver, gives null; describe, connectionLost and copyIn each
    // treat that as having no server connection.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is the PGconn, named by the struct behind the typedef.
    const char *type = handle.isValid() ? handle.typeName() : nullptr;
    if (type && (qstrcmp(type, "PGconn*") == 0 || qstrcmp(type, "pg_conn*") == 0))
        return *static_cast<PGconn *const *>(handle.data());
    return nullptr;
}
} // namespace

QString describe(const QSqlDatabase &db)
{
    // Without a PGconn, as with SQLite, the database name alone describes the connection.
    if (PGconn *c = handleOf(db)) return described(c);
    return db.databaseName();
}

bool connectionLost(const QSqlDatabase &db)
{
    // A closed connection, or one to another engine, is never reported lost.
    if (!db.isOpen()) return false;
    PGconn *c = handleOf(db);
    if (!c) return false;
    // A session ended by the server leaves its last words and then the closed socket to be
    // read, one read each; a live one has nothing waiting, mostly, and is not read at all.
    for (int i = 0; i < 3 && PQstatus(c) == CONNECTION_OK && readable(PQsocket(c)); ++i)
        if (!PQconsumeInput(c)) break;
    // At most three reads are made, and a failed read stops them early; the status libpq holds
    // afterwards gives the answer.
    return PQstatus(c) != CONNECTION_OK;
}

Status copyIn(const QSqlDatabase &db, const QString &statement, const QByteArray &rows)
{
    PGconn *c = handleOf(db);
    const QString failed = QStringLiteral("Не удалось записать строки в базу данных на сервере.");
    if (!c) return Status::failure(failed, QStringLiteral("no server connection for ") + statement);
    // Frees the result and makes a failure from its error text followed by the statement. Used for
    // the opening result and for the results at the end.
    auto resultError = [&](PGresult *r) {
        const QString detail = QString::fromUtf8(PQresultErrorMessage(r)).trimmed() + QStringLiteral(" — ") + statement;
        PQclear(r);
        return Status::failure(failed, detail);
    };
    PGresult *r = PQexec(c, statement.toUtf8().constData());
    // Any state other than copy-in means the server refused the statement, for example a wrong
    // table name, and no rows are sent.
    if (PQresultStatus(r) != PGRES_COPY_IN) return resultError(r);
    PQclear(r);
    // Sent in pieces: one call per megabyte keeps libpq's own buffer small.
    constexpr qsizetype kPiece = 1 << 20;
    bool sent = true;
    // With 2.5 MB of rows, the pieces are 1 MB, 1 MB and 0.5 MB. The first piece that is not
    // accepted stops the loop. The cast to int stays in range because a piece is at most 1 MB.
    for (qsizetype at = 0; at < rows.size() && sent; at += kPiece)
        sent = PQputCopyData(c, rows.constData() + at, int(std::min(kPiece, rows.size() - at))) == 1;
    // Ending with an error text makes the server abort the copy rather than keep only the rows it
    // received.
    const bool ended = PQputCopyEnd(c, sent ? nullptr : "not sent") == 1;
    Status st;
    // Every pending result is read until libpq returns null, which leaves the connection ready for
    // the next statement. Only the first error is kept.
    while ((r = PQgetResult(c))) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            const Status err = resultError(r);
            if (st) st = err;
        } else {
            PQclear(r);
        }
    }
    // When the server reported no error but sending or ending failed, the connection's own error
    // message explains why.
    if (st && (!sent || !ended)) st = Status::failure(failed, QString::fromUtf8(PQerrorMessage(c)).trimmed() + QStringLiteral(" — ") + statement);
    return st;
}

Status explainFailure(const ConnectionSettings &s, const QString &detail)
{
    // A ';' would split the service into two driver options, so this is reported before any
    // connection is tried.
    if (s.service.contains(u';'))
        return Status::failure(QStringLiteral("Имя службы сервера «%1» в настройках содержит «;». Исправьте параметр service в mirav.ini.")
                                   .arg(s.service));
    const QByteArray info = conninfo(s, true);
    Conn conn(info);
    if (!conn.c) return Status::failure(QStringLiteral("Не хватает памяти для соединения с сервером базы данных."), detail);
    if (conn.ok())   // the server has come up since
        return Status::failure(QStringLiteral("Не удалось соединиться с базой данных «%1». Повторите запуск.").arg(described(conn.c)), detail);
    const QString server = where(conn.c);
    const QString user = QString::fromUtf8(PQuser(conn.c));
    const QString name = QString::fromUtf8(PQdb(conn.c));
    // The ping is a fresh attempt with the same parameters. No response means the server could not
    // be reached; no attempt means the parameters were unusable. Any other answer goes on to the
    // checks below.
    switch (PQping(info.constData())) {
    case PQPING_NO_RESPONSE:
        return Status::failure(QStringLiteral("Сервер базы данных %1 не отвечает. Проверьте, что сервер PostgreSQL запущен и "
                                              "доступен с этого компьютера и что в mirav.ini (host, port) указан его адрес.")
                                   .arg(server),
                               detail);
    case PQPING_NO_ATTEMPT:
        return Status::failure(QStringLiteral("Параметры соединения с сервером базы данных в mirav.ini неверны. Исправьте их."),
                               detail);
    default: break;
    }
    // The server answered, so the first cause checked is a password it asked for that was never
    // given.
    if (PQconnectionNeedsPassword(conn.c))
        return Status::failure(QStringLiteral("Сервер базы данных %1 требует пароль пользователя «%2», а пароль не задан. "
                                              "Запишите его в файл ~/.pgpass (строкой сервер:порт:база:пользователь:пароль, "
                                              "права 600).%3")
                                   .arg(server, user, ignoredPasswordNote(s)),
                               detail);
    // Whether the database exists is asked of the server's own maintenance database; letting
    // us in there also shows the password right.
    Conn maintenance(conninfo(s, true, QStringLiteral("postgres")));
    // When the maintenance database cannot be opened, or its query fails, the existence check is
    // skipped and control falls through.
    if (maintenance.ok()) {
        const QByteArray n = name.toUtf8();
        const char *values[] = {n.constData()};
        PGresult *r = PQexecParams(maintenance.c, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, values,
                                   nullptr, nullptr, 0);
        const bool answered = PQresultStatus(r) == PGRES_TUPLES_OK;
        const bool exists = answered && PQntuples(r) > 0;
        PQclear(r);
        if (answered && !exists)
            return Status::failure(QStringLiteral("На сервере %1 нет базы данных «%2». Создайте её (createdb %2) и таблицы в "
                                                  "ней командой «miravdb create --server» или укажите в mirav.ini (name) "
                                                  "имя существующей базы.")
                                       .arg(server, name),
                                   detail);
    }
    // If a password was sent and neither this database nor the maintenance one accepted it, the
    // password or user is taken as wrong. If the database exists, or its presence is unknown, the
    // only cause left to offer is the user's rights.
    if (!maintenance.ok() && PQconnectionUsedPassword(conn.c))
        return Status::failure(QStringLiteral("Сервер базы данных %1 не принял пароль пользователя «%2»: пароль неверен или "
                                              "такого пользователя нет. Исправьте пароль в ~/.pgpass или в mirav.ini.")
                                   .arg(server, user),
                               detail);
    return Status::failure(QStringLiteral("Сервер базы данных %1 не открыл базу данных «%2» пользователю «%3». Проверьте "
                                          "права этого пользователя на сервере.")
                               .arg(server, name, user),
                           detail);
}

// Searches the PATH the same way dump does.
bool canDump() { return !QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty(); }

Status dump(const ConnectionSettings &s, const QString &target)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (exe.isEmpty()) return Status::failure(QStringLiteral("Не установлена программа pg_dump."));
    // The child gets this process's environment, so PG variables set for the program also reach
    // pg_dump.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A password from the settings reaches pg_dump through a file only we can read, never its
    // command line.
    QTemporaryDir scratch;
    // The temporary folder and the file in it are removed when scratch leaves scope, which happens
    // after pg_dump has finished.
    if (!s.serverPassword.isEmpty()) {
        const QString passfile = scratch.filePath(QStringLiteral("pgpass"));
        QFile f(passfile);
        if (!scratch.isValid() || !f.open(QIODevice::WriteOnly))
            return Status::failure(QStringLiteral("Не удалось подготовить резервную копию."), f.errorString());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(passfileLine(s.serverPassword));
        f.close();
        env.insert(QStringLiteral("PGPASSFILE"), passfile);
    }
    // pg_dump writes only to target.part, and replaceFile is called only after a successful run,
    // so a failed run leaves any earlier copy at the target.
    const QString part = target + QStringLiteral(".part");
    // A side file left by an earlier run is removed so that the NewOnly open below can succeed.
    QFile::remove(part);
    // Owner-only from the first byte: pg_dump writes into the file made here.
    {
        QFile empty(part);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return Status::failure(QStringLiteral("Не удалось записать резервную копию «%1».").arg(target), empty.errorString());
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // -Fc asks for the custom format. The lock wait is in milliseconds, so ten seconds. -d gets
    // the connection string without the password.
    p.start(exe, {QStringLiteral("-Fc"), QStringLiteral("--lock-wait-timeout=10000"), QStringLiteral("-f"), part,
                  QStringLiteral("-d"), QString::fromUtf8(conninfo(s, false))});
    // The wait lasts ten minutes; a run still going after that is killed and counted as failed.
    const bool finished = p.waitForFinished(10 * 60 * 1000);
    if (!finished) p.kill();
    // With the channels merged, the output holds both normal output and error text and becomes the
    // failure's detail.
    const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QFile::remove(part);
        return Status::failure(QStringLiteral("pg_dump не сделал копию базы данных."), output);
    }
    // Permissions are narrowed again after pg_dump, in case writing the file changed them.
    Database::restrictToOwner(part);
    if (!replaceFile(part, target)) {
        QFile::remove(part);
        return Status::failure(QStringLiteral("Не удалось записать резервную копию «%1».").arg(target));
    }
    return {};
}

} // namespace mirav::server
