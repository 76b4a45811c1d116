// The schema's upgrade at start-up on the 10,000-client demo of version 1, by a step that adds one
// table and one column: the checks and the copy, the step with its commit, and the whole start
// of the program (Program::open) with the upgrade and without it. With --server the database is
// made on the PostgreSQL server named by mirav.ini and libpq.

#include "benchserver.h"
#include "benchutil.h"
#include "demo.h"
#include "program.h"
#include "upgrade.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <optional>

using namespace mirav;
using bench::median;
using bench::ms;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    // The copies of a server database go into the working folder.
    QDir::setCurrent(dir.path());
    const QString path = onServer ? QString() : dir.filePath(QStringLiteral("miravs.mdb"));
    const ConnectionSettings settings = onServer ? servers->make(QStringLiteral("upgrade")) : ConnectionSettings();
    if (onServer && !servers->error().isEmpty()) {
        out << servers->error() << '\n';
        return 1;
    }
    QElapsedTimer t;
    t.start();
    auto counts = createDemoDatabase(path, {10000, 7, QDate::currentDate()}, settings);
    if (!counts) {
        out << counts.status().toString() << '\n';
        return 1;
    }
    out << QStringLiteral("demo 10000 clients (version 1): %1 devices, %2 month rows, created in %3 s")
               .arg(counts->devices).arg(counts->months).arg(t.elapsed() / 1000.0, 0, 'f', 1);
    if (!onServer) out << QStringLiteral(", %1 MB").arg(QFile(path).size() / 1e6, 0, 'f', 1);
    out << '\n';
    out.flush();

    const QVector<SchemaStep> steps = {
        {2, QStringLiteral("таблица «Проба», поле «Проба» в «Фирма»"), [](SchemaChange &c) {
             if (Status st = c.addTable(QStringLiteral("Проба"), {fieldDef(QStringLiteral("Номер"), FieldType::Text, 16),
                                                                   fieldDef(QStringLiteral("Дата"), FieldType::Date)});
                 !st)
                 return st;
             return c.addField(QStringLiteral("Фирма"), fieldDef(QStringLiteral("Проба"), FieldType::Integer));
         }}};
    // Back to version 1, as the demo made it, for the next run.
    const auto downgrade = [&]() -> Status {
        Database db;
        if (Status st = db.open(path, settings, Database::Access::Upgrade); !st) return st;
        for (const QString &s : {QStringLiteral("DROP TABLE \"Проба\""), QStringLiteral("ALTER TABLE \"Фирма\" DROP COLUMN \"Проба\""),
                                 QStringLiteral("UPDATE \"ВерсияБазы\" SET \"Версия\" = 1")})
            if (Status st = db.exec(s); !st) return st;
        for (const QString &bak : QDir(dir.path()).entryList({QStringLiteral("*.bak")})) QFile::remove(dir.filePath(bak));
        return {};
    };

    QVector<double> copyMs, stepMs, totalMs, openUpgradingMs, openMs;
    for (int run = 0; run < 3; ++run) {
        setSchemaSteps(&steps);
        QElapsedTimer whole;
        double stepStart = 0;
        UpgradeOptions o;
        o.folder = dir.path();
        o.stepStarted = [&](const SchemaStep &) { stepStart = ms(whole); };
        whole.start();
        auto r = upgradeDatabase(path, settings, o);
        const double total = ms(whole);
        if (!r || !r->upgraded()) {
            out << "upgrade: " << (r ? QStringLiteral("nothing done") : r.status().toString()) << '\n';
            return 1;
        }
        copyMs << stepStart;
        stepMs << total - stepStart;
        totalMs << total;
        if (Status st = downgrade(); !st) {
            out << st.toString() << '\n';
            return 1;
        }

        // The program as main starts it: the upgrade, then the window on the upgraded database.
        whole.start();
        {
            auto p = Program::open(path, settings);
            if (!p) {
                out << p.status().toString() << '\n';
                return 1;
            }
            openUpgradingMs << ms(whole);
        }
        whole.start();
        {
            auto p = Program::open(path, settings);
            openMs << ms(whole);
        }
        setSchemaSteps(nullptr);
        if (Status st = downgrade(); !st) {
            out << st.toString() << '\n';
            return 1;
        }
    }
    out << QStringLiteral("upgrade 1 -> 2, median of 3: checks and copy %1 ms, step and commit %2 ms, copy + step %3 ms\n")
               .arg(median(copyMs), 0, 'f', 0).arg(median(stepMs), 0, 'f', 0).arg(median(totalMs), 0, 'f', 0);
    out << QStringLiteral("Program::open, median of 3: with the upgrade %1 ms, the same database once upgraded %2 ms\n")
               .arg(median(openUpgradingMs), 0, 'f', 0).arg(median(openMs), 0, 'f', 0);
    return 0;
}
