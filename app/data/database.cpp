#include "database.h"

#include "backup.h"
#include "server.h"
#include "startlocation.h"
#include "upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUuid>
#include <QtDebug>
#include <filesystem>

namespace mirav {

ConnectionSettings ConnectionSettings::load(const QString &iniPath)
{
    ConnectionSettings s;
    if (!QFileInfo::exists(iniPath)) return s;
    QSettings ini(iniPath, QSettings::IniFormat);
    auto text = [&ini](const char *key) { return ini.value(QStringLiteral("database/") + QLatin1String(key)).toString().trimmed(); };
    const QString engine = text("engine").toLower();
    s.engine = engine == QStringLiteral("postgresql") || engine == QStringLiteral("psql") ? Engine::PostgreSQL : Engine::SQLite;
    s.password = ini.value(QStringLiteral("database/password")).toString();
    s.service = text("service");
    s.host = text("host");
    s.port = text("port").toInt();
    s.databaseName = text("name");
    s.userName = text("user");
    bool ok = false;
    const int wait = text("wait").toInt(&ok);
    if (ok && wait > 0) s.waitSeconds = wait;
    const QString serverPassword = ini.value(QStringLiteral("database/serverpassword")).toString();
    if (!serverPassword.isEmpty()) {
        // A password others can read is no secret: it stays unused, and the failure says why.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                                QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
#ifdef Q_OS_WIN
        const bool ownerOnly = true;
#else
        const bool ownerOnly = (QFile::permissions(iniPath) & others) == 0;
#endif
        if (ownerOnly) s.serverPassword = serverPassword;
        else s.ignoredPasswordFile = QFileInfo(iniPath).absoluteFilePath();
    }
    return s;
}

ConnectionSettings ConnectionSettings::server(const QString &iniPath)
{
    ConnectionSettings s = load(iniPath);
    s.engine = Engine::PostgreSQL;
    return s;
}

QString ConnectionSettings::defaultIniPath() { return findSettingsFile(StartFolders::ofThisProcess()); }

Database::Database() : m_connection(QStringLiteral("mirav-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

Database::~Database() { close(); }

QSqlDatabase Database::sql() const { return QSqlDatabase::database(m_connection, false); }

bool Database::isOpen() const { return QSqlDatabase::contains(m_connection) && sql().isOpen(); }

void Database::report(const Status &status) const
{
    if (status.ok()) return;
    if (m_errorHandler) m_errorHandler(status);
    else qWarning().noquote() << status.toString();
}

void Database::restrictToOwner(const QString &filePath)
{
#ifndef Q_OS_WIN
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(filePath, QFile::permissions(filePath) & owner);
#else
    Q_UNUSED(filePath);
#endif
}

void Database::restrictDatabaseToOwner(const QString &filePath)
{
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString file = filePath + QLatin1String(suffix);
        if (QFileInfo::exists(file)) restrictToOwner(file);
    }
}

Status Database::checkNewFileTarget(const QString &path, bool overwrite)
{
    // The link itself is looked at, not what it names: a dangling one would be written through.
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(std::filesystem::path(path.toStdU16String()), ec).type();
    if (type == std::filesystem::file_type::not_found) return {};
    if (type != std::filesystem::file_type::regular)
        return Status::failure(QStringLiteral("«%1» — не обычный файл, а папка, ссылка, канал или устройство. Новая база "
                                              "данных записывается только на место обычного файла: укажите другое имя.")
                                   .arg(QFileInfo(path).absoluteFilePath()));
    if (!overwrite) return Status::failure(QStringLiteral("Файл «%1» уже существует. Укажите другое имя или --force.").arg(path));
    return {};
}

QSqlDatabase Database::addConnection(const QString &path, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect().driver(), m_connection);
    if (m_settings.engine == Engine::PostgreSQL) {
        server::configure(db, m_settings);
    } else {
        db.setDatabaseName(path);
        if (readOnly) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    return db;
}

Status Database::openConnection(const QString &path, bool readOnly, bool keepJournalMode)
{
    close();
    m_damage = Status();
    m_readOnly = readOnly;
    m_keepJournalMode = keepJournalMode;
    m_lost = false;
    m_reconnectFailure = Status();
    const bool pg = m_settings.engine == Engine::PostgreSQL;
    QSqlDatabase db = addConnection(path, readOnly);
    if (!db.open()) {
        const QString detail = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        if (pg) return server::explainFailure(m_settings, detail);
        return Status::failure(QStringLiteral("Не удаётся открыть базу данных «%1».").arg(path), detail);
    }
    m_path = pg ? QString() : path;
    m_shownName = pg ? server::describe(db) : QFileInfo(path).absoluteFilePath();
    QSqlQuery q(db);
    if (!pg) {
        // A damaged or foreign file fails here rather than at the first dataset.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
            const QString detail = q.lastError().text();
            q = QSqlQuery();
            db = QSqlDatabase();
            close();
            return Status::failure(
                QStringLiteral("Файл «%1» повреждён. Восстановите его из резервной копии "
                               "miravs_дд.мм.гггг.bak, лежащей рядом с программой.").arg(path),
                detail);
        }
    }
    for (const QString &statement : dialect().sessionSetup(m_settings.waitSeconds * 1000, readOnly, keepJournalMode)) q.exec(statement);
    return {};
}

Status Database::open(const QString &path, const ConnectionSettings &settings, Access access)
{
    m_settings = settings;
    const bool readOnly = access == Access::ReadOnly;
    if (settings.engine == Engine::SQLite) {
        QFile f(path);
        const QFileInfo info(path);
        if (!f.exists())
            return Status::failure(QStringLiteral("Не найден файл базы данных «%1». Скопируйте базу в папку программы "
                                                  "или восстановите её из резервной копии miravs_дд.мм.гггг.bak.")
                                       .arg(info.absoluteFilePath()));
        if (info.isDir())
            return Status::failure(QStringLiteral("«%1» — папка, а не файл базы данных.").arg(info.absoluteFilePath()));
        // Reading a pipe or a device would wait for ever, or read what is no database.
        if (!info.isFile())
            return Status::failure(QStringLiteral("«%1» — не обычный файл, а канал, устройство или иной особый файл. Базой "
                                                  "данных может быть только обычный файл.")
                                       .arg(info.absoluteFilePath()));
        if (!f.open(QIODevice::ReadOnly))
            return Status::failure(QStringLiteral("Нет доступа к файлу базы данных «%1». Проверьте права на файл.")
                                       .arg(QFileInfo(path).absoluteFilePath()),
                                   f.errorString());
        const QByteArray head = f.read(32);
        f.close();
        if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
            return Status::failure(QStringLiteral("Файл «%1» — база данных прежнего формата (Microsoft Jet). Эта версия "
                                                  "программы её не открывает: перенесите данные в новую базу командой "
                                                  "«miravdb import %2 новая.mdb» (пароль старой базы — ключом "
                                                  "--password) и поставьте новую базу на место старой под именем miravs.mdb.")
                                       .arg(QFileInfo(path).absoluteFilePath(), QFileInfo(path).fileName()));
        if (!head.startsWith(QByteArray("SQLite format 3\0", 16)))
            return Status::failure(QStringLiteral("Файл «%1» повреждён или не является базой данных программы. "
                                                  "Восстановите его из резервной копии miravs_дд.мм.гггг.bak.")
                                       .arg(QFileInfo(path).absoluteFilePath()));
        // SQLite would open such a file for reading only, and every save would fail later.
        if (!readOnly && !info.isWritable())
            return Status::failure(QStringLiteral("Файл базы данных «%1» защищён от записи. Разрешите запись в него "
                                                  "и запустите программу снова.")
                                       .arg(info.absoluteFilePath()));
        if (!readOnly && !QFileInfo(info.absolutePath()).isWritable())
            return Status::failure(QStringLiteral("Нет права записи в папку «%1», где лежит база данных. Разрешите "
                                                  "запись в эту папку и запустите программу снова.")
                                       .arg(info.absolutePath()));
    }
    if (settings.engine == Engine::SQLite && access == Access::ReadWrite) {
        // Opening for work sets the journal mode and the file's rights; only our own file gets
        // them, so another program's file is looked at without changing anything first.
        if (Status st = openConnection(path, true); !st) return st;
        const QStringList missing = missingObjects();
        const bool ours = !objectNames().isEmpty() && missing.size() < Catalogue::instance().rowSources().size();
        const QString shown = m_shownName;
        close();
        if (!missing.isEmpty()) {
            if (!ours) return foreignDatabase(Engine::SQLite, shown);
            QStringList named = missing.mid(0, 3);
            if (missing.size() > 3) named << QStringLiteral("и ещё %1").arg(missing.size() - 3);
            return Status::failure(QStringLiteral("В базе данных «%1» нет: %2. Проверьте её командой «miravdb check» или "
                                                  "восстановите из резервной копии miravs_дд.мм.гггг.bak.")
                                       .arg(shown, named.join(QStringLiteral(", "))),
                                   missing.join(QStringLiteral("; ")));
        }
    }
    // Before the first write, which makes the log and the index beside the file with its rights.
    if (settings.engine == Engine::SQLite && access == Access::ReadWrite) restrictDatabaseToOwner(path);
    if (Status st = openConnection(path, readOnly, access == Access::Upgrade); !st) return st;
    if (access != Access::ReadWrite) return {};
    if (settings.engine == Engine::PostgreSQL) {
        // A server database is made by hand and miravdb; one without our tables fails here, by name.
        const QStringList missing = missingObjects();
        if (missing.isEmpty()) return {};
        const QString shown = m_shownName;
        close();
        if (missing.size() == Catalogue::instance().rowSources().size()) return foreignDatabase(Engine::PostgreSQL, shown);
        QStringList named = missing.mid(0, 3);
        if (missing.size() > 3) named << QStringLiteral("и ещё %1").arg(missing.size() - 3);
        return Status::failure(QStringLiteral("В базе данных «%1» нет: %2. Проверьте её командой «miravdb check --server».")
                                   .arg(shown, named.join(QStringLiteral(", "))),
                               missing.join(QStringLiteral("; ")));
    }
    return {};
}

Status Database::foreignDatabase(Engine engine, const QString &shownName)
{
    if (engine == Engine::PostgreSQL)
        return Status::failure(QStringLiteral("В базе данных «%1» нет таблиц программы. Создайте их командой "
                                              "«miravdb create --server» или укажите в mirav.ini (name) базу программы.")
                                   .arg(shownName));
    return Status::failure(QStringLiteral("Файл «%1» — база данных другой программы: в нём нет таблиц Мирав. Файл "
                                          "оставлен как был. Положите в папку программы её базу miravs.mdb или "
                                          "восстановите базу из резервной копии miravs_дд.мм.гггг.bak.")
                               .arg(shownName));
}

Status Database::readError(const QSqlQuery &q, const QString &sqlText) const
{
    return q.lastError().isValid() ? failure(q.lastError(), sqlText) : Status();
}

Status Database::integrityCheck(bool quick)
{
    const QString sqlText = dialect().integrityCheck(quick);
    if (sqlText.isEmpty()) return {};
    QSqlQuery q(sql());
    q.setForwardOnly(true);
    if (!q.exec(sqlText)) return failure(q.lastError(), sqlText);
    QStringList found;
    while (q.next()) found << q.value(0).toString();
    if (Status st = readError(q, sqlText); !st) return st;
    if (found == QStringList{QStringLiteral("ok")}) return {};
    const Status damaged = Status::failure(QStringLiteral("База данных «%1» повреждена: проверка целостности нашла ошибки "
                                                          "(%2). Восстановите её из резервной копии miravs_дд.мм.гггг.bak.")
                                               .arg(m_shownName)
                                               .arg(found.size()),
                                           found.join(u'\n'));
    if (m_damage.ok()) m_damage = damaged;
    return damaged;
}

Status Database::create(const QString &path, bool overwrite, const ConnectionSettings &settings)
{
    if (Status st = createInTransaction(path, overwrite, settings); !st) return st;
    return commit();
}

Status Database::createInTransaction(const QString &path, bool overwrite, const ConnectionSettings &settings)
{
    m_settings = settings;
    QStringList drops;
    if (settings.engine == Engine::PostgreSQL) {
        if (Status st = openConnection(QString()); !st) return st;
        auto found = serverDrops(overwrite);
        if (!found) {
            close();
            return found.status();
        }
        drops = *found;
    } else {
        m_settings = ConnectionSettings();
        const QFileInfo info(path);
        if (Status st = checkNewFileTarget(path, overwrite); !st) return st;
        if (info.isFile()) {
            if (!QFile::remove(path))
                return Status::failure(QStringLiteral("Не удаётся заменить файл «%1».").arg(path));
            QFile::remove(path + QStringLiteral("-wal"));
            QFile::remove(path + QStringLiteral("-shm"));
        }
        const QFileInfo dir(info.absolutePath());
        if (!dir.isDir()) return Status::failure(QStringLiteral("Нет папки «%1».").arg(info.absolutePath()));
        if (!dir.isWritable())
            return Status::failure(QStringLiteral("Нет права записи в папку «%1».").arg(info.absolutePath()));
        {
            // Made here and only here, owner-only from the start: whatever took the name since
            // the check above is not written through.
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return Status::failure(QStringLiteral("Не удаётся создать файл «%1».").arg(path), f.errorString());
        }
        restrictToOwner(path);
        if (Status st = openConnection(path); !st) return st;
    }
    if (Status st = begin(); !st) return st;
    for (const QString &stmt : drops + Catalogue::instance().createStatements(m_settings.engine) + versionStatements(m_settings.engine)) {
        if (Status st = exec(stmt); !st) {
            rollback();
            return st;
        }
    }
    return {};
}

Result<QStringList> Database::serverDrops(bool overwrite)
{
    QSqlQuery q(sql());
    if (q.exec(QStringLiteral("SHOW server_encoding")) && q.next() && q.value(0).toString() != QStringLiteral("UTF8"))
        return Status::failure(QStringLiteral("База данных «%1» хранит тексты в кодировке %2, и русские имена и тексты в ней не "
                                              "поместятся. Создайте базу в кодировке UTF8 (createdb -E UTF8 -T template0 "
                                              "ИМЯ) и повторите команду.")
                                   .arg(m_shownName, q.value(0).toString()));
    const QStringList present = objectNames();
    if (present.isEmpty()) return QStringList();
    if (!overwrite) {
        QStringList named = present.mid(0, 3);
        if (present.size() > 3) named << QStringLiteral("и ещё %1").arg(present.size() - 3);
        return Status::failure(QStringLiteral("В базе данных «%1» уже есть таблицы (%2). Создайте таблицы программы в пустой "
                                              "базе или повторите команду с --force: таблицы и представления программы "
                                              "будут удалены и созданы заново, а с ними и все их данные.")
                                   .arg(m_shownName, named.join(QStringLiteral(", "))));
    }
    // Only what the catalogue names goes; views first, since they stand on the tables.
    QSet<QString> have(present.cbegin(), present.cend());
    QStringList drops;
    const Catalogue &cat = Catalogue::instance();
    for (const QString &v : cat.viewNames())
        if (have.contains(v)) drops << QStringLiteral("DROP VIEW %1 CASCADE").arg(quoteIdentifier(v));
    for (const QString &t : cat.tableNames())
        if (have.contains(t)) drops << QStringLiteral("DROP TABLE %1 CASCADE").arg(quoteIdentifier(t));
    return drops << QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdentifier(versionTable()));
}

