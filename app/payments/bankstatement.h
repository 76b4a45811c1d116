#pragma once
// The day's statement a client-bank program exports: a `1CClientBankExchange` text file of
// "Ключ=Значение" lines in windows-1251 ("Кодировка=Windows") or cp866 ("Кодировка=DOS"), with
// a header, optional account sections with balances and one section per document. Reading it
// is all or nothing: a file that is cut, damaged or not such a file is refused whole, and the
// message names the line. No window here.

#include "money.h"
#include "status.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace mirav::payments {

// One `СекцияДокумент` … `КонецДокумента` section.
struct BankDocument {
    int line = 0;                 // the line of its `СекцияДокумент`
    QString kind;                 // "Платежное поручение", "Банковский ордер", …
    int number = 0;               // Номер
    QDate date;                   // Дата
    Money sum;                    // Сумма
    QString payerAccount;         // ПлательщикСчет
    QString payerInn;             // ПлательщикИНН
    QString payer;                // Плательщик1, or Плательщик
    QString recipientAccount;     // ПолучательСчет
    QString recipientInn;         // ПолучательИНН
    QString purpose;              // НазначениеПлатежа
    QDate received;               // ДатаПоступило, when given
};

// One `СекцияРасчСчет` … `КонецРасчСчет` section.
struct AccountBalance {
    QString account;
    QDate from, to;
    std::optional<Money> opening, incoming, outgoing, closing;
};

struct BankStatement {
    QString version;              // ВерсияФормата
    QString encoding;             // "Windows" or "DOS"
    QStringList accounts;         // every РасчСчет of the header and of the account sections
    QDate from, to;               // ДатаНачала, ДатаКонца; from the documents when not given
    QVector<AccountBalance> balances;
    QVector<BankDocument> documents;
};

// Reads a statement file's bytes.
Result<BankStatement> parseBankStatement(const QByteArray &bytes);

// "01.03.2026–31.03.2026", or the one date of a one-day statement.
QString statementPeriod(const BankStatement &statement);

// Account numbers compared as the banks write them, blanks and all.
bool sameAccount(const QString &a, const QString &b);

// The contract numbers a payment's purpose names: "дог. № 17", "договор №17", "по дог.17",
// "договору № 17 от 01.02.2025", "Дог.№17". Each number once, in the order they appear.
QList<int> contractNumbersIn(const QString &purpose);

} // namespace mirav::payments
