// miravdb: creates a database, fills demo data, checks a file or a server's database. The
// program itself never creates or alters tables; this tool does.

#include "accounts.h"
#include "delivered.h"
#include "demo.h"
#include "importjet.h"
#include "upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

using namespace mirav;

namespace {

// A function-local static, so the stream over standard output is made on first use and every
// caller shares one buffer. Text from different functions therefore stays in order, but it reaches
// the terminal only when someone flushes.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}
// A separate static stream and buffer over standard error. How its lines interleave with those of
// out() depends on where each stream is flushed.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// The same text goes to standard output for --help (exit 0) and to standard error through usage()
// (exit 2). The flush makes it appear before the caller returns.
void printUsage(QTextStream &s)
{
    s << "Использование:\n"
             "  miravdb create FILE [--force]\n"
             "  miravdb demo FILE [--clients N] [--seed S] [--force]\n"
             "  miravdb check FILE\n"
             "  miravdb upgrade FILE\n"
             "  miravdb import OLD.mdb NEW.mdb [--password P] [--force]\n"
             "  miravdb user FILE list\n"
             "  miravdb user FILE add \"ИМЯ\" РОЛЬ\n"
             "  miravdb user FILE passwd \"ИМЯ\"\n"
             "  miravdb user FILE remove \"ИМЯ\"\n"
             "Пароль читается с терминала без отображения или строкой со стандартного ввода.\n"
             "Роли: Администратор, Бухгалтер, Оператор, Механик, Программист. Вместо повторяющегося\n"
             "имени можно указать номер учётной записи: №3.\n"
             "Вместо файла ключ --server: база данных на сервере PostgreSQL из mirav.ini\n"
             "(или PGHOST, PGPORT, PGDATABASE, PGUSER, pg_service.conf, ~/.pgpass):\n"
             "  miravdb create --server [--force], miravdb demo --server [--clients N],\n"
             "  miravdb check --server, miravdb upgrade --server,\n"
             "  miravdb import OLD.mdb --server [--password P] [--force],\n"
             "  miravdb user --server list (и другие команды user).\n"
             "  miravdb --help\n";
    s.flush();
}

// A usage error: one line naming what is wrong, then the usage, all on standard error.
int usage(const QString &reason = {})
{
    if (!reason.isEmpty()) err() << reason << '\n';
    printUsage(err());
    // Exit code 2 marks a command-line mistake, apart from 1 for a failed operation (fail) and 3
    // for an import with losses.
    return 2;
}

// Prints the Status message and, only when there is one, its detail indented on the next line,
// then flushes. Every caller returns its 1 as the exit code.
int fail(const Status &st)
{
    err() << "Ошибка: " << st.message() << '\n';
    if (!st.detail().isEmpty()) err() << "  " << st.detail() << '\n';
    err().flush();
    return 1;
}

// miravdb import OLD NEW [--password P] [--force]: exit 0 when every row and value was carried,
// 3 when the new database was written with losses the report names, 1 when nothing was written.
int importCommand(const QString &oldFile, QStringList args)
{
    // Defaults first; the arguments below fill in the target, password and force flag.
    ImportOptions o;
    // removeAll takes --server out wherever it stands among the remaining arguments, so it may
    // come before or after the options. Its presence selects the server from the default ini file,
    // and then no new file name is expected.
    if (args.removeAll(QStringLiteral("--server")) > 0) o.server = ConnectionSettings::server(ConnectionSettings::defaultIniPath());
    // Without --server the next argument must be the new file. A leading '-' means an option came
    // first, so "import old.mdb --force" is refused rather than writing a file called "--force".
    if (!o.server && (args.isEmpty() || args.first().startsWith(u'-')))
        return usage(QStringLiteral("import: не указан файл новой базы данных."));
    const QString newFile = o.server ? QString() : args.takeFirst();
    // The settings file's password is the default, read even for a file target; a later --password
    // on the command line overrides it.
    o.password = ConnectionSettings::load(ConnectionSettings::defaultIniPath()).password;
    // --password consumes the argument after it. A trailing --password with nothing after it fails
    // the i + 1 check and falls to the unknown-parameter branch.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--force") {
            o.force = true;
        } else if (args[i] == u"--password" && i + 1 < args.size()) {
            o.password = args[++i];
        } else {
            return usage(QStringLiteral("import: неизвестный параметр «%1».").arg(args[i]));
        }
    }
    // The progress line is rewritten in place on a terminal and left out of a redirected log.
    // Standard error is the reader's while it reads.
    const bool terminal = isatty(fileno(stdout));
    // Off a terminal o.progress stays empty, so no progress lines reach a redirected log.
    if (terminal)
        o.progress = [](const QString &line) {
            // '\r' returns to the start of the line, and the trailing spaces cover what a longer
            // previous line left behind.
            out() << '\r' << line << QStringLiteral("          ");
            out().flush();
        };
    QElapsedTimer timer;
    timer.start();
    auto report = importJet(oldFile, newFile, o);
    if (terminal) {
        // Blanks the progress line with 60 spaces and returns to column zero, so the report starts
        // on a clean line.
        out() << '\r' << QString(60, u' ') << '\r';
        out().flush();
    }
    // A failed import prints only the error and exits 1; no report text is written.
    if (!report) return fail(report.status());
    out() << report->text();
    // Milliseconds divided by 1000 and shown with one decimal: 12340 ms prints as "12.3".
    out() << QStringLiteral("Создана база данных %1 за %2 с.\n")
                 .arg(o.server ? QStringLiteral("на сервере") : QFileInfo(newFile).absoluteFilePath())
                 .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    out().flush();
    // complete() false means the database was written with losses named in the report, hence 3
    // instead of 0.
    return report->complete() ? 0 : 3;
}

