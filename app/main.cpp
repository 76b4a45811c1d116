// Start-up order of Мирав: splash, connection, main window and the windows of the other
// subsystems, message loop.

#include "asker.h"
#include "baza.h"
#include "logo.h"
#include "program.h"
#include "windowscale.h"

#include <QApplication>

using namespace mirav;

int main(int argc, char **argv)
{
    applyWindowScale(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Мирав"));
    installRussianQtTexts();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    QApplication::setFont(font);

    TLogo Logo;
    Logo.show();
    Logo.repaint();
    QApplication::processEvents();

    auto program = Program::open(QStringLiteral("miravs.mdb"), ConnectionSettings::load(ConnectionSettings::defaultIniPath()), &Logo);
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
