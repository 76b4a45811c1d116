// Start-up of the program users run (Program::assemble) on demo databases of 1,000, 10,000 and
// 50,000 clients, each in a fresh process: time to the window shown, time from there to idle
// (the backup copy runs on its own thread and is timed apart), peak memory, memory after 100 ×
// "Вперёд", and what one `Оплата` row costs held in a dataset. Then `mirav` itself, started as a
// process under Xvfb in the database's folder, watched from outside through /proc.
//
//     bench_startup [--keep DIR]     DIR keeps the demo databases between runs

#include "baza.h"
#include "benchutil.h"
#include "datamodule.h"
#include "demo.h"
#include "program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <malloc.h>
#include <unistd.h>

using namespace mirav;
using bench::ms;

namespace {

// VmRSS and VmHWM of a process, in MB.
struct Memory {
    double rss = 0, peak = 0;
};

Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return m;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        if (parts[0] == "VmRSS:") m.rss = parts[1].toDouble() / 1024;
        if (parts[0] == "VmHWM:") m.peak = parts[1].toDouble() / 1024;
    }
    return m;
}

Memory ownMemory() { return memoryOf(getpid()); }

// CPU time of a process so far, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray s = f.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 12 ? rest[11].toLongLong() + rest[12].toLongLong() : -1;
}

QString mb(double v) { return QString::number(v, 'f', 1) + QStringLiteral(" MB"); }