// miravdb upgrade FILE: what the program does at start-up with an older database, a line for
// each step.
int upgradeCommand(const QString &file, const ConnectionSettings &settings, const QStringList &args)
{
    // Any leftover argument is refused; only the first one is named.
    if (!args.isEmpty()) return usage(QStringLiteral("upgrade: неизвестный параметр «%1».").arg(args.first()));
    UpgradeOptions o;
    // A SQLite file uses its own directory, made absolute so a relative FILE works too. A server
    // database has no file, so the current directory is used.
    o.folder = settings.engine == Engine::SQLite ? QFileInfo(file).absolutePath() : QDir::currentPath();
    // Called before each step runs, printing the version pair it moves between: a step with
    // version 5 prints "4 → 5". The flush shows the line even if the step then takes long or
    // fails.
    o.stepStarted = [](const SchemaStep &step) {
        out() << QStringLiteral("Версия %1 → %2: %3\n").arg(step.version - 1).arg(step.version).arg(step.summary);
        out().flush();
    };
    QElapsedTimer timer;
    timer.start();
    auto r = upgradeDatabase(file, settings, o);
    if (!r) return fail(r.status());
    // Nothing to do: r->reached is printed as the current version, no copy is named, and the exit
    // code is still 0.
    if (!r->upgraded()) {
        out() << QStringLiteral("База данных %1 — версии %2, последней, какую знает программа: обновлять нечего.\n")
                     .arg(r->database)
                     .arg(r->reached);
        return 0;
    }
    // The copy path is printed only when an upgrade actually took place.
    out() << QStringLiteral("Резервная копия прежней базы: %1\n").arg(r->copy);
    out() << QStringLiteral("База данных %1 обновлена с версии %2 до версии %3 за %4 с.\n")
                 .arg(r->database)
                 .arg(r->found)
                 .arg(r->reached)
                 .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    return 0;
}

