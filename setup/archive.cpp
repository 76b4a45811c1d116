/*
 * Unpacks an installation zip into a folder in two passes, and can later undo or confirm what it
 * did. Extraction first reads every entry and refuses names that would leave the folder,
 * duplicates, encrypted entries and entries under links, then checks the stated sizes against free
 * space, and only after that makes folders, files and links. A file or link already standing in
 * the way is renamed with the aside suffix. The ExtractResult records written files, replaced
 * pairs and created folders: removeExtracted reverses them and keepExtracted finalizes them.
 * packArchive builds the same kind of archive, storing each file's time and Unix mode.
 */
#include "archive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
#include <cstdio>

#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace setup {

namespace {

// Unix file-type bits as stored in the upper half of a zip entry's external attributes.
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kTypeLink = 0120000;
constexpr quint32 kTypeDir = 0040000;
// kChunk is the buffer size for each zip_fread call; kMaxLinkTarget caps how many bytes of a link
// entry are read as its target.
constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kMaxLinkTarget = 4096;
// Appended to a file already in the place of an entry while the run may still be undone.
constexpr QLatin1String kAside(".setup-old");

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Components of a relative name, or nothing when one of them climbs or is only dots.
bool splitRelative(QString name, QStringList *parts)
{
    // For example, "a\./b" gives a, b; "a/../b", "/etc" and "C:x" give false, and so does "./",
    // because no component is left.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return false;  // "C:..." is a drive
    parts->clear();
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".")) continue;
        // "..", and on Windows also "...", ".. " and the like, which it reads as "..".
        bool onlyDots = true;
        for (QChar c : part)
            if (c != QLatin1Char('.') && c != QLatin1Char(' ')) onlyDots = false;
        if (onlyDots) return false;
        parts->append(part);
    }
    return !parts->isEmpty();
}

// "./", "." and the like name the folder the archive unpacks into, not something in it.
bool namesTheFolderItself(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only names made entirely of "." components, such as "./" or "././", count; an empty name
    // does not.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return false;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QStringLiteral(".")) return false;
    return true;
}

// Whether a relative name is a file of the folder itself matching one of the patterns.
bool matchesInFolder(const QStringList &patterns, const QString &relative)
{
    // A name with a slash lies in a subfolder and never matches, so "data.db" can match while
    // "sub/data.db" cannot.
    return !patterns.isEmpty() && !relative.contains(QLatin1Char('/')) && QDir::match(patterns, relative);
}

// Renames the path itself, a link whose target is missing too (QFile::rename follows a link to
// see whether its source exists).
bool renamePath(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    return QFile::rename(from, to);
#endif
}

// Rounds up to whole mebibytes: 1 byte gives 1, 1048576 gives 1, 1048577 gives 2.
QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

QString zipErrorText(int code)
{
    // The three encryption and password codes share one message; any code not listed is shown by
    // its number.
    switch (code) {
    case ZIP_ER_NOENT: return QStringLiteral("файл не найден");
    case ZIP_ER_OPEN: return QStringLiteral("файл не открывается");
    case ZIP_ER_READ: return QStringLiteral("ошибка чтения");
    case ZIP_ER_SEEK: return QStringLiteral("ошибка позиционирования");
    case ZIP_ER_NOZIP: return QStringLiteral("файл не является zip-архивом");
    case ZIP_ER_INCONS: return QStringLiteral("архив повреждён");
    case ZIP_ER_CRC: return QStringLiteral("не сходится контрольная сумма, архив повреждён");
    case ZIP_ER_ZLIB: return QStringLiteral("ошибка в сжатых данных, архив повреждён");
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("ошибка в сжатых данных, архив повреждён");
    case ZIP_ER_EOF: return QStringLiteral("архив обрывается раньше времени");
    case ZIP_ER_MEMORY: return QStringLiteral("не хватает памяти");
    case ZIP_ER_EXISTS: return QStringLiteral("в архиве два файла с одним именем, архив повреждён");
    case ZIP_ER_MULTIDISK: return QStringLiteral("многотомные архивы не поддерживаются");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("способ сжатия не поддерживается");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("зашифрованные архивы не поддерживаются");
    default: return QStringLiteral("ошибка архива (код %1)").arg(code);
    }
}

