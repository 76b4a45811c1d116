#pragma once
// Whether a client number is still in use. A client row can go (a complete deletion) while its
// devices, payment and billing documents and service calls stay and still name it; a new client
// given that number would inherit them.

#include "database.h"

namespace mirav {

// True when a client, a device, a payment or billing document or a service call names `number`.
Result<bool> clientNumberInUse(Database &db, qint64 number);

} // namespace mirav
