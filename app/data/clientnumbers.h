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

#include <QHash>
#include <QSet>

namespace mirav {

// Inside the saving transaction: no other desk draws a number until it ends.
Status lockNumberDraws(Database &db);

// Which numbers are held: by a client, a device, a payment or billing document or a service
// call (client numbers), or by a billing document or a document line (document keys). A search
// for a free number walks through the minutes of an hour, nine numbers a minute, and asks about
// each: the numbers held are read a thousand at a time (the last three digits are the minute and
// the drawn digit), in one statement, and kept for the search.
class NumbersInUse {
public:
    static NumbersInUse clients(Database &db);
    static NumbersInUse documentKeys(Database &db);

    // For a search that asks yes or no (newClientNumber, newDocumentKey): a number that cannot be
    // read counts as taken, and so does every one after it; failure() says why.
    bool taken(qint64 number);
    const Status &failure() const { return m_failure; }

private:
    Result<bool> contains(qint64 number);

    struct Column {
        QString table, field;
    };
    NumbersInUse(Database &db, QVector<Column> columns) : m_db(db), m_columns(std::move(columns)) {}

    Database &m_db;
    QVector<Column> m_columns;
    QHash<qint64, QSet<qint64>> m_thousands;
    Status m_failure;
};

} // namespace mirav