struct ZipCloser {
    // zip_discard closes without writing anything back, which suits an archive opened read-only.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
struct FileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, FileCloser>;

// One archive entry as readDirectory checked it, holding what the writing pass needs without
// asking the archive again.
struct Entry {
    zip_uint64_t index = 0;
    QString name;      // as stored
    QString relative;  // checked, '/'-separated
    enum Kind { File, Folder, Link } kind = File;
    quint32 unixMode = 0;  // permission bits, 0 when the archive keeps none
    qint64 size = 0;
    // -1 when the archive states no time; the written file then keeps the time it was written.
    qint64 mtime = -1;
    QByteArray linkTarget;
};

// Each object is used once. run reads the whole directory, checks space, makes the root, then
// writes entries in archive order. It stops at the first failure, and m_result then describes both
// the failure and everything done so far.
class Extraction {
public:
    Extraction(const QString &archivePath, const QString &folder, const ExtractProgress &progress)
        : m_archivePath(archivePath), m_progress(progress)
    {
        // Made absolute and clean so that the paths built from it and the inside check compare
        // alike.
        m_root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    }

    ExtractResult run()
    {
        if (!QFileInfo(m_archivePath).isFile())
            return fail(QStringLiteral("Не найден архив установки «%1».").arg(native(m_archivePath)));
        int code = 0;
        // ZIP_CHECKCONS asks libzip to check the archive's consistency on open, so a damaged
        // directory is refused here rather than partway through.
        m_zip.reset(zip_open(QFile::encodeName(m_archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
        if (!m_zip)
            return fail(QStringLiteral("Не удаётся открыть архив установки «%1»: %2.").arg(native(m_archivePath), zipErrorText(code)));
        if (!readDirectory()) return m_result;
        if (!enoughSpace()) return m_result;
        // The root is made without the inside check and only then canonicalized, because
        // canonicalFilePath is empty for a path that does not exist.
        if (!makeFolder(m_root, false)) return m_result;
        m_canonicalRoot = QFileInfo(m_root).canonicalFilePath();

        for (const Entry &e : m_entries) {
            if (e.kind == Entry::Folder) {
                if (!makeFolder(QDir(m_root).filePath(e.relative), true)) return m_result;
                continue;
            }
            // A false return from the file callback stops before this entry is written; the result
            // still lists what the earlier entries wrote, for removeExtracted.
            if (m_progress.file && !m_progress.file(e.name)) {
                m_result.outcome = ExtractResult::Cancelled;
                return m_result;
            }
            const bool ok = e.kind == Entry::Link ? writeLink(e) : writeFile(e);
            if (!ok) return m_result;
            ++m_filesDone;
            // Zero bytes for the current file, because the finished file is already counted in
            // m_bytesDone.
            report(0);
        }
        m_result.outcome = ExtractResult::Done;
        return m_result;
    }

private:
    ExtractResult fail(const QString &message)
    {
        // Also returns the result, so a caller can record the failure and return it in one
        // statement.
        m_result.outcome = ExtractResult::Failed;
        m_result.message = message;
        return m_result;
    }

    QString entryError(const QString &name, int code)
    {
        return QStringLiteral("Ошибка при распаковке «%1» из архива «%2»: %3.").arg(name, native(m_archivePath), zipErrorText(code));
    }

    // Reads and checks every entry before anything is written, so that a hostile or
    // unreadable archive leaves the disk as it was.
    bool readDirectory()
    {
        const zip_int64_t count = zip_get_num_entries(m_zip.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            Entry e;
            e.index = zip_uint64_t(i);
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_zip.get(), e.index, 0, &st) != 0) {
                fail(entryError(QString::number(i), zip_error_code_zip(zip_get_error(m_zip.get()))));
                return false;
            }
            e.name = QString::fromUtf8(st.name);
            // A trailing slash marks a folder entry; below, it also decides whether a repeated
            // name is allowed.
            const bool folderEntry = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'));
            if (namesTheFolderItself(e.name)) {
                if (folderEntry) continue;  // the installation folder itself, made anyway
                fail(QStringLiteral("Архив установки «%1» содержит файл без имени («%2»). Архив повреждён; установка прервана.")
                         .arg(native(m_archivePath), e.name));
                return false;
            }
            QStringList parts;
            if (!splitRelative(e.name, &parts)) {
                fail(QStringLiteral("Архив установки «%1» содержит недопустимое имя «%2»: файл оказался бы вне папки установки. "
                                    "Установка прервана.").arg(native(m_archivePath), e.name));
                return false;
            }
            e.relative = parts.join(QLatin1Char('/'));
            // Unpacked, such a name would take the place of a file moved aside, and undoing the
            // run would put back the wrong one.
            if (std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part.endsWith(kAside, Qt::CaseInsensitive); })) {
                fail(QStringLiteral("Архив установки «%1» содержит имя «%2», которое установщик оставляет для заменяемых файлов. "
                                    "Установка прервана.").arg(native(m_archivePath), e.name));
                return false;
            }
            // Two entries for one file: which one would win is nowhere written.
            const QString key = entryKey(e.relative);
            // A folder entry may repeat a folder entry: "a/" twice passes, but "a" then "a/", or
            // "a/" then "a", is refused.
            if (m_names.contains(key) && !(folderEntry && m_folderNames.contains(key))) {
                fail(QStringLiteral("Архив установки «%1» содержит два файла с одним именем «%2». Архив повреждён; установка "
                                    "прервана.").arg(native(m_archivePath), e.relative));
                return false;
            }
            m_names.insert(key);
            if (folderEntry) m_folderNames.insert(key);
            // An entry without a stated size is refused, since writeFile checks the data against
            // that size and the space check adds it up.
            if (!(st.valid & ZIP_STAT_SIZE)) {
                fail(QStringLiteral("Архив установки «%1» повреждён: для «%2» не записан размер. Установка прервана.")
                         .arg(native(m_archivePath), e.name));
                return false;
            }
            if (st.valid & ZIP_STAT_SIZE) e.size = qint64(st.size);
            if (st.valid & ZIP_STAT_MTIME) e.mtime = qint64(st.mtime);
            // Encrypted entries and compression methods this libzip cannot decode are refused now
            // rather than when their data is read.
            if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
                fail(entryError(e.name, ZIP_ER_ENCRNOTSUPP));
                return false;
            }
            if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
                fail(entryError(e.name, ZIP_ER_COMPNOTSUPP));
                return false;
            }

            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            // The upper 16 bits of the external attributes are read as a Unix mode only when the
            // entry was made on Unix; other entries keep mode 0 and the kind File unless their
            // name ends in a slash.
            if (zip_file_get_external_attributes(m_zip.get(), e.index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
                const quint32 mode = attributes >> 16;
                e.unixMode = mode & 0777;
                if ((mode & kTypeMask) == kTypeLink) e.kind = Entry::Link;
                else if ((mode & kTypeMask) == kTypeDir) e.kind = Entry::Folder;
            }
            if (e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'))) e.kind = Entry::Folder;

            // Link targets are read and checked in this pass, so a link pointing out of the folder
            // is refused before anything is written.
            if (e.kind == Entry::Link && !readLinkTarget(&e)) return false;
            // Only plain files count towards the bytes needed; links count with files towards the
            // file total that progress uses when there are no bytes.
            if (e.kind == Entry::File) m_totalBytes += e.size;
            if (e.kind != Entry::Folder) ++m_totalFiles;
            m_entries.push_back(e);
        }
        return nothingUnderALink();
    }

