#include "installer.h"

#include "platform.h"
#include "prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace setup {

namespace {

QString shortDate(const QDate &date) { return QLocale().toString(date, QLocale::ShortFormat); }

}  // namespace

QString uninstallKey(const QString &displayName)
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + displayName;
}

QStringList uninstallValueNames()
{
    return {QStringLiteral("DisplayName"), QStringLiteral("UninstallString"), QStringLiteral("InstallDate"),
            QStringLiteral("InstallLocation"), QStringLiteral("DistrDate"), QStringLiteral("Publisher")};
}

void removePlainFiles(const QString &folder, const QStringList &keep)
{
    QDir dir(folder);
    if (!dir.exists()) return;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        if (file.isDir() || QDir::match(keep, file.fileName())) continue;
        QFile::remove(file.absoluteFilePath());
    }
    QDir().rmdir(dir.absolutePath());
}

QStringList userDataPatterns()
{
    return {QStringLiteral("miravs.mdb"), QStringLiteral("miravs.mdb-wal"), QStringLiteral("miravs.mdb-shm"),
            QStringLiteral("*.bak"), QStringLiteral("mirav.ini")};
}

Installer::Installer(const SetupNames &names, const QDate &today) : m_names(names), m_today(today) {}

QString Installer::folderFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QString();
    QString folder = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(trimmed)).absoluteFilePath());
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString Installer::startMenuFolder() const
{
    const QString programs = programsFolder();
    if (programs.isEmpty()) return QString();
    return QDir::cleanPath(programs) + QLatin1Char('/') + m_names.product;
}

QString Installer::uninstallString() const
{
    // Quoted, so that a path with blanks cannot be read as a shorter program path.
    return QLatin1Char('"') + QDir::toNativeSeparators(m_names.installerPath) + QStringLiteral("\" /u");
}

InstallResult Installer::install(const QString &folder, const InstallHooks &hooks) const
{
    InstallResult result;
    // Installing again keeps exactly what uninstalling keeps: the database with its journal
    // files, its copies and the settings.
    ExtractProgress progress = hooks.progress;
    progress.keepIfPresent << userDataPatterns();
    // The clients' data and the settings (which may hold the server's password).
    progress.ownerOnly << userDataPatterns();
    // A journal beside a database other than its own would be played into it.
    if (QFileInfo(QDir(folder).filePath(QStringLiteral("miravs.mdb"))).exists())
        progress.skip << QStringLiteral("miravs.mdb-wal") << QStringLiteral("miravs.mdb-shm");
    ExtractResult extracted = extractArchive(m_names.archivePath, folder, progress);
    if (extracted.done() && hooks.cancelRequested && hooks.cancelRequested()) extracted.outcome = ExtractResult::Cancelled;
    if (!extracted.done()) {
        removeExtracted(extracted);
        result.outcome = extracted.outcome;
        result.message = extracted.message;
        return result;
    }
    if (hooks.registering) hooks.registering();
    QString error;
    if (!registerEntry(folder, &error)) {
        removeExtracted(extracted);
        result.outcome = ExtractResult::Failed;
        result.message = error;
        return result;
    }
    keepExtracted(extracted);
    QStringList errors;
    makeShortcuts(folder, &errors);
    result.outcome = ExtractResult::Done;
    result.message = errors.join(QLatin1Char('\n'));
    return result;
}

bool Installer::registerEntry(const QString &folder, QString *error) const
{
    QString location = QDir::toNativeSeparators(folder);
    if (!location.endsWith(QDir::separator())) location += QDir::separator();
    const QStringList values = {m_names.displayName,
                                uninstallString(),
                                shortDate(m_today),
                                location,
                                shortDate(QFileInfo(m_names.archivePath).lastModified().date()),
                                publisher()};
    const QStringList names = uninstallValueNames();
    const QString key = uninstallKey(m_names.displayName);
    UserRegistry registry;
    bool ok = true;
    for (int i = 0; i < names.size() && ok; ++i) ok = registry.setValue(key, names.at(i), values.at(i));
    ok = ok && registry.sync();
    if (!ok) {
        registry.removeKey(key);
        registry.sync();
        if (error) {
            *error = UserRegistry::iniPath().isEmpty()
                ? QStringLiteral("Не удаётся зарегистрировать программу в системе: запись в реестр не удалась.")
                : QStringLiteral("Не удаётся зарегистрировать программу в системе: файл «%1» не записывается.")
                      .arg(QDir::toNativeSeparators(UserRegistry::iniPath()));
        }
    }
    return ok;
}

QStringList Installer::makeShortcuts(const QString &folder, QStringList *errors) const
{
    QStringList made;
    const QString menu = startMenuFolder();
    if (menu.isEmpty() || !QDir().mkpath(menu)) {
        if (errors) errors->append(QStringLiteral("Не удаётся создать папку меню «%1».").arg(QDir::toNativeSeparators(menu)));
        return made;
    }
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (!wantsShortcut(file)) continue;
        const QString shortcut = menu + QLatin1Char('/') + shortcutFileName(file.fileName());
        if (createShortcut(shortcut, file.absoluteFilePath(), folder)) {
            made.removeAll(shortcut);
            made.append(shortcut);
        } else if (errors) {
            errors->append(QStringLiteral("Не удаётся создать ярлык «%1».").arg(QDir::toNativeSeparators(shortcut)));
        }
    }
    return made;
}

bool uninstall(const SetupNames &names, Prompts &prompts)
{
    if (!prompts.question(QStringLiteral("Удаление"), QStringLiteral("Удалить из системы программу ") + names.product + QStringLiteral(" ?")))
        return false;
    // The program goes; the records kept with it stay, so that nothing typed in is lost.
    removePlainFiles(names.defaultFolder, userDataPatterns());

    UserRegistry registry;
    const QString key = uninstallKey(names.displayName);
    for (const QString &name : uninstallValueNames()) registry.removeValue(key, name);
    registry.removeKey(key);
    registry.sync();

    const QString menu = Installer(names, QDate()).startMenuFolder();
    if (!menu.isEmpty()) removePlainFiles(menu);
    return true;
}

}  // namespace setup
