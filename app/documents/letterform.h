#pragma once
// The outgoing letter IshodPismo: an A4 page under the firm's letterhead with the date and
// number line, the recipient, the text and the signature lines.

#include "datamodule.h"
#include "layout.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace mirav::documents {

// What the dialog hands over for one letter.
struct Letter {
    QString date;        // as the dialog shows it
    QVariant number;     // the letter's №, given when it was stored
    QString recipient;   // the text of the "Кому:" box
    QString text;
    bool guarantee = false;   // "Оплату гарантируем"
};

// "от " + date + "г.   № " + number.
QString letterDateLine(const QString &date, const QVariant &number);
// The text's lines, the guarantee sentence, the director's line, the chief accountant's line
// when payment is guaranteed, and the seal.
QStringList letterBody(const QString &text, bool guarantee, const QString &director, const QString &chiefAccountant);

report::Layout buildIshodPismo();
// The same letter once for every row of the data source `source`, each on a page of its own; a
// before-print handler of its band "QRBand1" prepares each letter (prepareLetter) from its row.
report::Layout buildLetters(const QString &name, const QString &source);
// Sets every value the letter prints from the letter and the firm record. Without the
// letterhead its texts, rule and logo are left out; the date and number line always prints.
void prepareLetter(report::Layout &layout, Dataset &firm, const Letter &letter);

} // namespace mirav::documents