    // An entry under one of the archive's own links would be written wherever the link leads,
    // under a name none of the checks above saw: over a file kept for the user, or twice.
    bool nothingUnderALink()
    {
        QSet<QString> links;
        for (const Entry &e : m_entries)
            if (e.kind == Entry::Link) links.insert(entryKey(e.relative));
        if (links.isEmpty()) return true;
        for (const Entry &e : m_entries) {
            const QString key = entryKey(e.relative);
            // Each prefix of a name that ends just before a slash is looked up: with a link "lib",
            // the entry "lib/x.so" is refused at its first slash.
            for (qsizetype slash = key.indexOf(QLatin1Char('/')); slash >= 0; slash = key.indexOf(QLatin1Char('/'), slash + 1)) {
                if (!links.contains(key.left(slash))) continue;
                fail(QStringLiteral("Архив установки «%1» содержит «%2» внутри ссылки «%3»: файл оказался бы не там, где назван. Установка прервана.")
                         .arg(native(m_archivePath), e.name, key.left(slash)));
                return false;
            }
        }
        return true;
    }

    // On Windows, names that differ only by case are one file, so "Readme.txt" and "README.TXT"
    // give one key.
    static QString entryKey(const QString &relative)
    {
#ifdef Q_OS_WIN
        return relative.toLower();
#else
        return relative;
#endif
    }

