// Field service figures of the assembled program on demo databases of 1,000 and 10,000 clients:
// the start-up verification check, opening a mechanic's plan, filling its six month columns
// (in all and per device) and producing the route sheet as PDF. Other client counts (at most two)
// may be given as arguments.

#include "editplan.h"
#include "field.h"
#include "pechat.h"
#include "programfixture.h"

#include "benchutil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace mirav;
using bench::median;
using bench::ms;
using bench::cpuMs;
using bench::peakRssMb;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    double perDevice[2] = {0, 0};
    int k = 0;
    // Client counts may be given on the command line; 1,000 and 10,000 by default.
    QVector<int> sizes;
    // Each argument is read with toInt, so text that is not a number gives a demo of 0 clients.
    for (const QString &a : app.arguments().mid(1)) sizes << a.toInt();
    if (sizes.isEmpty()) sizes = {1000, 10000};
    for (int clients : sizes) {
        // Only the first two sizes are run, because perDevice has just two slots.
        if (k >= 2) break;
        test::ProgramFixture fx({.now = {}, .demoClients = clients});
        // The device and month-row counts come from the demo the fixture generated.
        out << QStringLiteral("demo %1 clients: %2 devices, %3 month rows\n").arg(clients).arg(fx.demo.devices).arg(fx.demo.months);
        fx.firm({{"Резервирование", 0}, {"БазаТИП", 0}, {"СообщениеПоверки", 1}});
        fx.assemble();   // the window is activated after the check, as at start-up
        Program &p = *fx.program;
        field::TField &f = p.field();

        QElapsedTimer t;
        t.start();
        double cpu = cpuMs();
        const bool overdue = f.verificationCheck();
        // The processor time is the difference of two cpuMs readings taken around the same call as
        // the wall time.
        const double check = ms(t);
        cpu = cpuMs() - cpu;
        // QString::arg fills the lowest placeholder first, so the check time goes to %1, the
        // overdue count to %2 and the processor time to %3.
        out << QStringLiteral("  start-up verification check: %1 ms, processor %3 ms (%2 overdue scales)\n")
                   .arg(check, 0, 'f', 1)
                   .arg(overdue ? p.baza().data().PoverkaVesi.recordCount() : 0)
                   .arg(cpu, 0, 'f', 1);
        p.baza().FormActivate();

        QVector<double> opens, openCpu;
        int rows = 0;
        for (int mechanic = 1; mechanic <= 6; ++mechanic) {
            t.start();
            const double c0 = cpuMs();
            f.showPlan(mechanic);
            opens << ms(t);
            openCpu << cpuMs() - c0;
            // Keeps the largest plan's row count for the report line.
            rows = std::max(rows, f.editPlan()->rows().count());
        }
        out << QStringLiteral("  opening a plan (mechanics 1 to 6, up to %1 devices): median %2 ms (processor %4 ms), slowest %3 ms\n")
                   .arg(rows)
                   .arg(median(opens), 0, 'f', 1)
                   .arg(*std::max_element(opens.begin(), opens.end()), 0, 'f', 1)
                   .arg(median(openCpu), 0, 'f', 1);

        // Every mechanic's first fill writes all his devices' month columns.
        QVector<double> perRow;
        double fill1 = 0, fillCpu = 0;
        int devices1 = 0;
        // Runs from mechanic 6 down to 1, so the last plan shown and filled is mechanic 1's. That
        // plan is the one fill1 and devices1 describe and the one printed as "Plan" below.
        // Processor time is therefore taken only for mechanic 1.
        for (int mechanic = 6; mechanic >= 1; --mechanic) {
            f.showPlan(mechanic);
            const int devices = p.baza().data().Plans.recordCount();
            t.start();
            double cpu = cpuMs();
            const bool filled = f.editPlan()->CreateOplat();
            const double fill = ms(t);
            if (mechanic == 1) fillCpu = cpuMs() - cpu;
            if (!filled) out << QStringLiteral("  fill of mechanic %1 NOT COMPLETED\n").arg(mechanic);
            // Turns milliseconds into microseconds per device; for example, 40 ms over 200 devices
            // gives 200 µs. Mechanics with no devices are left out of the median.
            if (devices) perRow << fill * 1000 / devices;
            fill1 = fill;
            devices1 = devices;
        }
        perDevice[k] = median(perRow);
        out << QStringLiteral("  fill of mechanic 1 (%1 devices): %2 ms, processor %4 ms; per device, median of mechanics 1 to 6: %3 µs\n")
                   .arg(devices1)
                   .arg(fill1, 0, 'f', 1)
                   .arg(perDevice[k], 0, 'f', 1)
                   .arg(fillCpu, 0, 'f', 1);

        t.start();
        // Producing the document separately gives the pagination time and page count. The later
        // PDF save is timed on its own and includes its own layout.
        auto doc = p.pechat().produce(QStringLiteral("Plan"));
        const double paginate = ms(t);
        const QString pdf = fx.t.folder() + QStringLiteral("/plan%1.pdf").arg(clients);
        t.start();
        cpu = cpuMs();
        const Status st = p.pechat().SavePdf(QStringLiteral("Plan"), pdf);
        const double sheet = ms(t);
        cpu = cpuMs() - cpu;
        out << QStringLiteral("  route sheet of mechanic 1 to PDF: %1 ms, processor %6 ms, of it pages %2 ms (%3 pages, %4 KB%5)\n")
                   .arg(sheet, 0, 'f', 1)
                   .arg(paginate, 0, 'f', 1)
                   .arg(doc ? doc->pages.size() : 0)
                   .arg(QFileInfo(pdf).size() / 1024)
                   .arg(st ? QString() : QStringLiteral(", ") + st.toString())
                   .arg(cpu, 0, 'f', 1);
        out << QStringLiteral("  peak RSS so far: %1 MB\n").arg(peakRssMb());
        ++k;
    }
    // The ratio of per-device fill time at the second size to the first. If only one size ran,
    // perDevice[1] stays 0 and the ratio prints 0.00.
    out << QStringLiteral("fill per device, 10,000 / 1,000 clients: %1\n").arg(perDevice[0] > 0 ? perDevice[1] / perDevice[0] : 0, 0, 'f', 2);
    return 0;
}