Status Database::advanceAutoNumbers()
{
    for (const RowSourceDef &s : Catalogue::instance().rowSources()) {
        if (s.view) continue;
        for (const FieldDef &f : s.fields) {
            if (!f.autoNumber) continue;
            for (const QString &stmt : dialect().advanceAutoNumber(s.name, f.name))
                if (Status st = exec(stmt); !st) return st;
        }
    }
    return {};
}

Status Database::gatherStatistics()
{
    const QString sqlText = dialect().gatherStatistics();
    return sqlText.isEmpty() ? Status() : exec(sqlText);
}

void Database::close()
{
    if (m_depth > 0) {
        m_depth = 1;
        rollback();
    }
    for (QSqlQuery *q : std::as_const(m_cache)) delete q;
    m_cache.clear();
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

Status Database::ensureConnected()
{
    if (m_depth > 0) return {};
    if (!m_lost && !dialect().connectionLost(sql())) return {};
    m_lost = true;
    // An attempt that waited for a server out of reach answers the statements that follow it
    // for a moment: one action runs many, and each would wait as long again.
    if (!m_reconnectFailure.ok() && m_reconnectMs > 1000 && m_sinceReconnect.elapsed() < m_reconnectMs + 2000)
        return m_reconnectFailure;
    return reconnect();
}

Status Database::reconnect()
{
    // Statements prepared in the session that ended went with it; its driver goes first, so
    // that they are not freed one by one on a connection that is no more.
    QSqlDatabase::removeDatabase(m_connection);
    for (QSqlQuery *q : std::as_const(m_cache)) delete q;
    m_cache.clear();
    QSqlDatabase db = addConnection(m_path, m_readOnly);
    m_sinceReconnect.start();
    const bool opened = db.open();
    m_reconnectMs = m_sinceReconnect.elapsed();
    if (!opened) {
        m_reconnectFailure = Status::failure(
            QStringLiteral("Соединение с базой данных «%1» потеряно, и соединиться с ней заново не удалось. Несохранённое "
                           "не пропало: когда сервер снова будет доступен, повторите действие.")
                .arg(m_shownName),
            db.lastError().text(), ErrorKind::ConnectionLost);
        return m_reconnectFailure;
    }
    m_lost = false;
    m_reconnectFailure = Status();
    QSqlQuery q(db);
    for (const QString &statement : dialect().sessionSetup(m_settings.waitSeconds * 1000, m_readOnly, m_keepJournalMode)) q.exec(statement);
    const QString told = QStringLiteral("Соединение с базой данных «%1» было потеряно и восстановлено.").arg(m_shownName);
    if (m_noticeHandler) m_noticeHandler(told);
    else qInfo().noquote() << told;
    return {};
}

Result<QSqlQuery *> Database::prepared(const QString &sqlText)
{
    if (Status st = ensureConnected(); !st) return st;
    auto it = m_cache.constFind(sqlText);
    if (it != m_cache.cend()) return *it;
    auto *q = new QSqlQuery(sql());
    q->setForwardOnly(true);
    if (!q->prepare(sqlText)) {
        const Status st = failure(q->lastError(), sqlText, true);
        delete q;
        return st;
    }
    if (m_cache.size() > 512) {
        for (QSqlQuery *old : std::as_const(m_cache)) delete old;
        m_cache.clear();
    }
    m_cache.insert(sqlText, q);
    return q;
}

Status Database::exec(const QString &sqlText, const QVariantList &binds, QSqlQuery **out)
{
    if (Status st = ensureConnected(); !st) return st;
    if (!dialect().preparable(sqlText)) {
        if (!binds.isEmpty()) return Status::failure(QStringLiteral("База данных не приняла запрос."), sqlText);
        auto *q = m_cache.value(QString());
        if (!q) {
            q = new QSqlQuery(sql());
            m_cache.insert(QString(), q);
        }
        if (!q->exec(sqlText)) {
            const Status st = failure(q->lastError(), sqlText);
            q->finish();
            return st;
        }
        if (out) *out = q;
        else q->finish();
        return {};
    }
    auto pq = prepared(sqlText);
    if (!pq) return pq.status();
    QSqlQuery *q = pq.value();
    for (int i = 0; i < binds.size(); ++i) q->bindValue(i, binds[i]);
    if (!q->exec()) {
        const Status st = failure(q->lastError(), sqlText);
        q->finish();
        return st;
    }
    if (out) *out = q;
    else q->finish();
    return {};
}

Status Database::setBulkLoad(bool on)
{
    if (engine() != Engine::SQLite) return {};
    const QStringList pragmas = on ? QStringList{QStringLiteral("PRAGMA journal_mode=OFF"), QStringLiteral("PRAGMA synchronous=OFF")}
                                   : QStringList{QStringLiteral("PRAGMA synchronous=FULL"), QStringLiteral("PRAGMA journal_mode=WAL"),
                                                 QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), QStringLiteral("PRAGMA synchronous=NORMAL")};
    QSqlQuery q(sql());
    for (const QString &p : pragmas)
        if (!q.exec(p))
            return Status::failure(QStringLiteral("Не удалось записать данные в базу."), q.lastError().text() + QStringLiteral(" — ") + p);
    return {};
}


