#pragma once
// Accounts of `Пользователи` from the shell: listed, added, given a new password, removed; and
// the demo's accounts, one for each role. Passwords are stored as the login stores them.

#include "database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mirav {

// The roles an account may have: the four the program offers and "Программист".
QStringList accountRoles();

struct Account {
    int number = 0;   // `№`
    QString name;     // `Пользователь`
    QString role;     // `Права`
};
Result<QList<Account>> listAccounts(Database &db);

// Names need not be unique; `who` is a name, or "№" and the account's number.
Status addAccount(Database &db, const QString &name, const QString &role, const QString &password);
Status setAccountPassword(Database &db, const QString &who, const QString &password);
Status removeAccount(Database &db, const QString &who);

struct DemoAccount {
    QString name, role, password;
};
// The demo's accounts, as the README lists them.
QList<DemoAccount> demoAccounts();
Status addDemoAccounts(Database &db);

} // namespace mirav
