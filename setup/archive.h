#pragma once
// Reading and writing the installer's zip archive.

#include <QString>
#include <QStringList>

#include <functional>

namespace setup {

// The entry's path relative to the target folder with '/' separators, or an empty string when
// the name is absolute, names a drive or climbs with "..": such an entry would land outside.
QString safeEntryPath(const QString &entryName);
// A link is made only when its target is relative and goes down from the link's folder; a
// target with ".." is refused even when it would stay inside, since a chain of links can make
// ".." climb further than it reads.
bool isSafeLinkTarget(const QString &target);

struct ExtractProgress {
    // Before each file, with the entry's name; returning false stops before that file.
    std::function<bool(const QString &entryName)> file;
    // Overall progress, 0..100.
    std::function<void(double percent)> overall;
    // Entries whose file, when already present, is the user's data and stays: name patterns
    // ("*.bak") of files in the folder itself.
    QStringList keepIfPresent;
    // Entries never written, patterns as above.
    QStringList skip;
    // An entry left out for one of the two reasons above, with its name.
    std::function<void(const QString &entryName)> skipped;
    // Files of the folder itself written for their owner only (0600), patterns as above. Every
    // other file gets 0755 when the archive marks it executable and 0644 otherwise, and a folder
    // made gets 0755: nothing unpacked is writable by group or others, whatever the archive says.
    QStringList ownerOnly;
};

struct ExtractResult {
    enum Outcome { Done, Cancelled, Failed };
    Outcome outcome = Failed;
    QString message;             // Russian, when Failed
    QStringList writtenFiles;    // absolute paths of the files (and links) this run wrote
    QStringList createdFolders;  // absolute paths of the folders this run made, parents first
    // Files that were there before and were replaced: (path, where their earlier content waits).
    QList<QPair<QString, QString>> replacedFiles;
    QStringList skippedEntries;  // entries left out to keep the user's data
    bool done() const { return outcome == Done; }
};

// Extracts every entry of the archive into folder, making the folder and sub-folders as needed.
// The names and link targets of all entries are checked before anything is written.
ExtractResult extractArchive(const QString &archivePath, const QString &folder, const ExtractProgress &progress = {});

// Removes what an extraction wrote: its files, then the folders it made once they are empty.
// Files that were there before stay, and those it replaced get their earlier content back.
void removeExtracted(const ExtractResult &result);
// Makes a finished extraction final: the earlier content of the files it replaced is dropped.
void keepExtracted(const ExtractResult &result);

// Writes a zip with the given files at its root, keeping their permissions and times.
bool packArchive(const QString &archivePath, const QStringList &files, QString *error);

}  // namespace setup