namespace {
const QString kMissingObject = QStringLiteral("Ошибка обращения к базе данных: в ней нет нужной таблицы, представления или "
                                              "поля. Проверьте базу командой «miravdb check» или переустановите её.");
}

bool Database::isMissingObject(const Status &status) { return !status.ok() && status.message() == kMissingObject; }

Status Database::failure(const QSqlError &error, const QString &sqlText, bool preparing) const
{
    const QString detail = error.text() + QStringLiteral(" — ") + sqlText;
    ErrorKind kind = dialect().classify(error);
    if (kind != ErrorKind::ConnectionLost && dialect().connectionLost(sql())) kind = ErrorKind::ConnectionLost;
    switch (kind) {
    case ErrorKind::Busy:
        return Status::failure(QStringLiteral("База данных «%1» занята другой программой: та записывает в неё данные и "
                                              "не отпускает её дольше %2 с. Подождите немного и повторите действие; если это "
                                              "повторяется, закройте другие программы, работающие с этой базой.")
                                   .arg(m_shownName)
                                   .arg(m_settings.waitSeconds),
                               detail, kind);
    case ErrorKind::ConnectionLost:
        m_lost = true;
        return Status::failure(QStringLiteral("Соединение с базой данных «%1» потеряно. Несохранённое не пропало: "
                                              "повторите действие, и программа соединится с базой заново.")
                                   .arg(m_shownName),
                               detail, kind);
    case ErrorKind::Damaged: {
        const Status damaged = Status::failure(QStringLiteral("База данных «%1» повреждена: часть файла не читается. Восстановите её из "
                                              "резервной копии miravs_дд.мм.гггг.bak, лежащей рядом с программой, и "
                                              "проверьте командой «miravdb check».")
                                   .arg(m_shownName),
                               detail, kind);
        if (m_damage.ok()) m_damage = damaged;
        return damaged;
    }
    case ErrorKind::MissingObject: return Status::failure(kMissingObject, detail, kind);
    case ErrorKind::TooComplex:
        return Status::failure(QStringLiteral("Запрос слишком велик для базы данных: в нём слишком много условий."), detail, kind);
    case ErrorKind::DiskFull:
        return Status::failure(QStringLiteral("Диск, на котором лежит база данных «%1», заполнен. Освободите место и "
                                              "повторите действие.")
                                   .arg(m_shownName),
                               detail, kind);
    case ErrorKind::Duplicate:
        return Status::failure(QStringLiteral("Запись не сохранена: такая уже есть в базе данных (возможно, её только что "
                                              "записал другой пользователь)."),
                               detail, kind);
    case ErrorKind::Other: case ErrorKind::BadSetting: break;
    }
    return Status::failure(preparing ? QStringLiteral("База данных не приняла запрос.")
                                     : QStringLiteral("Не удалось записать или прочитать данные."),
                           detail);
}

