// The installer's archive, which may be damaged or made by someone hostile: whatever it holds,
// nothing is written outside the installation folder, no file grows beyond the size the archive
// states for it, the user's data already there stays, and undoing a run leaves the folder as it was.
//
// The first byte of an input says what the folder holds before the run: bit 0 a link "lib"
// that leads outside and the settings "mirav.ini", bit 1 the database "miravs.mdb". The rest is
// the archive; or, when it does not begin as a zip does, a list of entries to make one of, a line
// each: "f|name|content" a file, "d|name|" a folder, "l|name|target" a link, "x|name|content" a
// file whose headers state a size smaller than its content. Mutating names and targets this way
// reaches our checks far more often than mutating the bytes of a zip.

#include "archive.h"
#include "fuzzsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace setup;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(data) == data.size(), path);
}

// A zip made from a list of entries (see above).
QByteArray zipOf(const QByteArray &recipe)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *zip = out ? zip_open_from_source(out, ZIP_TRUNCATE, &error) : nullptr;
    FUZZ_CHECK(zip, QStringLiteral("zip"));
    zip_source_keep(out);
    QList<QByteArray> lying;
    const QList<QByteArray> lines = recipe.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split('|');
        if (f.size() < 3 || f[0].size() != 1 || f[1].isEmpty()) continue;
        const QByteArray name = f[1], content = line.mid(f[0].size() + f[1].size() + 2);
        zip_int64_t index = -1;
        quint32 mode = 0100644;
        if (f[0] == "d") {
            index = zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8);
            mode = 0040755;
        } else {
            // The source owns the copy; libzip keeps no buffer of length 0.
            void *copy = content.isEmpty() ? nullptr : ::malloc(size_t(content.size()));
            if (copy) std::memcpy(copy, content.constData(), size_t(content.size()));
            zip_source_t *src = zip_source_buffer(zip, copy, zip_uint64_t(content.size()), 1);
            if (!src) ::free(copy);
            index = src ? zip_file_add(zip, name.constData(), src, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0 && src) zip_source_free(src);
            if (f[0] == "l") mode = 0120777;
            if (f[0] == "x" && content.size() > 1) lying << name;
            if (index >= 0) zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        if (index >= 0) zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    FUZZ_CHECK(zip_close(zip) == 0, QString::fromUtf8(zip_strerror(zip)));
    QByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
        bytes.resize(qsizetype(st.size));
        bytes.resize(qsizetype(qMax<zip_int64_t>(0, zip_source_read(out, bytes.data(), st.size))));
        zip_source_close(out);
    }
    zip_source_free(out);
    zip_error_fini(&error);
    // Half the size in the local and the central header of each lying entry.
    for (const QByteArray &name : lying) {
        auto patch = [&](const char *signature, int sizeAt, int nameLengthAt, int nameAt) {
            for (qsizetype at = 0; (at = bytes.indexOf(QByteArray(signature, 4), at)) >= 0 && at + nameAt <= bytes.size(); at += 4) {
                const int length = quint8(bytes[at + nameLengthAt]) | quint8(bytes[at + nameLengthAt + 1]) << 8;
                if (bytes.mid(at + nameAt, length) != name) continue;
                quint32 size = 0;
                for (int i = 0; i < 4; ++i) size |= quint32(quint8(bytes[at + sizeAt + i])) << (8 * i);
                size /= 2;
                for (int i = 0; i < 4; ++i) bytes[at + sizeAt + i] = char((size >> (8 * i)) & 0xff);
            }
        };
        patch("PK\x03\x04", 22, 26, 30);
        patch("PK\x01\x02", 24, 28, 46);
    }
    return bytes;
}

// The unpacked size the central directory states for each entry, by the path it unpacks to.
QHash<QString, qint64> statedSizes(const QByteArray &archive)
{
    QHash<QString, qint64> sizes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t *zip = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    if (!zip) {
        if (src) zip_source_free(src);
        zip_error_fini(&error);
        return sizes;
    }
    const zip_int64_t n = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) continue;
        const QString path = safeEntryPath(QString::fromUtf8(st.name));
        if (!path.isEmpty()) sizes.insert(path, qMax(sizes.value(path, 0), qint64(st.size)));
    }
    zip_discard(zip);
    zip_error_fini(&error);
    return sizes;
}

// Every path under root, relative; links listed, never followed.
QStringList tree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

