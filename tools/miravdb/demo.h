#pragma once
// Realistic, deterministic demo data for trying the program and for benchmarks.

#include "database.h"

#include <QDate>

namespace mirav {

struct DemoOptions {
    int clients = 300;
    quint64 seed = 1;
    QDate today;   // the month window and the dates follow it; null: Clock::today()
};

struct DemoCounts {
    int clients = 0, devices = 0, payments = 0, months = 0, bills = 0, lines = 0, letters = 0, calls = 0, journal = 0;
    int drives = 0;   // fiscal drives, replaced ones included
};

// Fills an open database made by createDatabase() in one transaction.
Result<DemoCounts> fillDemo(Database &db, const DemoOptions &options);

// A new demo database (a file replacing one of that name, or on a server, a database holding no
// tables of ours), closed again when done.
Result<DemoCounts> createDemoDatabase(const QString &path, const DemoOptions &options,
                                      const ConnectionSettings &settings = {});

} // namespace mirav
