#pragma once
// `miravdb import`: every row of an old Jet 4 database written into a new database of ours.

#include "database.h"
#include "status.h"

#include <optional>

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace mirav {

class Database;

struct ImportOptions {
    QString password;   // of the old file
    bool force = false; // replace an existing new file, or our tables in the server's database
    // A line saying how far the import has come; called now and then.
    std::function<void(const QString &)> progress;
    // The new database on this server instead of a file.
    std::optional<ConnectionSettings> server;
};

struct ImportedTable {
    QString table;    // ours
    QString source;   // in the old file; empty when it has none
    qint64 read = 0, written = 0, merged = 0;
};

struct ImportReport {
    QVector<ImportedTable> tables;
    // Which old tables were taken for which of ours, columns missing or left over, values that
    // could not be carried and what was done with them, duplicates and how they were resolved.
    QStringList notes;
    qint64 valuesLost = 0;
    int tablesMissing = 0;   // ours that the old file does not have
    int oldTablesLeft = 0;   // the old file's that have no table of ours to go to

    bool everyRowWritten() const;
    bool complete() const { return everyRowWritten() && valuesLost == 0 && tablesMissing == 0 && oldTablesLeft == 0; }
    QString text() const;   // the report the tool prints
};

// Reads `oldPath` and writes `newPath` (SQLite) under a temporary name first, so that a failure
// half-way leaves no new file behind; or writes the server's database in one transaction, so
// that a failure leaves it as it was.
Result<ImportReport> importJet(const QString &oldPath, const QString &newPath, const ImportOptions &options);

// The picture inside an OLE wrapper as Access stores it: a BMP or JPEG found by its signature;
// empty when there is none. Data that already is a picture comes back as it is.
QByteArray imageFromOle(const QByteArray &ole);

} // namespace mirav
