#pragma once
// The one connection of the program, opened once; every dataset works through it.

#include "dialect.h"
#include "schema.h"
#include "status.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <vector>

namespace mirav {

// Installation settings, from "mirav.ini" (startlocation.h says which one).
struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString password;   // the installation's database password: that of the old database files
    // PostgreSQL. Whatever is left empty follows libpq's own conventions: PGHOST, PGPORT,
    // PGDATABASE, PGUSER, a service of pg_service.conf, the password from ~/.pgpass.
    QString service;
    QString host;
    int port = 0;              // 0: libpq's default
    QString databaseName;
    QString userName;
    QString serverPassword;    // taken only from a settings file its owner alone can read
    QString ignoredPasswordFile;   // a settings file whose server password was left unused
    // How long a write waits for another desk to finish before the database is called busy.
    int waitSeconds = 10;

    static ConnectionSettings load(const QString &iniPath);
    // The settings file in force: the working folder's, else the one beside the program, else
    // the user's own; empty when there is none.
    static QString defaultIniPath();
    // The server named by libpq's conventions alone, with the installation's settings file
    // filling in what it names.
    static ConnectionSettings server(const QString &iniPath);
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    enum class Access { ReadWrite, ReadOnly, Upgrade };
    // Opens an existing database. For SQLite, `path` is the file; a missing, damaged or
    // foreign file is refused with a message that names it and says what to do, and so is a
    // file that cannot be written. ReadOnly looks at a file without changing anything in it.
    // Upgrade opens for writing a database of any schema version, unchecked against the
    // catalogue, and changes nothing in it before its first commit.
    Status open(const QString &path, const ConnectionSettings &settings = {}, Access access = Access::ReadWrite);
    // Creates the whole schema (the program itself never does this): a new SQLite file at
    // `path`, or on a server, in its database, which must hold no tables unless `overwrite`
    // (then the tables and views of ours are dropped first).
    Status create(const QString &path, bool overwrite, const ConnectionSettings &settings = {});
    // The same, leaving its transaction open: the caller fills the tables and commits, or rolls
    // back and the database is as it was (on a server, where the schema is transactional).
    Status createInTransaction(const QString &path, bool overwrite, const ConnectionSettings &settings = {});
    void close();
    bool isOpen() const;

    Engine engine() const { return m_settings.engine; }
    const Dialect &dialect() const { return Dialect::of(m_settings.engine); }
    const QString &path() const { return m_path; }
    const ConnectionSettings &settings() const { return m_settings; }
    // The file, or the server's database, as messages name it.
    const QString &shownName() const { return m_shownName; }
    QSqlDatabase sql() const;

    // A prepared statement kept for reuse; its text names the cache slot.
    Result<QSqlQuery *> prepared(const QString &sqlText);
    // Runs a statement with bound values.
    Status exec(const QString &sqlText, const QVariantList &binds = {}, QSqlQuery **out = nullptr);

    // A file being filled from nothing (an import) skips the journal and the flushes while it is
    // written; false puts both back and makes sure everything is on disk. Whoever uses it
    // throws the file away when the fill fails.
    Status setBulkLoad(bool on);

    // Transactions nest: an inner begin and commit only count, and the outermost commit writes
    // everything. An inner rollback dooms the whole transaction.
    Status begin(TxMode mode = TxMode::Deferred);
    Status commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // Runs when the outermost transaction is rolled back: whoever wrote inside it and already took
    // its work for done (a dataset's batch) gets it back.
    void onRollback(std::function<void()> undo);

    // A failed statement, told as what it is: a damaged file, a database busy in another
    // program, a statement the engine refuses, or a plain write or read error.
    Status failure(const QSqlError &error, const QString &sqlText, bool preparing = false) const;
    // What a read loop met, checked after it: a loop that stops early is no end of the rows.
    Status readError(const QSqlQuery &q, const QString &sqlText) const;
    // The first failure that showed the file damaged, kept until the connection closes; a
    // damaged file found at start-up ends the program.
    const Status &damage() const { return m_damage; }
    // The engine's own check of the whole file; a failure lists what it found.
    Status integrityCheck(bool quick = false);
    // The failure names a table, view or field the file lacks.
    static bool isMissingObject(const Status &status);
    // A file or server database that holds no tables of the program, as `open` refuses it.
    static Status foreignDatabase(Engine engine, const QString &shownName);