    // The sizes the archive states, against the free space of the disk the folder will be on.
    bool enoughSpace()
    {
        // QStorageInfo needs a path that exists, so the nearest existing ancestor of the folder
        // stands in for it.
        QString existing = m_root;
        while (!QFileInfo::exists(existing)) {
            const QString parent = QFileInfo(existing).path();
            if (parent == existing) break;
            existing = parent;
        }
        const QStorageInfo disk(existing);
        const qint64 free = disk.isValid() ? disk.bytesAvailable() : -1;
        // If the free space cannot be read, the run goes on; only the file sizes are compared, so
        // folders and file-system overhead are not counted.
        if (free < 0 || m_totalBytes <= free) return true;
        fail(QStringLiteral("Недостаточно места на диске для установки в «%1»: нужно %2 МБ, свободно %3 МБ. Освободите место "
                            "или выберите другую папку.").arg(native(m_root), megabytes(m_totalBytes), megabytes(free)));
        return false;
    }

    // The user's data already in the folder stays; the archive's copy of it is left out.
    bool leftOut(const Entry &e, const QString &target)
    {
        // Skip patterns always leave a top-level file out; keepIfPresent patterns do so only when
        // the file already exists, so a first installation still gets it.
        const bool skip = matchesInFolder(m_progress.skip, e.relative) ||
                          (matchesInFolder(m_progress.keepIfPresent, e.relative) && QFileInfo(target).exists());
        if (!skip) return false;
        m_result.skippedEntries.append(e.relative);
        if (m_progress.skipped) m_progress.skipped(e.name);
        return true;
    }

    bool readLinkTarget(Entry *e)
    {
#ifndef Q_OS_UNIX
        fail(QStringLiteral("Архив установки «%1» содержит ссылку «%2»; ссылки здесь не поддерживаются. Установка прервана.")
                 .arg(native(m_archivePath), e->name));
        return false;
#else
        ZipFilePtr f(zip_fopen_index(m_zip.get(), e->index, 0));
        if (!f) {
            fail(entryError(e->name, zip_error_code_zip(zip_get_error(m_zip.get()))));
            return false;
        }
        // At most kMaxLinkTarget bytes are read in one call. A NUL byte inside is refused because
        // symlink takes the target as a C string and would cut it there.
        QByteArray target(kMaxLinkTarget, Qt::Uninitialized);
        const zip_int64_t n = zip_fread(f.get(), target.data(), zip_uint64_t(target.size()));
        if (n < 0) {
            fail(entryError(e->name, zip_error_code_zip(zip_file_get_error(f.get()))));
            return false;
        }
        target.truncate(qsizetype(n));
        if (!isSafeLinkTarget(QString::fromUtf8(target)) || target.contains('\0')) {
            fail(QStringLiteral("Архив установки «%1» содержит ссылку «%2» → «%3», которая может вести за пределы папки установки. "
                                "Установка прервана.").arg(native(m_archivePath), e->name, QString::fromUtf8(target)));
            return false;
        }
        e->linkTarget = target;
        return true;
#endif
    }

