/*
 * Support for fuzz targets: a failed check prints where and why, then aborts so libFuzzer keeps
 * the input, and the Qt application is made once.
 */
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace mirav::fuzz {

void fail(const char *file, int line, const char *condition, const QString &what)
{
    std::fprintf(stderr, "\n%s:%d: не выполнено: %s\n%s\n", file, line, condition, what.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

void startApplication(bool gui)
{
    // Never destroyed: the readers' statics (a database, fonts) outlive any order of exit.
    static QCoreApplication *app = nullptr;
    // argc and argv are static because Qt keeps references to them for the whole life of the
    // application.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (app) return;
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QGuiApplication(argc, argv);
    } else {
        app = new QCoreApplication(argc, argv);
    }
}

} // namespace mirav::fuzz
