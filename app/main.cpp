// Start-up order of Мирав: where its database is, splash, connection, main window and the
// windows of the other subsystems, message loop.

#include "asker.h"
#include "baza.h"
#include "logo.h"
#include "program.h"
#include "startlocation.h"
#include "windowscale.h"

#include <QApplication>
#include <QIcon>
#include <QTextStream>
#include <cstdio>

using namespace mirav;

namespace {

const char kUsage[] =
    "Использование: mirav [--database ФАЙЛ]\n"
    "  --database ФАЙЛ  открыть эту базу данных SQLite\n"
    "  --help           показать эту справку\n"
    "  --version        показать версию\n"
    "Без --database программа открывает miravs.mdb в рабочей папке, когда в ней или рядом с\n"
    "программой лежит mirav.ini, иначе свою базу пользователя ~/.local/share/mirav/miravs.mdb\n"
    "(при первом запуске её предлагается создать). Подробнее: man mirav.\n";

void print(FILE *to, const QString &text)
{
    QTextStream s(to);
    s << text;
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before Qt looks for a display, so that they work in any terminal.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h") {
            print(stdout, QString::fromUtf8(kUsage));
            return 0;
        }
        if (a == "--version") {
            print(stdout, QStringLiteral("mirav %1.%2.%3\n").arg(MIRAV_VERSION_MAJOR).arg(MIRAV_VERSION_MINOR).arg(MIRAV_VERSION_PATCH));
            return 0;
        }
    }
    applyWindowScale(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Мирав"));
    // The desktop matches the windows to the menu entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.mirav.Mirav"));
    QIcon icon = QIcon::fromTheme(QStringLiteral("ru.mirav.Mirav"));
    if (icon.isNull()) {
        icon.addFile(QStringLiteral(":/icons/mirav-48.png"));
        icon.addFile(QStringLiteral(":/icons/mirav-256.png"));
    }
    QApplication::setWindowIcon(icon);

    // Qt has taken its own options out of the list by now.
    QString database;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--database" && i + 1 < args.size() && !args[i + 1].isEmpty()) {
            database = args[++i];
        } else if (a.startsWith(QStringLiteral("--database=")) && a.size() > 11) {
            database = a.mid(11);
        } else {
            print(stderr, (a.startsWith(QStringLiteral("--database")) ? QStringLiteral("Не указан файл базы данных.\n")
                                                                      : QStringLiteral("Неизвестный параметр: %1\n").arg(a)) +
                              QString::fromUtf8(kUsage));
            return 2;
        }
    }

    installRussianQtTexts();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    QApplication::setFont(font);

    const StartLocation where = locateStart(database, StartFolders::ofThisProcess());
    const ConnectionSettings settings = startSettings(where);
    // Asked before the splash, which stays on top of everything.
    const auto first = offerUserDatabase(where, settings, Asker::current());
    if (!first) {
        Asker::current().error(nullptr, QStringLiteral("Мирав"), first.status().message());
        return 1;
    }
    if (*first == FirstStart::Declined) return 0;

    TLogo Logo;
    Logo.show();
    Logo.repaint();
    QApplication::processEvents();

    auto program = Program::open(where.databasePath, settings, &Logo);
    if (!program) {
        Logo.hide();
        Asker::current().error(nullptr, QStringLiteral("Мирав"), program.status().message());
        return 1;
    }
    TBaza &Baza = program.value()->baza();
    QObject::connect(&Baza, &TBaza::closed, &app, &QApplication::quit);
    Baza.show();
    const int code = app.exec();
    return Baza.endedOnDamage() ? 1 : code;
}