    bool isInside(const QString &canonicalPath) const
    {
#ifdef Q_OS_WIN
        const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
        const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
        // Comparing against the root plus a slash keeps "/opt/app2" from counting as inside
        // "/opt/app". An empty path, which canonicalFilePath gives for a missing file, is never
        // inside.
        const QString rootSlash = m_canonicalRoot.endsWith(QLatin1Char('/')) ? m_canonicalRoot : m_canonicalRoot + QLatin1Char('/');
        return !canonicalPath.isEmpty() && (canonicalPath.compare(m_canonicalRoot, cs) == 0 || canonicalPath.startsWith(rootSlash, cs));
    }

    // Makes path and its missing parents, remembering which ones this run made. Inside the
    // installation folder the deepest existing folder is checked first to lie inside also after
    // links are followed, so that a link left there earlier cannot carry folders or files out.
    bool makeFolder(const QString &path, bool checkInside)
    {
        // Walks up to the deepest existing ancestor and collects the missing folders top-down: for
        // root/a/b with only root present, missing is root/a, then root/a/b.
        QStringList missing;
        QString p = QDir::cleanPath(path);
        while (!QFileInfo::exists(p)) {
            missing.prepend(p);
            const QString parent = QFileInfo(p).path();
            if (parent == p) break;
            p = parent;
        }
        // Here p is the existing ancestor, resolved through links before anything is made beneath
        // it.
        if (checkInside && !isInside(QFileInfo(p).canonicalFilePath())) {
            fail(QStringLiteral("Папка «%1» ведёт за пределы папки установки; «%2» не записан. Установка прервана.")
                     .arg(native(p), native(path)));
            return false;
        }
        for (const QString &folder : missing) {
            if (!QDir().mkdir(folder)) {
                fail(QStringLiteral("Не удаётся создать папку «%1».").arg(native(folder)));
                return false;
            }
#ifdef Q_OS_UNIX
            ::chmod(QFile::encodeName(folder).constData(), 0755);
#endif
            // Recorded in the order they were made, which removeExtracted walks backwards so that
            // a child folder goes before its parent.
            m_result.createdFolders.append(folder);
        }
        // This also catches a path that already existed as a file, because the loop above made
        // nothing in that case.
        if (!QFileInfo(path).isDir()) {
            fail(QStringLiteral("Не удаётся создать папку «%1»: на её месте файл.").arg(native(path)));
            return false;
        }
        return true;
    }

    // The folder that will hold target, made inside the installation folder.
    bool prepareParent(const QString &target) { return makeFolder(QFileInfo(target).path(), true); }

    // A file already in the place of target is moved aside, so that a cancelled or failed run
    // can put it back: installing again over an installation must not leave it without its files.
    // A link standing there is moved aside itself, never written through.
    bool moveAside(const QString &target)
    {
        const QFileInfo info(target);
        // Anything else standing there, a folder included, is not moved.
        if (!info.isSymLink() && !info.isFile()) return true;
        const QString aside = target + kAside;
        // A leftover aside copy from an earlier run is removed first, as QFile::rename refuses an
        // existing destination.
        QFile::remove(aside);
        if (!renamePath(target, aside)) {
            fail(QStringLiteral("Не удаётся заменить файл «%1».").arg(native(target)));
            return false;
        }
        // Recorded as a pair so that removeExtracted can rename the aside copy back and
        // keepExtracted can delete it.
        m_result.replacedFiles.append({target, aside});
        return true;
    }

