#pragma once
// What the settings dialog does to the data, apart from its widgets: storing and reverting the
// firm record and the price list, the default services, reading a logo file.

#include "datamodule.h"
#include "status.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace mirav::settings {

// A row of the price list that was appended and left empty (no name, no price).
bool isBlankService(const Dataset &list);

// Writes the pending edits of the price list; an empty appended row is dropped first.
Status storePriceList(DataModule &d);
// Puts the start-up register and the layout into the firm record and writes it. On failure the
// changes stay pending, as they were typed.
Status storeFirm(DataModule &d, BaseType base, bool monthly);
// The firm record and the price list back to what the database holds.
void revertFirmAndPrices(DataModule &d);

// Why the text of a tax rate box (`НДС`, `НсП`) cannot be stored: a rate is a whole number of
// percent from 0 to 100, or empty. Nothing when it can.
std::optional<QString> taxRateError(const QString &caption, const QString &text);

// Reads again the default services (`NewPusk`) and both lists of the others (`SpisokUslug`,
// `SpisokUslug1`).
Status rereadServiceLists(DataModule &d);
// Marks the service with this `Код` as billed by default; nothing when it is not offered.
Status addDefaultService(DataModule &d, const QVariant &code);
// Unmarks the current row of the default services; nothing when there is none.
Status removeDefaultService(DataModule &d);
// Unmarks every default service, then writes the pending edits of the price list.
Status clearDefaultServices(DataModule &d);

// The bytes of a picture file for `Логотип`; refused when the file cannot be read as a picture.
Result<QByteArray> readLogoFile(const QString &path);
// The file types offered by "Добавить / Изменить".
QString logoFileFilter();

} // namespace mirav::settings
