#pragma once
// A new database as the installation brings it: the whole schema, the firm record with the
// sample particulars and settings, and the price list. No user accounts.

#include "database.h"

namespace mirav {

Status createDatabase(Database &db, const QString &path, bool overwrite, const ConnectionSettings &settings = {});

// Our wording of the reminder of a debt, the firm's `ТекстНапоминания` until it is edited.
QString defaultReminderText();

// The services the program looks up by name; each must be in the price list.
QStringList requiredServiceNames();

} // namespace mirav
