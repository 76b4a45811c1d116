// Fiscal drive figures of the assembled program on demo databases of 1,000 and 10,000 clients:
// the start-up count of drives ending soon, the device panel's line on a change of device, and
// the list "ФН с истекающим сроком" up to its preview (read, sort, pages) and as PDF. Other client
// counts (at most two) may be given as arguments; --pdf DIR keeps the lists' PDF files there.

#include "baza.h"
#include "fiscal.h"
#include "pechat.h"
#include "programfixture.h"

#include "benchutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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
    const QString pdfDir = bench::pdfFolder(app.arguments());
    QVector<int> sizes;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--pdf") ++i;
        else sizes << args[i].toInt();
    }
    if (sizes.isEmpty()) sizes = {1000, 10000};
    double counts[2] = {0, 0}, previews[2] = {0, 0};
    int k = 0;
    for (int clients : sizes) {
        if (k >= 2) break;
        test::ProgramFixture fx({.now = {}, .demoClients = clients});
        out << QStringLiteral("demo %1 clients: %2 devices, %3 fiscal drives\n").arg(clients).arg(fx.demo.devices).arg(fx.demo.drives);
        fx.firm({{"Резервирование", 0}, {"БазаТИП", 0}, {"СообщениеПоверки", 0}, {"СообщениеФН", 1}});
        fx.assemble();
        Program &p = *fx.program;
        field::TFiscal &f = p.fiscal();
        test::RecordingOutput output;
        p.pechat().setOutput(&output);

        // The start-up count: every working cash register read and its drive's end worked out.
        QVector<double> times, cpus;
        field::DriveCounts c;
        int registers = 0;
        for (int run = 0; run < 7; ++run) {
            QElapsedTimer t;
            t.start();
            const double c0 = cpuMs();
            c = *f.startupCount();
            times << ms(t);
            cpus << cpuMs() - c0;
        }
        counts[k] = median(times);
        registers = p.baza().data().SrokiFN.setFilter({}) ? p.baza().data().SrokiFN.recordCount() : -1;
        out << QStringLiteral("  start-up count over %1 working cash registers: first %2 ms, median of 7 %3 ms (processor %4 ms); "
                              "ending %5, ended %6\n")
                   .arg(registers)
                   .arg(times.first(), 0, 'f', 1)
                   .arg(counts[k], 0, 'f', 1)
                   .arg(median(cpus), 0, 'f', 1)
                   .arg(c.expiring)
                   .arg(c.expired);

        // The panel's line on a change of device: one device's drives read again.
        Dataset &kkm = p.baza().data().KKM;
        kkm.setFilter({});
        QVector<double> lines;
        for (int n = 1; n <= std::min(kkm.recordCount(), 200); n += 3) {
            kkm.setRecNo(n);
            QElapsedTimer t;
            t.start();
            f.deviceShown();
            lines << ms(t) * 1000;
        }
        out << QStringLiteral("  device panel line: median %1 µs over %2 devices\n").arg(median(lines), 0, 'f', 0).arg(lines.size());

        // The list up to its preview, as the menu item runs it.
        QVector<double> runs, runCpu;
        for (int run = 0; run < 5; ++run) {
            output.previews.clear();   // only the last preview is counted; the others would weigh on the RSS
            QElapsedTimer t;
            t.start();
            const double c0 = cpuMs();
            f.reportFiscalDrives();
            runs << ms(t);
            runCpu << cpuMs() - c0;
        }
        previews[k] = median(runs);
        out << QStringLiteral("  list \"ФН с истекающим сроком\" to its preview: median of 5 %1 ms (processor %2 ms), %3 pages\n")
                   .arg(previews[k], 0, 'f', 1)
                   .arg(median(runCpu), 0, 'f', 1)
                   .arg(output.previews.isEmpty() ? 0 : output.previews.last().pages.size());
        const QString pdf = QDir(pdfDir.isEmpty() ? fx.t.folder() : pdfDir).filePath(QStringLiteral("fn%1.pdf").arg(clients));
        QElapsedTimer t;
        t.start();
        const Status st = p.pechat().SavePdf(QStringLiteral("ReportFN"), pdf);
        out << QStringLiteral("  the same list to PDF: %1 ms, %2 KB%3\n")
                   .arg(ms(t), 0, 'f', 1)
                   .arg(QFileInfo(pdf).size() / 1024)
                   .arg(st ? QString() : QStringLiteral(", ") + st.toString());
        out << QStringLiteral("  peak RSS so far: %1 MB\n").arg(peakRssMb());
        p.pechat().setOutput(nullptr);
        ++k;
    }
    if (k == 2)
        out << QStringLiteral("ratio %1 / %2 clients: start-up count %3, list to preview %4\n")
                   .arg(sizes[1])
                   .arg(sizes[0])
                   .arg(counts[0] > 0 ? counts[1] / counts[0] : 0, 0, 'f', 2)
                   .arg(previews[0] > 0 ? previews[1] / previews[0] : 0, 0, 'f', 2);
    return 0;
}