    // Names of the tables and views of the file, system tables left out.
    QStringList objectNames() const;
    // Tables, views and fields of the catalogue that the file lacks.
    QStringList missingObjects() const;
    // Flags an older file declares without NOT NULL DEFAULT 0. The program reads an empty flag as
    // false, so such a file opens; `miravdb check` names them.
    QStringList looseFlags() const;
    // After an import that kept the old auto-numbers: new rows get numbers beyond them.
    Status advanceAutoNumbers();
    // After a bulk write, outside its transaction: the engine's planning figures gathered anew.
    Status gatherStatistics();

    // Errors found where no caller waits for a result (a lazy read) go here; the window
    // layer shows them.
    using ErrorHandler = std::function<void(const Status &)>;
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    void report(const Status &status) const;
    // What the user should know though nothing failed: a lost server connection made again.
    using NoticeHandler = std::function<void(const QString &)>;
    void setNoticeHandler(NoticeHandler handler) { m_noticeHandler = std::move(handler); }


    // Owner-only access to a database file or a copy of it; takes rights away, never adds any.
    static void restrictToOwner(const QString &filePath);
    // The database file and the log and index SQLite keeps beside it, owner-only.
    static void restrictDatabaseToOwner(const QString &filePath);
    // Whether a new database file may be written at `path`: nothing is there, or with
    // `overwrite` a regular file. A pipe, a device, a folder or a link is never replaced.
    static Status checkNewFileTarget(const QString &path, bool overwrite);

private:
    Status openConnection(const QString &path, bool readOnly = false, bool keepJournalMode = false);
    QSqlDatabase addConnection(const QString &path, bool readOnly);
    // Between transactions, a connection the server ended is made again, with the same session
    // settings, before the next statement; inside one nothing can be carried over.
    Status ensureConnected();
    Status reconnect();
    // The statements that clear a server database of our objects before `create`; refused when
    // it holds tables and `overwrite` is not given.
    Result<QStringList> serverDrops(bool overwrite);
    // What the file lacks, or with looseFlags its flags declared without NOT NULL DEFAULT 0.
    QStringList schemaFindings(bool looseFlags) const;
    QString m_connection;
    QString m_path;
    QString m_shownName;   // the file, or the server database, as messages name it
    ConnectionSettings m_settings;
    QHash<QString, QSqlQuery *> m_cache;
    ErrorHandler m_errorHandler;
    NoticeHandler m_noticeHandler;
    mutable Status m_damage;
    bool m_readOnly = false;
    bool m_keepJournalMode = false;
    mutable bool m_lost = false;   // the server connection went away; made again at the next statement
    Status m_reconnectFailure;     // the last attempt's, while it failed
    QElapsedTimer m_sinceReconnect;   // since the last attempt began
    qint64 m_reconnectMs = 0;         // how long it took
    int m_depth = 0;
    bool m_doomed = false;
    std::vector<std::function<void()>> m_undo;
};

// A transaction as an object: rolled back when it goes out of scope uncommitted, so that no
// write path forgets to.
class Transaction {
public:
    explicit Transaction(Database &db, TxMode mode = TxMode::Deferred) : m_db(db), m_status(db.begin(mode)) {}
    ~Transaction()
    {
        if (m_status.ok() && !m_done) m_db.rollback();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    const Status &status() const { return m_status; }
    explicit operator bool() const { return m_status.ok(); }
    Status commit()
    {
        if (!m_status.ok() || m_done) return m_status;
        m_done = true;
        return m_db.commit();
    }

private:
    Database &m_db;
    Status m_status;
    bool m_done = false;
};

} // namespace mirav