// One database in this process: the figures go to stdout as one block.
int measure(const QString &path)
{
    QTextStream out(stdout);
    QElapsedTimer t;
    t.start();
    auto program = Program::open(path, {});
    if (!program) {
        out << program.status().toString() << '\n';
        return 1;
    }
    Database &db = program.value()->db();
    TBaza &baza = program.value()->baza();
    double backupDone = -1;
    QObject::connect(&baza, &TBaza::backupFinished, [&] { backupDone = ms(t); });
    baza.show();
    const double shown = ms(t);
    while (!baza.firstActivationDone()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    const double idle = ms(t);
    const Memory atIdle = ownMemory();
    out << QStringLiteral("  window shown %1 ms, idle %2 ms after it; RSS when idle %3, peak %4\n")
               .arg(shown, 0, 'f', 0)
               .arg(idle - shown, 0, 'f', 0)
               .arg(mb(atIdle.rss), mb(atIdle.peak));

    while (baza.isBackupRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    if (backupDone >= 0)
        out << QStringLiteral("  backup copy finished %1 ms after the window was shown\n").arg(backupDone - shown, 0, 'f', 0);

    QElapsedTimer steps;
    steps.start();
    for (int i = 0; i < 100; ++i) {
        baza.ToolButton3Click();
        QCoreApplication::processEvents();
    }
    const double stepMs = ms(steps) / 100;
    const Memory afterSteps = ownMemory();
    out << QStringLiteral("  after 100 × \"Вперёд\" (%1 ms each): RSS %2, peak %3\n")
               .arg(stepMs, 0, 'f', 1)
               .arg(mb(afterSteps.rss), mb(afterSteps.peak));

    // One dataset holding the whole of `Оплата`: what a row costs.
    malloc_trim(0);
    const double before = ownMemory().rss;
    {
        Dataset months(db, QStringLiteral("months"), QStringLiteral("Оплата"), Dataset::Writes::Batch);
        months.open();
        const int rows = months.recordCount();
        malloc_trim(0);
        const double held = ownMemory().rss - before;
        out << QStringLiteral("  all %1 rows of Оплата in one dataset: %2 more RSS, %3 bytes per row\n")
                   .arg(rows)
                   .arg(mb(held))
                   .arg(rows ? held * 1024 * 1024 / rows : 0, 0, 'f', 0);
    }
    out.flush();
    program.value().reset();
    return 0;
}

// `mirav` under its own Xvfb, started in the database's folder.
void measureProcess(const QString &folder, QTextStream &out)
{
    const QString mirav = QCoreApplication::applicationDirPath() + QStringLiteral("/mirav");
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() || xwininfo.isEmpty() || !QFileInfo::exists(mirav)) {
        out << QStringLiteral("  as a process: skipped (Xvfb, xwininfo or mirav missing)\n");
        return;
    }
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb.waitForReadyRead(10000)) {
        out << QStringLiteral("  as a process: Xvfb did not start\n");
        return;
    }
    const QString display = u':' + QString::fromLatin1(xvfb.readAllStandardOutput()).trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(folder);
    app.setProgram(mirav);
    QElapsedTimer t;
    t.start();
    app.start();
    app.waitForStarted();
    const qint64 pid = app.processId();

    auto windowShown = [&]() {
        QProcess w;
        w.setProcessEnvironment(env);
        w.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
        w.waitForFinished(2000);
        return QString::fromUtf8(w.readAllStandardOutput()).contains(QStringLiteral("\"Мирав"));
    };
    double shown = -1, lastBusy = 0;
    qint64 ticks = 0;
    Memory peak;
    const long hz = sysconf(_SC_CLK_TCK);
    while (t.elapsed() < 120000 && app.state() == QProcess::Running) {
        QThread::msleep(20);
        const qint64 now = cpuTicks(pid);
        const Memory m = memoryOf(pid);
        if (m.peak > 0) peak = m;
        if (now > ticks) {
            ticks = now;
            lastBusy = ms(t);
        }
        if (shown < 0 && windowShown()) shown = ms(t);
        // Idle: shown, and no CPU time taken for a whole second.
        if (shown >= 0 && ms(t) - lastBusy > 1000) break;
    }
    out << QStringLiteral("  as a process under Xvfb: window shown %1 ms, CPU idle %2 ms after it (backup copy included), "
                          "CPU %3 s; RSS when idle %4, peak %5\n")
               .arg(shown, 0, 'f', 0)
               .arg(std::max(0.0, lastBusy - shown), 0, 'f', 0)
               .arg(double(ticks) / hz, 0, 'f', 2)
               .arg(mb(peak.rss), mb(peak.peak));
    app.terminate();
    if (!app.waitForFinished(5000)) app.kill();
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--measure") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return measure(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir temp;
    QString root = temp.path();
    if (argc == 3 && qstrcmp(argv[1], "--keep") == 0) root = QString::fromLocal8Bit(argv[2]);

    for (int clients : {1000, 10000, 50000}) {
        const QString folder = QStringLiteral("%1/clients%2").arg(root).arg(clients);
        const QString path = folder + QStringLiteral("/miravs.mdb");
        QDir().mkpath(folder);
        if (!QFileInfo::exists(path)) {
            auto counts = createDemoDatabase(path, {clients, 7, QDate::currentDate()});
            if (!counts) {
                out << counts.status().toString() << '\n';
                return 1;
            }
        }
        Database db;
        if (Status st = db.open(path); !st) {
            out << st.toString() << '\n';
            return 1;
        }
        // The firm as delivered: copy at start-up, cash registers, monthly layout.
        db.exec(QStringLiteral("UPDATE \"Фирма\" SET \"Резервирование\" = 1, \"БазаТИП\" = 0, \"ЕжемесячнаяОплата\" = 1"));
        QSqlQuery *q = nullptr;
        db.exec(QStringLiteral("SELECT (SELECT count(*) FROM \"Оплата\"), (SELECT count(*) FROM \"Платёжка\"), "
                               "(SELECT count(*) FROM \"Журнал\")"),
                {}, &q);
        q->next();
        out << QStringLiteral("%1 clients (%2 month rows, %3 payment documents, %4 journal lines, file %5):\n")
                   .arg(clients)
                   .arg(q->value(0).toInt())
                   .arg(q->value(1).toInt())
                   .arg(q->value(2).toInt())
                   .arg(mb(QFileInfo(path).size() / 1048576.0));
        q->finish();
        db.close();
        out.flush();

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), path});
        child.waitForFinished(-1);
        measureProcess(folder, out);
        out.flush();
    }
    return 0;
}
