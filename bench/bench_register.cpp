// Figures of the assembled program on demo databases of 1,000 and 10,000 clients: the time from
// creating the window to the end of its first activation, and the median time of "Вперёд" (move to the next
// client and refresh everything shown for it). With --server the databases are made on the
// PostgreSQL server named by mirav.ini and libpq; the start-up copy is then pg_dump's.

#include "benchutil.h"
#include "programfixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace mirav;
using bench::median;
using bench::ms;


int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const bool onServer = app.arguments().contains(QStringLiteral("--server"));
    if (onServer) {
        // Demo databases of their own on the server mirav.ini and libpq name, dropped after the run.
        if (const QString why = test::useServer(ConnectionSettings::server(ConnectionSettings::defaultIniPath())); !why.isEmpty()) {
            out << why << '\n';
            return 1;
        }
        out << "PostgreSQL server\n";
    } else {
        out << "SQLite\n";
    }
    double next[2] = {0, 0};
    int k = 0;
    for (int clients : {1000, 10000}) {
        test::ProgramFixture fx({.now = {}, .demoClients = clients});
        // A server database's start-up copy goes to the working folder.
        QDir::setCurrent(fx.t.folder());
        out << QStringLiteral("demo %1 clients: %2 devices, %3 month rows\n").arg(clients).arg(fx.demo.devices).arg(fx.demo.months);
        for (bool backup : {true, false}) {
            // Each start on a connection of its own, the program before it ended.
            fx.baza = nullptr;
            fx.program.reset();
            fx.t.reopen();
            fx.firm({{"Резервирование", backup ? 1 : 0}, {"БазаТИП", 0}});
            QElapsedTimer t;
            t.start();
            TBaza &baza = fx.assemble();
            const double created = ms(t);
            baza.FormActivate();
            out << QStringLiteral("  start-up to first activation%1: %2 ms (window created and refreshed %3 ms)\n")
                       .arg(backup ? QStringLiteral(" with the backup copy") : QStringLiteral(", no backup"))
                       .arg(ms(t), 0, 'f', 1)
                       .arg(created, 0, 'f', 1);
            if (!backup) continue;

            QVector<double> samples;
            const int steps = std::min(400, baza.data().Klient.recordCount() - 1);
            for (int i = 0; i < steps; ++i) {
                t.start();
                baza.ToolButton3Click();
                samples << ms(t);
            }
            next[k] = median(samples);
            out << QStringLiteral("  \"Вперёд\" over %1 clients: median %2 ms, slowest %3 ms\n")
                       .arg(steps)
                       .arg(next[k], 0, 'f', 2)
                       .arg(*std::max_element(samples.begin(), samples.end()), 0, 'f', 2);
        }
        ++k;
    }
    out << QStringLiteral("\"Вперёд\" median, 10,000 / 1,000 clients: %1\n").arg(next[0] > 0 ? next[1] / next[0] : 0, 0, 'f', 2);
    return 0;
}
