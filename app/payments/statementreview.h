#pragma once
// A bank statement on its way into the database: each incoming payment matched to a working
// client, checked against the client's payment documents, spread over the client's unpaid
// months as a preview the user looks at, and then every checked payment written in one
// transaction. No window here.

#include "bankstatement.h"
#include "database.h"
#include "dataset.h"
#include "debts.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QVariant>
#include <memory>

namespace mirav::payments {

// A client's months as the spreading sees them (MonthRow: debts.h).
struct DeviceMonths {
    QVariant device;        // Аппараты.№
    QString model;
    QVariant mechanic;
    QDate dateTO;
    QVector<MonthRow> months;   // oldest first
};
struct ClientMonths {
    Money tariff;
    bool onCall = false;    // "Выезд по ситуации"
    bool monthly = true;    // the firm keeps monthly payments at all
    QVector<DeviceMonths> devices;   // in the order of the device tabs
};

struct SpreadMonth {
    int device = 0;         // index into ClientMonths::devices
    int month = 0;          // index into that device's months
    bool operator==(const SpreadMonth &o) const { return device == o.device && month == o.month; }
};
struct Spread {
    QVector<SpreadMonth> months;
    Money spread;           // what the months take
    Money rest;             // what stays on the document, spread by hand
};
// Months already given to earlier payments of the same client in one statement.
using TakenMonths = QSet<QPair<int, int>>;

// Spreads a payment over whole tariffs: first the unpaid months up to today (after the device's
// ДатаТО, with an empty payment), oldest first and devices in tab order within a month; then,
// while a whole tariff remains, the later months in the same order. A month never gets part of a
// tariff. On call, without the monthly setting or without a tariff nothing is spread. The client's
// months hold what today's grid shows, so "today" is already in them.
Spread spreadPayment(const ClientMonths &client, Money amount, TakenMonths *taken = nullptr);
// "Декабрь-26, Январь-27 (Касби-03Ф)", one group per device joined by "; ".
QString spreadText(const ClientMonths &client, const Spread &spread);

enum class LineState { ToLoad, Unmatched, Loaded, NotOurs };
QString lineStateText(LineState state);   // "к загрузке", "не сопоставлен", …

// A working client (one with a device in the working part of any register).
struct StatementClient {
    QVariant number;        // Заказчики.№
    QString name, inn;
    QVariant contract;      // Договор№
    Money tariff;
    bool onCall = false;
};

struct StatementLine {
    BankDocument doc;
    LineState state = LineState::Unmatched;
    int client = -1;        // index into StatementReview::clients()
    bool chosen = false;    // the client was chosen by the user
    bool checked = false;
    Spread spread;          // of a checked line only
    QString months;         // spreadText of it
};

struct StatementTotals {
    int count = 0;
    Money sum, spread, rest;
};

// "48 платежей на сумму 72300,00 р."
QString paymentsCountText(int count);
// The journal line of a loaded statement.
QString statementJournalText(const QString &period, int count, Money sum);

class StatementReview {
public:
    explicit StatementReview(Database &db);
    ~StatementReview();

    // Reads the firm's account, its monthly setting and the working clients; matches, checks and
    // spreads every document. The grid's months are those of Clock's today.
    Status open(const BankStatement &statement);
    // Reads the clients and their months and documents again, keeping the user's choices (after
    // a refused write: what another desk wrote meanwhile is seen).
    Status reread();

    const BankStatement &statement() const { return m_statement; }
    QString firmAccount() const { return m_firmAccount; }
    // Why no line of this statement can be loaded: another account, or the firm has none. Empty
    // when the statement is the firm's.
    QString accountWarning() const;

    const QVector<StatementClient> &clients() const { return m_clients; }
    const QVector<StatementLine> &lines() const { return m_lines; }
    // Only lines "к загрузке" can be checked.
    Status setChecked(int line, bool checked);
    // The user's client for a line (-1 takes the choice back); not for "не наш счёт".
    Status chooseClient(int line, int client);
    StatementTotals totals() const;

    // Writes every checked line: its payment document, its months and its journal line, then the
    // statement's journal line, all in one transaction. On failure nothing is written.
    Status write(const QString &user);

private:
    struct Card;
    Status readClients();
    Result<const Card *> card(int client);
    Status recompute();
    int matchClient(const BankDocument &doc) const;

    Database &m_db;
    BankStatement m_statement;
    QString m_firmAccount;
    bool m_monthly = true;
    QVector<StatementClient> m_clients;
    QHash<QString, QVector<int>> m_byInn;
    QHash<int, std::shared_ptr<Card>> m_cards;
    QSet<QString> m_documents;   // "client#number|date|sum" of the documents of the statement's days
    QVector<StatementLine> m_lines;
    QVector<MonthRow> m_grid;   // today's twenty months of the grid, as rows not yet made
    Dataset m_firm, m_devices, m_months, m_docs;
};

} // namespace mirav::payments
