#pragma once
// Fixtures for the installer's tests: archives made with libzip directly (so that hostile
// names can be written), a temporary home folder, and prompts answered from a script.

#include "prompts.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <list>
#include <optional>

namespace setuptest {

class ZipMaker {
public:
    ZipMaker &file(const QByteArray &name, const QByteArray &data, quint32 mode = 0644, bool stored = false)
    {
        m_items.push_back({name, data, 0100000u | mode, stored});
        return *this;
    }
    ZipMaker &folder(const QByteArray &name)
    {
        m_items.push_back({name, QByteArray(), 0040755u, false});
        return *this;
    }
    ZipMaker &link(const QByteArray &name, const QByteArray &target)
    {
        m_items.push_back({name, target, 0120777u, true});
        return *this;
    }
    bool write(const QString &path) const
    {
        QFile::remove(path);
        int code = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!zip) return false;
        for (const Item &item : m_items) {
            zip_int64_t index = -1;
            if ((item.mode & 0170000u) == 0040000u) {
                index = zip_dir_add(zip, item.name.constData(), ZIP_FL_ENC_UTF_8);
            } else {
                zip_source_t *src = zip_source_buffer(zip, item.data.constData(), zip_uint64_t(item.data.size()), 0);
                index = zip_file_add(zip, item.name.constData(), src, ZIP_FL_ENC_UTF_8);
                if (index >= 0 && item.stored) zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
            }
            if (index < 0) {
                zip_discard(zip);
                return false;
            }
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, item.mode << 16);
        }
        return zip_close(zip) == 0;
    }

private:
    struct Item {
        QByteArray name;
        QByteArray data;
        quint32 mode;
        bool stored;
    };
    std::list<Item> m_items;  // buffers must live until the archive is closed
};

// HOME pointed at a fresh folder, so the INI "registry" and the menu entries land there.
class TempHome {
public:
    TempHome()
    {
        m_old = qgetenv("HOME");
        m_oldConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME")) : std::nullopt;
        m_oldData = qEnvironmentVariableIsSet("XDG_DATA_HOME") ? std::optional(qgetenv("XDG_DATA_HOME")) : std::nullopt;
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }
    ~TempHome()
    {
        qputenv("HOME", m_old);
        if (m_oldConfig) qputenv("XDG_CONFIG_HOME", *m_oldConfig);
        if (m_oldData) qputenv("XDG_DATA_HOME", *m_oldData);
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    std::optional<QByteArray> m_oldConfig;
    std::optional<QByteArray> m_oldData;
};

class ScriptPrompts : public setup::Prompts {
public:
    QList<bool> answers;     // taken in order; a question with none left fails the test
    QString folderToChoose;  // what the folder browser returns
    QStringList questions;   // "title|text"
    QStringList errors;
    QStringList browserTitles;

    bool question(const QString &title, const QString &text) override
    {
        questions << title + QLatin1Char('|') + text;
        if (answers.isEmpty()) {
            qWarning("unexpected question: %s", qPrintable(text));
            return false;
        }
        return answers.takeFirst();
    }
    void error(const QString &text) override { errors << text; }
    QString chooseFolder(const QString &title, const QString &start) override
    {
        Q_UNUSED(start);
        browserTitles << title;
        return folderToChoose;
    }
};

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rewrites the unpacked size the headers of a zip state, local and central alike, as a damaged
// or hostile archive may state it: of the entry `name`, or of every entry.
inline void setStatedSizes(QByteArray &zip, quint32 size, const QByteArray &name = {})
{
    auto patch = [&](const char *signature, int sizeAt, int nameLengthAt, int nameAt) {
        for (qsizetype at = 0; (at = zip.indexOf(QByteArray(signature, 4), at)) >= 0; at += 4) {
            const int length = quint8(zip[at + nameLengthAt]) | quint8(zip[at + nameLengthAt + 1]) << 8;
            if (!name.isEmpty() && zip.mid(at + nameAt, length) != name) continue;
            for (int i = 0; i < 4; ++i) zip[at + sizeAt + i] = char((size >> (8 * i)) & 0xff);
        }
    };
    patch("PK\x03\x04", 22, 26, 30);
    patch("PK\x01\x02", 24, 28, 46);
}

// Every file and folder under root, relative, sorted; links are listed, not followed.
inline QStringList tree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Key=value lines of a desktop entry.
inline QMap<QString, QString> desktopKeys(const QString &path)
{
    QMap<QString, QString> keys;
    for (const QByteArray &line : readFile(path).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) keys.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return keys;
}

}  // namespace setuptest