// One line of standard input; on a terminal it is typed without being shown.
QString readLine(const char *prompt, bool terminal)
{
    // Zero-initialised; filled by tcgetattr and restored only on a terminal.
    termios saved{};
    if (terminal) {
        // The prompt goes to standard error, so standard output can be redirected without catching
        // it.
        err() << prompt;
        err().flush();
        // The current modes are saved, and only ECHO is cleared from a copy. Line editing and
        // Enter keep working, and TCSANOW applies the change at once.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    // The saved modes are restored. The newline stands in for the Enter that was not echoed, so
    // the next output starts on its own line.
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err() << '\n';
        err().flush();
    }
    return line;
}

std::optional<QString> readPassword()
{
    // The terminal check is on standard input here, unlike importCommand, which tests standard
    // output.
    const bool terminal = isatty(STDIN_FILENO);
    const QString password = readLine("Пароль: ", terminal);
    // On a terminal the password is typed twice, and a mismatch returns nullopt. Piped input gives
    // a single line with no repeat, and an empty line is passed on as an empty password.
    if (terminal && readLine("Повторите пароль: ", terminal) != password) {
        err() << "Пароли не совпадают; ничего не изменено.\n";
        err().flush();
        return std::nullopt;
    }
    return password;
}

// miravdb user FILE list | add NAME ROLE | passwd NAME | remove NAME
int userCommand(const QString &file, const ConnectionSettings &settings, QStringList args)
{
    const QString action = args.isEmpty() ? QString() : args.takeFirst();
    // The number of arguments each action needs after the action word: list 0, add 2 (name, role),
    // passwd and remove 1. Anything else gives -1.
    const int wanted = action == u"list" ? 0 : action == u"add" ? 2 : action == u"passwd" || action == u"remove" ? 1 : -1;
    // An empty action would also map to -1; it is checked first so the message says what is
    // missing rather than naming an empty action.
    if (action.isEmpty()) return usage(QStringLiteral("user: не указано действие (list, add, passwd, remove)."));
    if (wanted < 0) return usage(QStringLiteral("user: неизвестное действие «%1».").arg(action));
    // The count must match exactly, e.g. "add" with only a name is refused before anything is
    // opened.
    if (args.size() != wanted) return usage(QStringLiteral("user %1: неверное число параметров.").arg(action));
    // The role is checked against accountRoles() before the database is opened, so a wrong role
    // touches nothing.
    if (action == u"add" && !accountRoles().contains(args[1]))
        return usage(QStringLiteral("user add: неизвестная роль «%1». Роли: %2.").arg(args[1], accountRoles().join(QStringLiteral(", "))));
    Database db;
    if (Status st = db.open(file, settings); !st) return fail(st);
    if (action == u"list") {
        auto accounts = listAccounts(db);
        if (!accounts) return fail(accounts.status());
        // With no accounts a note is printed, the loop prints nothing and the exit code is 0.
        if (accounts->isEmpty()) out() << "Учётных записей нет: программа не спрашивает входа.\n";
        for (const Account &a : *accounts)
            out() << QStringLiteral("№%1\t%2\t%3\n").arg(a.number).arg(a.role, a.name);
        return 0;
    }
    // Removing needs no password, so it finishes before the prompt.
    if (action == u"remove") {
        if (Status st = removeAccount(db, args[0]); !st) return fail(st);
        out() << "Учётная запись «" << args[0] << "» удалена.\n";
        return 0;
    }
    // The password is asked only after the database has opened, so an unopenable database fails
    // without a prompt.
    const auto password = readPassword();
    // readPassword has already printed why; exit 1 with nothing changed.
    if (!password) return 1;
    if (action == u"add") {
        if (Status st = addAccount(db, args[0], args[1], *password); !st) return fail(st);
        out() << "Добавлена учётная запись «" << args[0] << "» (" << args[1] << ").\n";
    } else {
        if (Status st = setAccountPassword(db, args[0], *password); !st) return fail(st);
        out() << "Пароль учётной записи «" << args[0] << "» изменён.\n";
    }
    return 0;
}

} // namespace

