#pragma once
// Reminder letters to debtors: the firm's text of a reminder (`Фирма`.`ТекстНапоминания`) with
// its {expressions} set for each chosen client, and the letters written as outgoing letters,
// numbered, in one transaction together with their journal line. No window here.
//
// Besides the client's fields ({[Имя]}, {[Договор№]}, {[ДоговорДата]}, …) and the firm's, an
// expression reads {[Долг]} ("1500,00"), {[ДолгПрописью]} ("Одна тысяча пятьсот рублей 00
// копеек") and {[МесяцыДолга]} ("Сентябрь-26 – Ноябрь-26").

#include "debtors.h"
#include "reportsource.h"

namespace mirav::payments {

// One client's reminder.
struct ReminderLetter {
    QVariant client;      // Заказчики.№
    QString recipient;    // Кому: the client's name
    QString text;         // the reminder set for this client
    QVariant number;      // the letter's № once written
};

// What a reminder says of one client.
struct ReminderFor {
    const Debtor *debtor = nullptr;
    DebtShare share;
};

// "1 письмо", "3 письма", "12 писем".
QString lettersCountText(int count);

// The values the reminder's own fields take for a client (Долг, ДолгПрописью, МесяцыДолга): the
// client's row of Заказчики followed by them, a source the expressions read.
report::MemorySource reminderSource(const QVector<ReminderFor> &clients);

// Sets the text for every client, in the order given. A line that does not parse, an expression
// naming a field there is not, or an empty text refuses every letter with a message that names
// the line. `firm`: the firm record, standing on its row.
Result<QVector<ReminderLetter>> composeReminders(const QString &text, const QVector<ReminderFor> &clients, report::ReportSource &firm,
                                                 const QDate &today);

// Writes the letters as outgoing letters of `date`, numbered in their order, and the journal
// line "Создание напоминаний: …", all in one transaction; the letters get their numbers. On
// failure nothing is written and no letter has a number.
Status writeReminders(Database &db, QVector<ReminderLetter> &letters, const QDate &date, const QString &user);

} // namespace mirav::payments