Status Database::begin(TxMode mode)
{
    if (m_depth > 0) {
        ++m_depth;
        return {};
    }
    if (Status st = ensureConnected(); !st) return st;
    const QString text = dialect().beginTransaction(mode);
    QSqlQuery q(sql());
    if (!q.exec(text)) {
        const Status st = failure(q.lastError(), text);
        return Status::failure(st.message() == QStringLiteral("Не удалось записать или прочитать данные.")
                                   ? QStringLiteral("Не удалось начать запись в базу данных.")
                                   : st.message(),
                               st.detail(), st.kind());
    }
    m_depth = 1;
    m_doomed = false;
    return {};
}

Status Database::commit()
{
    if (m_depth == 0) return {};
    if (m_depth > 1) {
        --m_depth;
        return {};
    }
    if (m_doomed) {
        rollback();
        return Status::failure(QStringLiteral("Не удалось завершить запись в базу данных: часть её не удалась, "
                                              "записанное отменено."));
    }
    QSqlQuery q(sql());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const Status st = failure(q.lastError(), QStringLiteral("COMMIT"));
        rollback();
        return Status::failure(st.message() == QStringLiteral("Не удалось записать или прочитать данные.")
                                   ? QStringLiteral("Не удалось завершить запись в базу данных.")
                                   : st.message(),
                               st.detail(), st.kind());
    }
    m_depth = 0;
    m_undo.clear();
    return {};
}

