#pragma once
// Running numbers kept in the firm record (contracts, each kind of billing document). Two desks
// saving at once must never get the same number, so a number is taken and the counter raised in
// one statement, inside the transaction that saves what carries the number.

#include "database.h"

namespace mirav {

// Raises the counter field `firmField` of `Фирма` by one and returns the new value. Call it inside
// the saving transaction (begun with TxMode::Immediate); outside one it runs in a transaction of
// its own. A counter that is empty, not a whole number or at its largest is refused with a
// message that names the field (ErrorKind::BadSetting: the settings put it right); callers put
// what the number is for in front of it. A failing database is told as what it is.
Result<qint64> takeCounter(Database &db, const QString &firmField);

// The same checks without taking a number: whether the counter could give one now.
Status checkCounter(Database &db, const QString &firmField);

} // namespace mirav
