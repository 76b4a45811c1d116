// Users figures: one password check at the iteration count of new records, and the event
// monitor opened over 100,000 and 1,000,000 journal lines (reading the journal, laying out and
// painting the grid), the first time and again (every showing reads the journal again), the
// day's lines chosen, and the grid scrolled up.

#include "datamodule.h"
#include "delivered.h"
#include "journaltexts.h"
#include "monitors.h"
#include "passwords.h"
#include "bulkwriter.h"

#include <QApplication>
#include "benchutil.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>

using namespace mirav;
using bench::median;
using bench::ms;

namespace {

// A journal of `lines` lines, 250 a day up to today; the monitor shown over it four times, its
// "За текущий день" chosen, and the grid scrolled up through 2,000 lines. The median showing.
Result<double> measureMonitor(int lines, QTextStream &out)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mdb"));
    {
        Database db;
        if (Status st = createDatabase(db, path, true); !st) return st;
        const QStringList texts = {journal::programStarted(),
                                   journal::databaseBackedUp(),
                                   journal::paymentSaved(QStringLiteral("15"), QStringLiteral("12.03.2024")),
                                   journal::billPrinted(QStringLiteral("Акт работ"), QStringLiteral("7"), QStringLiteral("12.03.2024")),
                                   journal::contractCreated(QStringLiteral("ККМ")),
                                   journal::contractRestored(QStringLiteral("ККМ"), QStringLiteral("ООО Ромашка")),
                                   journal::mechanicCalled(QStringLiteral("3")),
                                   journal::programExited()};
        if (Status st = db.setBulkLoad(true); !st) return st;
        db.begin();
        BulkWriter w(db, QStringLiteral("Журнал"), {"Дата", "Время", "Действие", "Пользователь"});
        const QDate start = QDate::currentDate().addDays(-(lines - 1) / 250);
        for (int i = 0; i < lines; ++i)
            if (Status st = w.add({start.addDays(i / 250), QTime(8, 0).addSecs(i % 250 * 120), texts[i % texts.size()],
                                   QStringLiteral("Сидоров А.В.")});
                !st)
                return st;
        if (Status st = w.flush(); !st) return st;
        if (Status st = db.commit(); !st) return st;
        if (Status st = db.setBulkLoad(false); !st) return st;
    }
    Database db;
    if (Status st = db.open(path); !st) return st;
    DataModule dm(db);
    if (Status st = dm.openAll(); !st) return st;
    QWidget mainWindow;
    TMonitorReport monitor(dm, &mainWindow);
    QVector<double> samples;
    auto show = [&](const QString &what) {
        const qint64 read = dm.MonitorZ.rowsRead();
        QElapsedTimer t;
        t.start();
        monitor.reread();
        const double reading = ms(t);
        monitor.show();
        if (!QTest::qWaitForWindowExposed(&monitor)) return false;
        monitor.DBGrid1->viewport()->repaint();
        QCoreApplication::processEvents();
        const double all = ms(t);
        samples << all;
        out << QStringLiteral("monitor over %1 journal lines, %2: %3 ms (reading %4 ms, %5 lines read, %6 in the grid)\n")
                   .arg(lines)
                   .arg(what)
                   .arg(all, 0, 'f', 1)
                   .arg(reading, 0, 'f', 1)
                   .arg(dm.MonitorZ.rowsRead() - read)
                   .arg(monitor.DBGrid1->model()->rowCount());
        out.flush();
        return true;
    };
    for (int round = 0; round < 4; ++round) {
        if (!show(round == 0 ? QStringLiteral("first showing") : QStringLiteral("next showing"))) return Status::failure(QStringLiteral("not shown"));
        if (round < 3) {
            monitor.hide();
            QCoreApplication::processEvents();
        }
    }
    const double median = bench::median(samples);
    {
        QElapsedTimer t;
        t.start();
        monitor.choose(1);
        monitor.DBGrid1->viewport()->repaint();
        QCoreApplication::processEvents();
        out << QStringLiteral("  \"За текущий день\" chosen: %1 ms, %2 lines\n").arg(ms(t), 0, 'f', 1).arg(monitor.DBGrid1->model()->rowCount());
        monitor.choose(0);
        monitor.reread();
        QCoreApplication::processEvents();
    }
    {
        // Page Up from the newest line until 2,000 lines are in the grid.
        monitor.DBGrid1->setFocus();
        QElapsedTimer t;
        t.start();
        int presses = 0;
        while (monitor.DBGrid1->model()->rowCount() < 2000 && presses < 1000) {
            QTest::keyClick(monitor.DBGrid1, Qt::Key_PageUp);
            QCoreApplication::processEvents();
            ++presses;
        }
        out << QStringLiteral("  scrolled up by Page Up to %1 lines in the grid: %2 presses, %3 ms each\n")
                   .arg(monitor.DBGrid1->model()->rowCount())
                   .arg(presses)
                   .arg(presses ? ms(t) / presses : 0, 0, 'f', 2);
    }
    monitor.hide();
    out.flush();
    return median;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    // Password check.
    {
        const QString record = Passwords::makeRecord(QStringLiteral("пароль оператора"));
        QVector<double> samples;
        bool ok = true;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer t;
            t.start();
            ok = ok && Passwords::verify(QStringLiteral("пароль оператора"), record).ok;
            samples << t.nsecsElapsed() / 1e6;
        }
        out << QStringLiteral("password check at %1 iterations: median %2 ms, min %3 ms (%4)\n")
                   .arg(Passwords::iterations())
                   .arg(median(samples), 0, 'f', 1)
                   .arg(*std::min_element(samples.begin(), samples.end()), 0, 'f', 1)
                   .arg(ok ? QStringLiteral("passed") : QStringLiteral("FAILED"));
        out.flush();
    }

    // The monitor over 100,000 and 1,000,000 lines: every showing reads the journal again.
    double showing[2] = {0, 0};
    const int sizes[2] = {100000, 1000000};
    for (int k = 0; k < 2; ++k) {
        const Result<double> m = measureMonitor(sizes[k], out);
        if (!m) {
            out << m.status().toString() << '\n';
            return 1;
        }
        showing[k] = *m;
    }
    out << QStringLiteral("monitor showing, 1,000,000 lines to 100,000: %1 ms to %2 ms (ratio %3)\n")
               .arg(showing[1], 0, 'f', 1)
               .arg(showing[0], 0, 'f', 1)
               .arg(showing[0] > 0 ? showing[1] / showing[0] : 0, 0, 'f', 2);
    return 0;
}
