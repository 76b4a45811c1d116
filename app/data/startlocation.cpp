/*
 * Decides where a start finds its settings file and database, and on first start creates a user's
 * own database after asking. ofThisProcess gathers the working, program, user-config and user-data
 * folders. findSettingsFile and locateStart work only from the folders they are given.
 * startSettings loads the settings file found, and offerUserDatabase then acts on the location and
 * those settings.
 */
#include "startlocation.h"

#include "asker.h"
#include "delivered.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace mirav {

namespace {
const QString kIni = QStringLiteral("mirav.ini");
const QString kDatabase = QStringLiteral("miravs.mdb");
const QString kUserFolder = QStringLiteral("mirav");
} // namespace

StartFolders StartFolders::ofThisProcess()
{
    StartFolders f;
    f.work = QDir::currentPath();
    // There may be no application object yet to ask.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // /proc/self/exe exists on Linux. Where it does not, the path is empty and the application
    // object, if one exists, gives the folder; otherwise program stays empty.
    if (!exe.isEmpty()) f.program = QFileInfo(exe).absolutePath();
    else if (QCoreApplication::instance()) f.program = QCoreApplication::applicationDirPath();
    f.userConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    f.userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return f;
}

QString findSettingsFile(const StartFolders &folders)
{
    // Folders are searched in this order, and the first existing file wins: the working folder,
    // the program's folder, then mirav/mirav.ini in the user's config folder. An empty folder
    // gives an empty candidate, which is skipped.
    const QString candidates[] = {
        folders.work.isEmpty() ? QString() : QDir(folders.work).filePath(kIni),
        folders.program.isEmpty() ? QString() : QDir(folders.program).filePath(kIni),
        folders.userConfig.isEmpty() ? QString() : QDir(folders.userConfig).filePath(kUserFolder + u'/' + kIni),
    };
    for (const QString &c : candidates)
        if (!c.isEmpty() && QFileInfo(c).isFile()) return QFileInfo(c).absoluteFilePath();
    return {};
}

StartLocation locateStart(const QString &databaseArgument, const StartFolders &folders)
{
    StartLocation where;
    where.iniPath = findSettingsFile(folders);
    const QDir work(folders.work);
    // A database named on the command line wins over any settings file. A relative name is
    // resolved against the working folder, so data/x.mdb started from /srv/c gives
    // /srv/c/data/x.mdb.
    if (!databaseArgument.isEmpty()) {
        where.named = true;
        where.databasePath = QDir::cleanPath(work.absoluteFilePath(databaseArgument));
        return where;
    }
    // A settings file of the user's own marks no centre's folder.
    const QString userIni = folders.userConfig.isEmpty()
                                ? QString()
                                : QFileInfo(QDir(folders.userConfig).filePath(kUserFolder + u'/' + kIni)).absoluteFilePath();
    // A settings file in the working or program folder puts miravs.mdb in the working folder, even
    // when that file was found in the program folder.
    if (!where.iniPath.isEmpty() && where.iniPath != userIni) {
        where.databasePath = QDir::cleanPath(work.absoluteFilePath(kDatabase));
        return where;
    }
    where.userOwn = true;
    where.databasePath = QDir::cleanPath(QDir(folders.userData).absoluteFilePath(kUserFolder + u'/' + kDatabase));
    return where;
}

ConnectionSettings startSettings(const StartLocation &where)
{
    ConnectionSettings s = ConnectionSettings::load(where.iniPath);
    // A file named on the command line is always opened as SQLite, whatever engine the settings
    // give.
    if (where.named) s.engine = Engine::SQLite;
    return s;
}

Result<FirstStart> offerUserDatabase(const StartLocation &where, const ConnectionSettings &settings, Asker &asker,
                                     QWidget *parent)
{
    // Nothing is asked for a centre's folder, a server engine, or a database file that already
    // exists.
    if (!where.userOwn || settings.engine != Engine::SQLite || QFileInfo::exists(where.databasePath))
        return FirstStart::Ready;
    const QString shown = QDir::toNativeSeparators(where.databasePath);
    if (!asker.yes(parent, QStringLiteral("Мирав"), QStringLiteral("Создать новую базу данных в %1?").arg(shown)))
        return FirstStart::Declined;
    const QString folder = QFileInfo(where.databasePath).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("Не удаётся создать папку «%1» для базы данных.").arg(QDir::toNativeSeparators(folder)));
    Database db;
    // On failure the connection is closed before the files are removed. The -wal and -shm names
    // are SQLite's companion files.
    if (Status st = createDatabase(db, where.databasePath, false, settings); !st) {
        db.close();
        // A half-made file would be taken for the user's database at the next start.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(where.databasePath + suffix);
        return st;
    }
    return FirstStart::Ready;
}

} // namespace mirav
