// Data layer figures on demo databases of 1,000 and 10,000 clients: creation time, opening every
// dataset of the main window, narrowing `Оплата` to one device and month, peak memory. With
// --server the databases are made on the PostgreSQL server named by mirav.ini and libpq.

#include "datamodule.h"
#include "dates.h"
#include "delivered.h"
#include "demo.h"

#include <QCoreApplication>
#include "benchserver.h"
#include "benchutil.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <optional>
#include <sys/resource.h>

using namespace mirav;
using bench::median;
using bench::ms;

namespace {
// The peak resident set size of the whole process as getrusage reports it; the caller treats it as
// kilobytes and divides by 1024 for megabytes. Being a peak, the figure printed after the
// 10,000-client pass also covers whatever the 1,000-client pass held.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const bool onServer = app.arguments().contains(QStringLiteral("--server"));
    // Built only with --server; its error is checked once after construction and again after each
    // make, since either step can fail on its own.
    std::optional<bench::ServerDatabases> servers;
    if (onServer) {
        servers.emplace();
        if (!servers->error().isEmpty()) {
            out << servers->error() << '\n';
            return 1;
        }
        out << "PostgreSQL server\n";
    } else {
        out << "SQLite\n";
    }
    // Both SQLite files live in this folder and go when it is destroyed at the end of main.
    QTemporaryDir dir;
    const QDate today = QDate::currentDate();
    // Slot 0 holds the 1,000-client median and slot 1 the 10,000-client one, filled in loop order
    // through k; the last line divides slot 1 by slot 0.
    double narrowMedian[2] = {0, 0};
    int k = 0;
    for (int clients : {1000, 10000}) {
        // On the server the path stays empty and the settings carry the connection; on SQLite the
        // settings are default and the path names a file such as bench1000.mdb in the temporary
        // folder.
        const QString path = onServer ? QString() : dir.filePath(QStringLiteral("bench%1.mdb").arg(clients));
        const ConnectionSettings settings = onServer ? servers->make(QString::number(clients)) : ConnectionSettings();
        if (onServer && !servers->error().isEmpty()) {
            out << servers->error() << '\n';
            return 1;
        }
        QElapsedTimer t;
        {
            t.start();
            // The timer covers the demo creation alone; an error status ends the run with exit
            // code 1 before anything is printed for this size.
            auto counts = createDemoDatabase(path, {clients, 7, today}, settings);
            if (!counts) {
                out << counts.status().toString() << '\n';
                return 1;
            }
            out << QStringLiteral("demo %1 clients: %2 devices, %3 month rows, created in %4 s\n")
                       .arg(clients).arg(counts->devices).arg(counts->months).arg(t.elapsed() / 1000.0, 0, 'f', 2);
        }
        // A fresh connection opens what was just made, so the opening figure does not reuse the
        // creating one.
        Database db;
        if (Status st = db.open(path, settings); !st) {
            out << st.toString() << '\n';
            return 1;
        }
        DataModule dm(db);
        // Restarted here, so the figure covers openAll and the five recordCount reads together.
        t.start();
        if (Status st = dm.openAll(); !st) {
            out << st.toString() << '\n';
            return 1;
        }
        // Opening as the main window does: the register views read, the rest narrowed first.
        dm.Klient.recordCount();
        dm.KKMcount.recordCount();
        dm.KKM1.recordCount();
        dm.Rekvesit.recordCount();
        dm.ListUslugi.recordCount();
        out << QStringLiteral("  open every dataset and read the register views: %1 ms\n").arg(t.nsecsElapsed() / 1e6, 0, 'f', 1);

        // Twenty month cells per device, as the grid narrows them.
        QVector<int> devices;
        // The step keeps the sample near 300 devices: with 1,000 devices it is 3, giving indices
        // 0, 3, …, 999 (334 devices); with fewer than 600 it is 1 and every device is used.
        for (int i = 0; i < dm.KKMcount.recordCount(); i += std::max(1, dm.KKMcount.recordCount() / 300))
            devices << dm.KKMcount.valueAt(i, dm.KKMcount.fieldIndex("№")).toInt();
        QVector<double> samples;
        // Cell m shows the month first.addMonths(m - 8): m = 0 is eight months back, m = 8 the
        // current month, m = 19 eleven months ahead.
        const QDate first(today.year(), today.month(), 1);
        for (int device : devices) {
            for (int m = 0; m < 20; ++m) {
                const QDate month = first.addMonths(m - 8);
                Dataset *cell = dm.oplata[m];
                QElapsedTimer one;
                one.start();
                // Each sample times the filter change and the count it forces, as one narrowing.
                cell->setFilter(QStringLiteral("[Месяц] = '%1' And [Код] = '%2'").arg(monthLabel(month.year(), month.month())).arg(device));
                const int n = cell->recordCount();
                samples << one.nsecsElapsed() / 1e6;
                // Every device and month in the demo must give exactly one row; any other count
                // ends the run with exit code 1 rather than timing a wrong result.
                if (n != 1) {
                    out << "unexpected row count " << n << '\n';
                    return 1;
                }
            }
        }
        narrowMedian[k++] = median(samples);
        out << QStringLiteral("  narrow Оплата to one device and month: median %1 ms over %2 narrowings\n")
                   .arg(median(samples), 0, 'f', 4).arg(samples.size());
        out << QStringLiteral("  peak memory so far: %1 MB\n").arg(peakKb() / 1024.0, 0, 'f', 1);
        out.flush();
    }
    // For example, medians of 0.050 ms and 0.040 ms print 1.25.
    out << QStringLiteral("ratio of narrowing medians 10,000 / 1,000: %1\n").arg(narrowMedian[1] / narrowMedian[0], 0, 'f', 2);
    return 0;
}
