#pragma once
// The list of debtors: every working client whose debt by the one debt rule is above zero, for
// one register or for all of them, read for the whole database at once. No window here.

#include "database.h"
#include "datamodule.h"
#include "debts.h"

#include <QVector>
#include <optional>

namespace mirav::payments {

// What a client owes in one register, or in all of them together.
struct DebtShare {
    Money debt;
    QStringList devices;      // model prefixes of the devices that owe, in the order of their tabs
    QVector<QDate> months;    // the months owed, distinct, oldest first
    int deviceMonths = 0;     // a month owed by two devices counts twice: debt = this × tariff

    void add(const DebtShare &other);
};

struct Debtor {
    QVector<QVariant> client;   // the client's row of Заказчики, every field in catalogue order
    bool working[3] = {};       // has a working device of the kind, by DeviceKind
    DebtShare shares[3];        // by DeviceKind

    QVariant value(const QString &field) const;   // a field of the client by name
    QVariant number() const { return value(QStringLiteral("№")); }
    QString name() const { return value(QStringLiteral("Имя")).toString(); }
};

struct DebtorLine {
    int debtor = -1;      // index into DebtorList::debtors()
    BaseType base = BaseType::KKM;   // the register the client is shown in when chosen
    DebtShare share;
};

class DebtorList {
public:
    explicit DebtorList(Database &db) : m_db(db) {}

    // Gives every working device the month rows it lacks up to today's month, in one transaction,
    // as showing it in the grid would; then reads the working clients with their devices and open
    // months, in one read, and takes each device's debt.
    Status read();

    // The firm keeps monthly payments; without them nobody owes.
    bool monthly() const { return m_monthly; }
    // Month rows the last read made.
    int rowsMade() const { return m_rowsMade; }
    const QVector<Debtor> &debtors() const { return m_debtors; }

    // The clients whose debt in the register (in all registers: nothing) is above zero, in the
    // order read. Over all registers a client is shown in `preferred` when it has a working
    // device there, else in the first register where it owes.
    QVector<DebtorLine> lines(std::optional<BaseType> base, BaseType preferred = BaseType::KKM) const;

    // Columns of Debtor::client.
    static const RowSourceDef &clientTable();

private:
    Database &m_db;
    bool m_monthly = false;
    int m_rowsMade = 0;
    QVector<Debtor> m_debtors;
};

} // namespace mirav::payments