    bool writeFile(const Entry &e)
    {
        const QString target = QDir(m_root).filePath(e.relative);
        if (leftOut(e, target)) {
            // A left-out file still counts its stated bytes, so progress still reaches 100
            // percent.
            m_bytesDone += e.size;
            report(0);
            return true;
        }
        if (!prepareParent(target) || !moveAside(target)) return false;
        ZipFilePtr in(zip_fopen_index(m_zip.get(), e.index, 0));
        if (!in) {
            fail(entryError(e.name, zip_error_code_zip(zip_get_error(m_zip.get()))));
            return false;
        }
        QFile out(target);
        // Made for the owner alone; the file's own rights come once it is whole.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            fail(QStringLiteral("Не удаётся записать файл «%1»: %2").arg(native(target), out.errorString()));
            return false;
        }
        // Listed as soon as it exists, so that after a failure mid-copy removeExtracted still
        // deletes the partial file.
        m_result.writtenFiles.append(target);
        QByteArray buffer(kChunk, Qt::Uninitialized);
        qint64 done = 0;
        // With a stated size of 10, the first read asks for 11 bytes. If 10 arrive, the next read
        // asks for 1, gets 0 and ends the loop; 11 bytes would fail at the check below.
        for (;;) {
            // One byte past the stated size is enough to know the entry lies about it.
            const qint64 want = qMin<qint64>(buffer.size(), e.size - done + 1);
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(want));
            if (n < 0) {
                fail(entryError(e.name, zip_error_code_zip(zip_file_get_error(in.get()))));
                return false;
            }
            if (n == 0) break;
            if (done + n > e.size) {
                fail(QStringLiteral("Архив установки «%1» повреждён: «%2» длиннее, чем записано в архиве (%3 байт). "
                                    "Установка прервана.").arg(native(m_archivePath), e.name).arg(e.size));
                return false;
            }
            if (out.write(buffer.constData(), n) != n) {
                fail(QStringLiteral("Не удаётся записать файл «%1»: %2").arg(native(target), out.errorString()));
                return false;
            }
            done += n;
            report(done);
        }
        m_bytesDone += done;
        out.flush();  // a later flush would stamp the current time again
        if (e.mtime >= 0) out.setFileTime(QDateTime::fromSecsSinceEpoch(e.mtime), QFileDevice::FileModificationTime);
        out.close();
        if (out.error() != QFileDevice::NoError) {
            fail(QStringLiteral("Не удаётся записать файл «%1»: %2").arg(native(target), out.errorString()));
            return false;
        }
#ifdef Q_OS_UNIX
        // Any execute bit in the stored mode gives 0755, otherwise 0644, so mode 0 from a non-Unix
        // archive gives 0644; ownerOnly patterns override both with 0600.
        mode_t mode = (e.unixMode & 0111) != 0 ? 0755 : 0644;
        if (matchesInFolder(m_progress.ownerOnly, e.relative)) mode = 0600;
        if (::chmod(QFile::encodeName(target).constData(), mode) != 0) {
            fail(QStringLiteral("Не удаётся установить права файла «%1».").arg(native(target)));
            return false;
        }
#endif
        return true;
    }

    bool writeLink(const Entry &e)
    {
#ifdef Q_OS_UNIX
        const QString target = QDir(m_root).filePath(e.relative);
        // Links go through the same left-out, parent and aside steps as files, and are listed in
        // writtenFiles so that removeExtracted deletes them too.
        if (leftOut(e, target)) return true;
        if (!prepareParent(target) || !moveAside(target)) return false;
        if (::symlink(e.linkTarget.constData(), QFile::encodeName(target).constData()) != 0) {
            fail(QStringLiteral("Не удаётся создать ссылку «%1».").arg(native(target)));
            return false;
        }
        m_result.writtenFiles.append(target);
        return true;
#else
        Q_UNUSED(e);
        return false;  // refused while reading the directory
#endif
    }

    void report(qint64 bytesOfCurrentFile)
    {
        if (!m_progress.overall) return;
        double percent = 100.0;
        // Progress is measured by bytes when any file states a size, otherwise by finished files:
        // with no bytes, 2 of 4 files gives 50.
        if (m_totalBytes > 0) percent = 100.0 * double(m_bytesDone + bytesOfCurrentFile) / double(m_totalBytes);
        else if (m_totalFiles > 0) percent = 100.0 * double(m_filesDone) / double(m_totalFiles);
        m_progress.overall(qBound(0.0, percent, 100.0));
    }

    QString m_archivePath;
    QString m_root;
    QString m_canonicalRoot;
    ExtractProgress m_progress;
    ZipPtr m_zip;
    std::vector<Entry> m_entries;
    QSet<QString> m_names;        // relative names met so far
    QSet<QString> m_folderNames;  // those of them that folder entries gave
    qint64 m_totalBytes = 0;
    qint64 m_bytesDone = 0;
    int m_totalFiles = 0;
    int m_filesDone = 0;
    ExtractResult m_result;
};

}  // namespace

