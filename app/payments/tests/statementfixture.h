#pragma once
// What the bank statement tests share: statements written the way client banks write them, and a
// database with the clients they pay (today is 20 March 2026).

#include "dates.h"
#include "money.h"
#include "programfixture.h"

#include <QStringEncoder>

namespace mirav::test {

// The firm's account of a new database.
inline const QString kFirmAccount = QStringLiteral("40702810762020001234");
// Today: 20 March 2026; the grid runs from Июль-25 to Февраль-27.
inline const QDate kToday(2026, 3, 20);

inline QByteArray encoded(const QString &text, const char *codec)
{
    QStringEncoder e(codec);
    return e(text);
}

struct Pay {
    int number;
    QString date;
    QString sum;
    QString inn;
    QString purpose = QStringLiteral("Оплата ТО ККМ");
    QString to = kFirmAccount;
};

// A statement of the firm's account in windows-1251 with CRLF line ends, as client banks write it.
inline QByteArray statementOf(const QList<Pay> &pays, const QString &account = kFirmAccount)
{
    QStringList l{QStringLiteral("1CClientBankExchange"), QStringLiteral("ВерсияФормата=1.03"), QStringLiteral("Кодировка=Windows"),
                  QStringLiteral("Отправитель=Бухгалтерия"), QStringLiteral("ДатаНачала=01.03.2026"),
                  QStringLiteral("ДатаКонца=20.03.2026"), QStringLiteral("РасчСчет=") + account};
    for (const Pay &p : pays)
        l << QStringLiteral("СекцияДокумент=Платежное поручение") << QStringLiteral("Номер=%1").arg(p.number)
          << QStringLiteral("Дата=") + p.date << QStringLiteral("Сумма=") + p.sum << QStringLiteral("ПлательщикИНН=") + p.inn
          << QStringLiteral("Плательщик1=Плательщик ") + p.inn << QStringLiteral("ПолучательСчет=") + p.to
          << QStringLiteral("ПолучательИНН=1655048712") << QStringLiteral("НазначениеПлатежа=") + p.purpose
          << QStringLiteral("КонецДокумента");
    l << QStringLiteral("КонецФайла");
    return encoded(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), "windows-1251");
}

// A database with the clients the statements of the tests pay.
struct Clients : ProgramFixture {
    Clients() : ProgramFixture({.now = QDateTime(kToday, QTime(11, 0))})
    {
        firm({{"ЕжемесячнаяОплата", 1}});
        // 101: one device, three months owed (January to March).
        client(101, QStringLiteral("ООО «Ромашка»"), QStringLiteral("1655000001"), 11);
        const int kasbi = device(101, QStringLiteral("Касби-03Ф №1"), QDate(2025, 12, 31));
        month(kasbi, QStringLiteral("Январь-26"), {});
        month(kasbi, QStringLiteral("Декабрь-25"), {});
        // 102 and 103: one payer with two contracts.
        client(102, QStringLiteral("ИП Сафин (магазин)"), QStringLiteral("1655000002"), 17);
        device(102, QStringLiteral("Меркурий-115Ф №2"), QDate(2025, 12, 31));
        client(103, QStringLiteral("ИП Сафин (кафе)"), QStringLiteral("1655000002"), 18);
        device(103, QStringLiteral("Меркурий-115Ф №3"), QDate(2025, 12, 31));
        // 104: every device archived.
        client(104, QStringLiteral("ООО «Бывший»"), QStringLiteral("1655000004"), 20);
        device(104, QStringLiteral("Касби-02Ф №4"), QDate(2025, 12, 31), true);
        // 105: has paid document №5 of 10.03.2026 for 300 already.
        client(105, QStringLiteral("ООО «Загружено»"), QStringLiteral("1655000005"), 21);
        device(105, QStringLiteral("Касби-02Ф №5"), QDate(2025, 12, 31));
        t.insert(QStringLiteral("Платёжка"), {{"№Заказчика", 105}, {"Документ", "Платёжное поручение"}, {"Номер", 5},
                                             {"Дата", dateValue(QDate(2026, 3, 10))}, {"Сумма", 300 * Money::Scale}});
    }

    QVariant dateValue(const QDate &d) { return toStorage(FieldType::Date, d, t.db().engine()); }
    void client(int number, const QString &name, const QString &inn, int contract)
    {
        ProgramFixture::client(number, {{"Имя", name}, {"ИНН", inn}, {"Договор№", contract}, {"Тариф", 150 * Money::Scale}});
    }
    int device(int client, const QString &model, const QDate &dateTO, bool archived = false)
    {
        return ProgramFixture::device(client, {{"Модель", model}, {"ДатаТО", dateValue(dateTO)}, {"Архив", archived ? 1 : 0}, {"Механик", 3}});
    }
    void month(int device, const QString &label, const QVariant &roubles)
    {
        t.insert(QStringLiteral("Оплата"), {{"Код", device}, {"Месяц", label}, {"ДатаМ", dateValue(*monthLabelDate(label))},
                                           {"Оплата", roubles.isNull() ? QVariant() : QVariant(roubles.toLongLong() * Money::Scale)}});
    }
    int deviceOf(int client) { return t.scalar(QStringLiteral("SELECT min(\"№\") FROM \"Аппараты\" WHERE \"№Заказчика\" = ?"), {client}).toInt(); }
    // "Месяц:№" of the paid months of a device, oldest first.
    QString paid(int device)
    {
        return t.joined(QStringLiteral("SELECT \"Месяц\" || ':' || \"№\" FROM \"Оплата\" WHERE \"Код\" = ? AND \"Оплата\" IS NOT NULL "
                                       "ORDER BY \"ДатаМ\""),
                        {device});
    }
};

// One line for each way a payment is matched.
inline QByteArray matchingStatement()
{
    return statementOf({{1, "05.03.2026", "300.00", "1655000001"},                                   // one client
                        {2, "06.03.2026", "150.00", "1655000002", "Оплата по дог. № 17 за март"},    // told apart
                        {3, "06.03.2026", "150.00", "1655000002"},                                   // not told apart
                        {4, "07.03.2026", "150.00", "1655009999"},                                   // unknown payer
                        {5, "10.03.2026", "300.00", "1655000005"},                                   // loaded before
                        {6, "11.03.2026", "500.00", "1655000001", "Возврат", "40702810000000000001"}, // another account
                        {1, "05.03.2026", "300.00", "1655000001"},                                   // twice in the file
                        {8, "12.03.2026", "150.00", "1655000001"},                                   // the same client again
                        {9, "12.03.2026", "150.00", "1655000004"}});                                 // archived client
}

} // namespace mirav::test