// Beyond this the demo's client numbers run out, and the run would take hours anyway.
constexpr int kMaxDemoClients = 1000000;

int main(int argc, char **argv)
{
    // QCoreApplication is needed for arguments(); mid(1) below drops the program name.
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --help or -h anywhere wins over everything else, even an unknown or missing command, and
    // prints to standard output with exit 0.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--password") ++i;   // a password may read "-h"
        else if (args[i] == u"--help" || args[i] == u"-h") {
            printUsage(out());
            return 0;
        }
    }
    if (args.isEmpty()) return usage(QStringLiteral("Не указана команда."));
    const QString command = args.takeFirst();
    static const QStringList commands = {QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("check"),
                                         QStringLiteral("upgrade"), QStringLiteral("import"), QStringLiteral("user")};
    if (!commands.contains(command)) return usage(QStringLiteral("Неизвестная команда «%1».").arg(command));
    // Import is handled before the shared --server parsing because it takes two positions (old
    // file, then new file or --server) and parses its own options.
    if (command == u"import") {
        // The old file must come first; a leading '-' means an option stands where the file
        // should.
        if (args.isEmpty() || args.first().startsWith(u'-'))
            return usage(QStringLiteral("import: не указан файл старой базы данных."));
        const QString oldFile = args.takeFirst();
        return importCommand(oldFile, args);
    }
    // On a server the database is named by the settings file and libpq, not by a path.
    const bool onServer = args.removeAll(QStringLiteral("--server")) > 0;
    const ConnectionSettings settings =
        onServer ? ConnectionSettings::server(ConnectionSettings::defaultIniPath()) : ConnectionSettings();
    // "miravdb create --force" must not make a database named "--force".
    if (!onServer && (args.isEmpty() || args.first().startsWith(u'-')))
        return usage(command + QStringLiteral(": не указан файл базы данных."));
    const QString file = onServer ? QString() : args.takeFirst();
    // user and upgrade parse their remaining arguments themselves; create, demo and check share
    // the loop below.
    if (command == u"user") return userCommand(file, settings, args);
    if (command == u"upgrade") return upgradeCommand(file, settings, args);
    bool force = false;
    DemoOptions demo;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--force") {
            force = true;
            continue;
        }
        if (a != u"--clients" && a != u"--seed")
            return usage(QStringLiteral("%1: неизвестный параметр «%2».").arg(command, a));
        // The value is taken even if it starts with '-'. A missing value leaves an empty string,
        // which fails the conversion and leads to usage.
        const QString value = i + 1 < args.size() ? args[++i] : QString();
        bool ok = false;
        if (a == u"--clients") {
            demo.clients = value.toInt(&ok);
            // A number outside 0 to kMaxDemoClients is refused, e.g. "--clients -5" converts but
            // fails the range.
            ok = ok && demo.clients >= 0 && demo.clients <= kMaxDemoClients;
        } else {
            demo.seed = value.toULongLong(&ok);
        }
        // The message names the allowed range: up to kMaxDemoClients for --clients, only a lower
        // bound of 0 for --seed.
        if (!ok)
            return usage(QStringLiteral("%1: неверное значение %2 «%3», нужно целое число %4.")
                             .arg(command, a, value,
                                  a == u"--clients" ? QStringLiteral("от 0 до %1").arg(kMaxDemoClients) : QStringLiteral("от 0")));
    }

    Database db;
    if (command == u"create" || command == u"demo") {
        QElapsedTimer timer;
        timer.start();
        // force is passed through to createDatabase; the demo fill below runs on the database just
        // created.
        if (Status st = createDatabase(db, file, force, settings); !st) return fail(st);
        if (command == u"demo") {
            auto counts = fillDemo(db, demo);
            if (!counts) return fail(counts.status());
            // One account for each role, so that every window can be reached; README lists them.
            if (Status st = addDemoAccounts(db); !st) return fail(st);
            // The account count comes from demoAccounts(), not from counts.
            out() << QStringLiteral("Демонстрационные данные: заказчиков %1, аппаратов %2, месяцев оплаты %3, "
                                    "платёжных документов %4, счетов %5 (строк %6), писем %7, вызовов %8, записей журнала %9, "
                                    "учётных записей %10, фискальных накопителей %11.\n")
                         .arg(counts->clients).arg(counts->devices).arg(counts->months).arg(counts->payments)
                         .arg(counts->bills).arg(counts->lines).arg(counts->letters).arg(counts->calls).arg(counts->journal)
                         .arg(demoAccounts().size()).arg(counts->drives);
        }
        // The shown name is taken while the database is still open. The timer is read after
        // close(), so the time printed includes closing.
        const QString shown = onServer ? db.shownName() : QFileInfo(file).absoluteFilePath();
        db.close();
        out() << QStringLiteral("Создана база данных %1 за %2 с.\n")
                     .arg(shown)
                     .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
        // The demo logins are printed after the creation line, one entry for each demo account.
        if (command == u"demo") {
            QStringList logins;
            for (const DemoAccount &a : demoAccounts()) logins << QStringLiteral("%1 (%2) — %3").arg(a.name, a.role, a.password);
            out() << QStringLiteral("Вход в демонстрационную базу, пользователь (роль) — пароль: ")
                  << logins.join(QStringLiteral("; ")) << ".\n";
        }
        return 0;
    }
    if (command == u"check") {
        // Read-only, so check never alters what it examines.
        if (Status st = db.open(file, settings, Database::Access::ReadOnly); !st) return fail(st);
        // A file is shown by the path as given, not made absolute as create does.
        const QString shown = onServer ? db.shownName() : file;
        const auto version = readSchemaVersion(db);
        if (version) {
            out() << QStringLiteral("Версия базы данных: %1").arg(*version);
            if (*version < schemaVersion())
                out() << QStringLiteral(" (программа обновит её до версии %1 при запуске; или командой «miravdb upgrade»)").arg(schemaVersion());
            else if (*version > schemaVersion())
                out() << QStringLiteral(" (новее, чем знает эта программа: она знает версии до %1)").arg(schemaVersion());
            out() << ".\n";
            out().flush();
        } else {
            // A version that cannot be read is reported, but the other checks still run, so one
            // run names every problem.
            err() << version.status().message() << '\n';
        }
        const QStringList missing = db.missingObjects();
        if (!missing.isEmpty()) {
            err() << QStringLiteral("В базе данных %1 нет:\n").arg(shown);
            for (const QString &m : missing) err() << "  " << m << '\n';
        }
        // The program reads such a flag as false when it is empty, but new files never hold one.
        const QStringList loose = db.looseFlags();
        if (!loose.isEmpty()) {
            err() << QStringLiteral("В базе данных %1 отметки могут быть пустыми:\n").arg(shown);
            for (const QString &m : loose) err() << "  " << m << '\n';
        }
        // Every page read once: a damaged one is found here, not when a window meets it.
        const Status sound = db.integrityCheck();
        if (!sound) {
            err() << sound.message() << '\n';
            // Each line of the detail is indented under the message.
            for (const QString &line : sound.detail().split(u'\n')) err() << "  " << line << '\n';
        }
        err().flush();
        // Any finding gives exit 1, including a version merely older or newer than
        // schemaVersion(): a database at version 3 when the program knows 5 fails even if all else
        // is sound.
        if (!version || *version != schemaVersion() || !missing.isEmpty() || !loose.isEmpty() || !sound) return 1;
        out() << QStringLiteral("База данных %1 полна: все таблицы, представления и поля на месте, повреждений нет.\n").arg(shown);
        return 0;
    }
    return usage();
}
