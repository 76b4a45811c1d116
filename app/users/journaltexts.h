#pragma once
// Every text the program writes into the action journal, in one place, so that each window
// writes exactly the same words. Pieces are joined with nothing between them; the restoring
// texts keep the doubled blank that the join gives.

#include <QString>

namespace mirav::journal {

inline QString programStarted() { return QStringLiteral("Запуск программы"); }
inline QString databaseBackedUp() { return QStringLiteral("Резервирование базы данных"); }
inline QString programExited() { return QStringLiteral("Выход из программы"); }
inline QString settingsOpened() { return QStringLiteral("Изменение настроек"); }

// registerKind: the caption of the register button, "ККМ", "Весы" or "Счётчики".
inline QString contractCreated(const QString &registerKind) { return QStringLiteral("Создание договора ") + registerKind; }
inline QString contractArchived(const QString &registerKind, const QString &clientName)
{
    return QStringLiteral("Удаление") + QStringLiteral(" договора ") + registerKind + QStringLiteral(" заказчика: ") + clientName;
}
inline QString contractRestored(const QString &registerKind, const QString &clientName)
{
    return QStringLiteral("Востановление ") + QStringLiteral(" договора ") + registerKind + QStringLiteral(" заказчика: ") +
           clientName;
}
// model: the text of the device model box.
inline QString deviceArchived(const QString &registerKind, const QString &model)
{
    return QStringLiteral("Удаление") + QStringLiteral(" ") + registerKind + QStringLiteral(" ") + model;
}
inline QString deviceRestored(const QString &registerKind, const QString &model)
{
    return QStringLiteral("Востановление ") + QStringLiteral(" ") + registerKind + QStringLiteral(" ") + model;
}

// number and date as shown.
inline QString paymentSaved(const QString &number, const QString &date)
{
    return QStringLiteral("Ввод оплаты №") + number + QStringLiteral(" от ") + date;
}
inline QString paymentDeleted(const QString &number, const QString &date)
{
    return QStringLiteral("Удаление оплаты №") + number + QStringLiteral(" от ") + date;
}
// caption: the payment list window's caption, "Лист оплат на " + device model.
inline QString paymentListViewed(const QString &caption) { return QStringLiteral("Просмотр: ") + caption; }
// period: "01.03.2026–31.03.2026"; payments: "48 платежей"; sum: "72300,00 р.".
inline QString statementLoaded(const QString &period, const QString &payments, const QString &sum)
{
    return QStringLiteral("Загрузка выписки банка за ") + period + QStringLiteral(": ") + payments + QStringLiteral(" на сумму ") + sum;
}

// kind: the billing document's kind as shown in its selector.
inline QString billSaved(const QString &kind, const QString &number, const QString &date)
{
    return QStringLiteral("Ввод ") + kind + QStringLiteral(" №") + number + QStringLiteral(" от ") + date;
}
inline QString billDeleted(const QString &kind, const QString &number, const QString &date)
{
    return QStringLiteral("Удаление ") + kind + QStringLiteral(" №") + number + QStringLiteral(" от ") + date;
}
inline QString billPrinted(const QString &kind, const QString &number, const QString &date)
{
    return QStringLiteral("Печать ") + kind + QStringLiteral(" №") + number + QStringLiteral(" от ") + date;
}

inline QString contractPrinted() { return QStringLiteral("Печать договора"); }
inline QString applicationPrinted() { return QStringLiteral("Печать заявления в налоговую"); }
inline QString lettersOpened() { return QStringLiteral("Создание исходящих писем"); }
inline QString letterDeleted() { return QStringLiteral("Удаление исходящего письма"); }
// letters: "12 писем".
inline QString remindersCreated(const QString &letters) { return QStringLiteral("Создание напоминаний: ") + letters; }
// caption: the plan window's caption.
inline QString planShown(const QString &caption) { return QStringLiteral("Редактирование: ") + caption; }
// mechanic: the mechanic number as typed in the call dialog.
inline QString mechanicCalled(const QString &mechanic) { return QStringLiteral("Вызов механика ") + mechanic; }

// model: the device's model as its tab names it; regNo: its registration number; numbers of drives.
inline QString driveReplaced(const QString &model, const QString &regNo, const QString &oldNumber, const QString &newNumber)
{
    return QStringLiteral("Замена ФН аппарата ") + model + QStringLiteral(" №") + regNo + QStringLiteral(": ") + oldNumber +
           QStringLiteral(" → ") + newNumber;
}
inline QString driveInstalled(const QString &model, const QString &regNo, const QString &number)
{
    return QStringLiteral("Установка ФН аппарата ") + model + QStringLiteral(" №") + regNo + QStringLiteral(": ") + number;
}
// number: the drive's number after the correction, with the one before it when it changed.
inline QString driveCorrected(const QString &model, const QString &regNo, const QString &oldNumber, const QString &newNumber)
{
    return QStringLiteral("Изменение ФН аппарата ") + model + QStringLiteral(" №") + regNo + QStringLiteral(": ") +
           (oldNumber == newNumber ? newNumber : oldNumber + QStringLiteral(" → ") + newNumber);
}

} // namespace mirav::journal
