#pragma once
// Where a start of the program finds its settings file and its database.
//
// A centre's folder holds mirav.ini and miravs.mdb side by side; the program started there (or a
// program that has its mirav.ini beside it, as a build tree or an unpacked installation has)
// works on that folder's miravs.mdb. A program installed system-wide has neither: it works on the
// user's own database in ~/.local/share/mirav, made on the first start once the user agrees.

#include "database.h"
#include "status.h"

#include <QString>

class QWidget;

namespace mirav {

class Asker;

// The folders the search looks in; tests give their own.
struct StartFolders {
    QString work;         // the working folder
    QString program;      // the folder of the running program
    QString userConfig;   // ~/.config (XDG_CONFIG_HOME)
    QString userData;     // ~/.local/share (XDG_DATA_HOME)
    // Those of this process; usable before the application object exists.
    static StartFolders ofThisProcess();
};

struct StartLocation {
    QString iniPath;        // the settings file in force; empty: none, the built-in settings
    QString databasePath;   // the SQLite file, absolute
    bool named = false;     // given by --database
    bool userOwn = false;   // the user's own database, which may be made on the first start
};

// The settings file: mirav.ini in the working folder, else beside the program, else the
// user's ~/.config/mirav/mirav.ini; empty when there is none.
QString findSettingsFile(const StartFolders &folders);

// `databaseArgument` is the file named by --database (empty: none); relative to the working
// folder.
StartLocation locateStart(const QString &databaseArgument, const StartFolders &folders);

// The settings of that start: its settings file's, and SQLite whenever a file was named.
ConnectionSettings startSettings(const StartLocation &where);

enum class FirstStart { Ready, Declined };
// The user's own database is made (by the code of `miravdb create`) when it is missing and
// the user agrees. Declined: nothing was made, and the program ends.
Result<FirstStart> offerUserDatabase(const StartLocation &where, const ConnectionSettings &settings, Asker &asker,
                               QWidget *parent = nullptr);

} // namespace mirav