void Database::rollback()
{
    if (m_depth == 0) return;
    if (m_depth > 1) {
        --m_depth;
        m_doomed = true;
        return;
    }
    QSqlQuery(sql()).exec(QStringLiteral("ROLLBACK"));
    m_depth = 0;
    m_doomed = false;
    auto undo = std::move(m_undo);
    m_undo.clear();
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
}

void Database::onRollback(std::function<void()> undo)
{
    if (m_depth > 0) m_undo.push_back(std::move(undo));
}

QStringList Database::objectNames() const
{
    QStringList names;
    QSqlQuery q(sql());
    q.setForwardOnly(true);
    if (q.exec(dialect().objectsQuery()))
        while (q.next())
            if (const QString name = q.value(0).toString(); name != versionTable()) names << name;
    return names;
}

QStringList Database::schemaFindings(bool looseFlags) const
{
    QStringList found;
    QSet<QString> present;
    for (const QString &n : objectNames()) present.insert(n);
    QSqlQuery q(sql());
    q.setForwardOnly(true);
    q.prepare(dialect().columnsQuery());
    for (const RowSourceDef &s : Catalogue::instance().rowSources()) {
        if (!present.contains(s.name)) {
            if (!looseFlags)
                found << (s.view ? QStringLiteral("представление «%1»") : QStringLiteral("таблица «%1»")).arg(s.name);
            continue;
        }
        if (looseFlags && s.view) continue;
        // Names as stored: no driver folds their case on the way.
        QHash<QString, bool> columns;   // name → declared NOT NULL
        q.bindValue(0, s.name);
        if (q.exec())
            while (q.next()) columns.insert(q.value(0).toString(), q.value(1).toInt() != 0);
        if (looseFlags) {
            for (const auto &f : s.fields)
                if (f.type == FieldType::Boolean && columns.contains(f.name) && !columns.value(f.name))
                    found << QStringLiteral("поле «%1» в «%2» объявлено без NOT NULL DEFAULT 0").arg(f.name, s.name);
            continue;
        }
        QStringList need = s.ridColumns;
        for (const auto &f : s.fields)
            if (!f.computed) need << f.name;
        for (const QString &col : need)
            if (!columns.contains(col)) found << QStringLiteral("поле «%1» в «%2»").arg(col, s.name);
    }
    return found;
}

QStringList Database::missingObjects() const { return schemaFindings(false); }

QStringList Database::looseFlags() const { return schemaFindings(true); }

} // namespace mirav