// Returns an empty string for any name splitRelative refuses, and the '/'-joined components
// otherwise: "a\b/./c" gives "a/b/c".
QString safeEntryPath(const QString &entryName)
{
    QStringList parts;
    if (!splitRelative(entryName, &parts)) return QString();
    return parts.join(QLatin1Char('/'));
}

bool isSafeLinkTarget(const QString &target)
{
    // Backslashes are refused outright rather than read as separators. Apart from "." and "./",
    // the target must pass splitRelative: not absolute, no drive, and no component made only of
    // dots.
    if (target.contains(QLatin1Char('\\'))) return false;
    if (target == QStringLiteral(".") || target == QStringLiteral("./")) return true;  // its own folder
    QStringList parts;
    return splitRelative(target, &parts);
}

ExtractResult extractArchive(const QString &archivePath, const QString &folder, const ExtractProgress &progress)
{
    return Extraction(archivePath, folder, progress).run();
}

void removeExtracted(const ExtractResult &result)
{
    // Order matters. Written files are deleted first, freeing their places so the aside copies can
    // be renamed back; then created folders are removed deepest first, and rmdir leaves any folder
    // that is not empty.
    for (const QString &file : result.writtenFiles) QFile::remove(file);
    for (const auto &[file, aside] : result.replacedFiles) renamePath(aside, file);
    for (auto it = result.createdFolders.crbegin(); it != result.createdFolders.crend(); ++it) QDir().rmdir(*it);
}

void keepExtracted(const ExtractResult &result)
{
    // Once the run is kept, the aside copies are no longer needed and are deleted.
    for (const auto &replaced : result.replacedFiles) QFile::remove(replaced.second);
}

bool packArchive(const QString &archivePath, const QStringList &files, QString *error)
{
    auto failWith = [error](const QString &text) {
        if (error) *error = text;
        return false;
    };
    int code = 0;
    // ZIP_TRUNCATE empties any existing archive at this path; nothing reaches the disk until
    // zip_close.
    zip_t *zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) return failWith(QStringLiteral("Не удаётся создать архив «%1»: %2.").arg(native(archivePath), zipErrorText(code)));
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.isFile()) {
            zip_discard(zip);
            return failWith(QStringLiteral("Нет файла «%1».").arg(native(file)));
        }
        zip_source_t *source = zip_source_file(zip, QFile::encodeName(info.absoluteFilePath()).constData(), 0, -1);
        // Each file is stored under its bare file name, so with ZIP_FL_OVERWRITE a later file of
        // the same name from another folder replaces the earlier entry.
        const zip_int64_t index = source ? zip_file_add(zip, info.fileName().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // On failure zip_file_add does not take the source, so it is freed here.
            if (source) zip_source_free(source);
            const QString reason = zipErrorText(zip_error_code_zip(zip_get_error(zip)));
            zip_discard(zip);
            return failWith(QStringLiteral("Не удаётся добавить «%1» в архив: %2.").arg(native(file), reason));
        }
        // The time and the Unix mode are stored so that extraction can restore the modification
        // time and the execute bits; the mode goes in the upper 16 bits, where readDirectory reads
        // it.
        zip_file_set_mtime(zip, zip_uint64_t(index), time_t(info.lastModified().toSecsSinceEpoch()), 0);
#ifdef Q_OS_UNIX
        struct stat st;
        if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(st.st_mode) << 16);
#endif
    }
    // zip_close does the actual writing; when it fails the handle stays open and must be
    // discarded.
    if (zip_close(zip) != 0) {
        const QString reason = zipErrorText(zip_error_code_zip(zip_get_error(zip)));
        zip_discard(zip);
        return failWith(QStringLiteral("Не удаётся записать архив «%1»: %2.").arg(native(archivePath), reason));
    }
    return true;
}

}  // namespace setup
