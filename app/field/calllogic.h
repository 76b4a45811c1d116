#pragma once
// A service call without a window: the reasons offered, checking what was typed, the price
// printed on the act and the `Вызов` row.

#include "dataset.h"
#include "money.h"

#include <QDate>
#include <QStringList>
#include <QTime>
#include <optional>

namespace mirav::field {

// The reasons of the drop-down, sorted.
QStringList callReasons();

// What the dialog holds, as typed.
struct CallInput {
    QString mechanic;   // Meh
    QString time;       // TimeV
    QString date;       // DataV
    QString reason;     // ComboBox1
};

// The dialog's fields, to name the one a check refuses.
enum class CallField { Mechanic, Time, Date };

struct CallProblem {
    CallField field;
    QString message;
};

// A call that can be stored and printed.
struct Call {
    QDate date;
    QTime time;
    int mechanic = 0;
    QString reason;
    qint64 client = 0;
    qint64 device = 0;
    QString user;
};

// The date dd.mm.yyyy, the time hh:mm or hh:mm:ss, the mechanic a whole number 0 … 6; the first
// field that fails, in the dialog's order, with a message that names it.
std::optional<CallProblem> checkCall(const CallInput &input);
// The checked input as a call; call checkCall first.
Call callFrom(const CallInput &input);

// The price printed on the act: the price list's "Вызов технического специалиста" with two
// decimals ("350,00 р.", "350,50 р."), or "Договор ТО" without such a row. The price list's
// filter is cleared again.
QString callPriceText(Dataset &priceList);

// Appends the `Вызов` row and writes it; nothing stays pending on failure.
Status storeCall(Dataset &calls, const Call &call);

} // namespace mirav::field
