#pragma once
// Numbers drawn at random: new client numbers and billing document keys. A number is checked
// where it is written, inside the saving transaction, after that transaction has become the only
// one drawing (lockNumberDraws): a number another desk drew in the same minute is then seen taken,
// and drawn again.
//
// A client row can go (a complete deletion) while its devices, payment and billing documents and
// service calls stay and still name it; a new client given that number would inherit them. A
// document key ties lines to their document; a line left without one still holds its key.

#include "database.h"

namespace mirav {

// Inside the saving transaction: no other desk draws a number until it ends.
Status lockNumberDraws(Database &db);

// True when a client, a device, a payment or billing document or a service call names `number`.
Result<bool> clientNumberInUse(Database &db, qint64 number);

// True when a billing document or a document line holds `key`.
Result<bool> documentKeyInUse(Database &db, qint64 key);

} // namespace mirav
