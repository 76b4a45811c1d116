// `miravdb import` of an old-style 10,000-client file (made from `miravdb demo` by sqlite2jet.py,
// encoded and with a password): wall time and peak memory of the import next to the time the
// demo takes to write the same rows.
//
//   bench_import [--clients N]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    int code = -1;
    double seconds = 0;
    long peakKb = 0;
};

// Runs a program quietly and measures it alone (its own rusage, not the bench's).
Run run(const QStringList &argv)
{
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<QByteArray> bytes;
        for (const QString &a : argv) bytes.push_back(a.toLocal8Bit());
        std::vector<char *> args;
        for (auto &b : bytes) args.push_back(b.data());
        args.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    Run r;
    int status = 0;
    rusage use{};
    if (pid > 0 && wait4(pid, &status, 0, &use) == pid) {
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.peakKb = use.ru_maxrss;
    }
    r.seconds = t.nsecsElapsed() / 1e9;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    int clients = 10000;
    const QStringList args = app.arguments();
    if (const int i = args.indexOf(QStringLiteral("--clients")); i > 0 && i + 1 < args.size()) clients = args[i + 1].toInt();

    const QString bin = QCoreApplication::applicationDirPath();
    const QString miravdb = bin + QStringLiteral("/miravdb");
    const QString converter = QStringLiteral(MIRAV_SOURCE_DIR "/tools/miravdb/tests/fixtures/sqlite2jet.py");
    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo.mdb")), old = dir.filePath(QStringLiteral("old.mdb")),
                  imported = dir.filePath(QStringLiteral("new.mdb"));

    const Run d = run({miravdb, QStringLiteral("demo"), demo, QStringLiteral("--clients"), QString::number(clients)});
    if (d.code != 0) {
        out << "miravdb demo failed\n";
        return 1;
    }
    out << QStringLiteral("miravdb demo --clients %1: %2 s, peak %3 MB\n").arg(clients).arg(d.seconds, 0, 'f', 1).arg(d.peakKb / 1024.0, 0, 'f', 1);
    const Run c = run({QStringLiteral("python3"), converter, demo, old, QStringLiteral("--clients-table"), QStringLiteral("Абоненты"),
                       QStringLiteral("--devices-table"), QStringLiteral("Техника"), QStringLiteral("--db-key"), QStringLiteral("5A3C1B2F"),
                       QStringLiteral("--password"), QStringLiteral("530741qmur"), QStringLiteral("-q")});
    if (c.code != 0) {
        out << "sqlite2jet.py failed (python3 needed)\n";
        return 1;
    }
    out << QStringLiteral("old-style file: %1 MB, encoded, with a password\n").arg(QFileInfo(old).size() / 1048576.0, 0, 'f', 1);
    const Run i = run({miravdb, QStringLiteral("import"), old, imported, QStringLiteral("--password"), QStringLiteral("530741qmur")});
    out << QStringLiteral("miravdb import: exit %1, %2 s, peak %3 MB; %4 × the demo's time\n")
               .arg(i.code)
               .arg(i.seconds, 0, 'f', 1)
               .arg(i.peakKb / 1024.0, 0, 'f', 1)
               .arg(d.seconds > 0 ? i.seconds / d.seconds : 0, 0, 'f', 2);
    return i.code == 0 ? 0 : 1;
}