QString tempRoot()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    mirav::fuzz::startApplication();
    static QTemporaryDir work(tempRoot() + QStringLiteral("/mirav-fuzz-archive-XXXXXX"));
    FUZZ_CHECK(work.isValid(), work.path());
    const quint8 before = data[0];
    QByteArray archive = mirav::fuzz::bytes(data + 1, size - 1);
    if (!archive.startsWith("PK")) archive = zipOf(archive);
    const QString archivePath = work.filePath(QStringLiteral("MIRAV.stp"));
    write(archivePath, archive);

    // box/ holds the installation folder and, beside it, what must stay untouched.
    QDir box(work.filePath(QStringLiteral("box")));
    box.removeRecursively();
    FUZZ_CHECK(QDir().mkpath(box.filePath(QStringLiteral("outside"))), box.path());
    const QByteArray keep("не трогать");
    write(box.filePath(QStringLiteral("outside/keep.txt")), keep);
    const QString folder = box.filePath(QStringLiteral("MIRAV"));
    QHash<QString, QByteArray> userFiles;
    if (before & 3) FUZZ_CHECK(QDir().mkpath(folder), folder);
    if (before & 1) {
        FUZZ_CHECK(QFile::link(QStringLiteral("../outside"), folder + QStringLiteral("/lib")), folder);
        userFiles.insert(QStringLiteral("mirav.ini"), "[database]\nengine=sqlite\n");
    }
    if (before & 2) userFiles.insert(QStringLiteral("miravs.mdb"), "данные пользователя");
    for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it) write(folder + u'/' + it.key(), it.value());
    const QStringList boxBefore = tree(box.path());

    ExtractProgress progress;
    progress.keepIfPresent = {QStringLiteral("miravs.mdb"), QStringLiteral("*.bak"), QStringLiteral("mirav.ini")};
    progress.skip = {QStringLiteral("miravs.mdb-wal"), QStringLiteral("miravs.mdb-shm")};
    const ExtractResult r = extractArchive(archivePath, folder, progress);
    FUZZ_CHECK(r.done() || !r.message.isEmpty(), QStringLiteral("отказ без сообщения"));
    if (qEnvironmentVariableIsSet("FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s: %s\n", r.done() ? "распаковано" : "отказ", qPrintable(r.message + tree(folder).join(u' ')));

    // Outside the installation folder nothing changed.
    const QString inside = QStringLiteral("MIRAV/");
    for (const QString &path : tree(box.path()))
        FUZZ_CHECK(path.startsWith(inside) || boxBefore.contains(path) || path == u"MIRAV", QStringLiteral("записано вне папки: ") + path);
    FUZZ_CHECK(tree(box.filePath(QStringLiteral("outside"))) == QStringList{QStringLiteral("keep.txt")}, QStringLiteral("outside"));
    FUZZ_CHECK(readAll(box.filePath(QStringLiteral("outside/keep.txt"))) == keep, QStringLiteral("keep.txt"));

    // Inside, every file is an entry of the archive no longer than it says, and every link stays in.
    const QHash<QString, qint64> sizes = statedSizes(archive);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    for (const QString &path : tree(folder)) {
        const QFileInfo info(folder + u'/' + path);
        if (userFiles.contains(path)) {
            FUZZ_CHECK(!info.isSymLink() && readAll(info.filePath()) == userFiles.value(path), QStringLiteral("заменено: ") + path);
            continue;
        }
        if (path == u"lib" && (before & 1)) continue;
        // What was there before, moved aside while the run may still be undone.
        const QString aside = QStringLiteral(".setup-old");
        if (path.endsWith(aside) && (userFiles.contains(path.chopped(aside.size())) || (path == u"lib.setup-old" && (before & 1))))
            continue;
        if (info.isSymLink()) {
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(info.filePath()).constData(), target, sizeof target);
            FUZZ_CHECK(n > 0 && isSafeLinkTarget(QString::fromUtf8(target, int(n))), QStringLiteral("ссылка ") + path);
            const QString resolved = info.canonicalFilePath();
            FUZZ_CHECK(resolved.isEmpty() || resolved == canonicalFolder || resolved.startsWith(canonicalFolder + u'/'),
                       QStringLiteral("ссылка %1 ведёт в %2").arg(path, resolved));
            continue;
        }
        if (info.isDir()) continue;
        FUZZ_CHECK(sizes.contains(path), QStringLiteral("нет в архиве: ") + path);
        if (sizes.contains(path))
            FUZZ_CHECK(info.size() <= sizes.value(path), QStringLiteral("%1: %2 байт, в архиве %3").arg(path).arg(info.size()).arg(sizes.value(path)));
    }

    // Undoing a run that did not finish gives the folder back as it was.
    if (!r.done()) {
        removeExtracted(r);
        FUZZ_CHECK(tree(box.path()) == boxBefore, tree(box.path()).join(u' ') + QStringLiteral(" ≠ ") + boxBefore.join(u' '));
        for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it)
            FUZZ_CHECK(readAll(folder + u'/' + it.key()) == it.value(), it.key());
    } else {
        keepExtracted(r);
        for (const QString &path : tree(folder)) FUZZ_CHECK(!path.endsWith(QStringLiteral(".setup-old")), path);
    }
    return 0;
}
