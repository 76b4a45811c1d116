// Figures of the assembled program on demo databases of 1,000 and 10,000 clients: the time from
// creating the window to the end of its first activation, and the median time of "Вперёд" (move to the next
// client and refresh everything shown for it). With --server the databases are made on the
// PostgreSQL server named by mirav.ini and libpq; the start-up copy is then pg_dump's.

#include "baza.h"
#include "program.h"
#include "delivered.h"
#include "demo.h"

#include <QApplication>
#include "benchserver.h"
#include "benchutil.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <optional>

using namespace mirav;
using bench::median;
using bench::ms;


int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const bool onServer = app.arguments().contains(QStringLiteral("--server"));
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
    QTemporaryDir dir;
    const QDate today = QDate::currentDate();
    double next[2] = {0, 0};
    int k = 0;
    for (int clients : {1000, 10000}) {
        const QString folder = dir.filePath(QStringLiteral("bench%1").arg(clients));
        QDir().mkpath(folder);
        // A server database's start-up copy goes to the working folder.
        QDir::setCurrent(folder);
        const QString path = onServer ? QString() : QDir(folder).filePath(QStringLiteral("miravs.mdb"));
        const ConnectionSettings settings = onServer ? servers->make(QString::number(clients)) : ConnectionSettings();
        if (onServer && !servers->error().isEmpty()) {
            out << servers->error() << '\n';
            return 1;
        }
        {
            auto counts = createDemoDatabase(path, {clients, 7, today}, settings);
            if (!counts) {
                out << counts.status().toString() << '\n';
                return 1;
            }
            out << QStringLiteral("demo %1 clients: %2 devices, %3 month rows\n").arg(clients).arg(counts->devices).arg(counts->months);
        }
        for (bool backup : {true, false}) {
            Database db;
            if (Status st = db.open(path, settings); !st) {
                out << st.toString() << '\n';
                return 1;
            }
            if (Status st = db.exec(QStringLiteral("UPDATE \"Фирма\" SET \"Резервирование\" = ?, \"БазаТИП\" = 0"), {backup ? 1 : 0}); !st) {
                out << st.toString() << '\n';
                return 1;
            }
            QElapsedTimer t;
            t.start();
            auto program = Program::assemble(db);
            if (!program) {
                out << program.status().toString() << '\n';
                return 1;
            }
            TBaza &baza = program.value()->baza();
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
