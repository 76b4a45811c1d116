#pragma once
// Clients who owe and clients who do not, in every way the debt rule tells them apart (today is
// 20 March 2026: the months owed are those before March; the grid's months up to today run
// from Июль-25 to Март-26).

#include "clock.h"
#include "dates.h"
#include "money.h"
#include "testdb.h"

#include <utility>

namespace mirav::test {

inline const QDate kDebtToday(2026, 3, 20);
inline const QDateTime kDebtNow(kDebtToday, QTime(11, 0));

// A database of its own with today fixed: for the debt rule alone.
struct DebtDb {
    TestDb t;
    FixedClock clock{kDebtNow};
    DebtDb() { Clock::set(&clock); }
    ~DebtDb() { Clock::set(nullptr); }
};

// Device kinds (`Тип`).
struct DeviceKinds {
    enum { Kkm = 0, Counters = 1, Scales = 2 };
};

// The clients below in the database `t` of `Base`: a DebtDb, or the assembled program's fixture
// for the debtors window.
template <class Base>
struct DebtorsIn : Base, DeviceKinds {
    using Base::t;

    template <class... Args>
    explicit DebtorsIn(Args &&...args) : Base(std::forward<Args>(args)...)
    {
        t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"ЕжемесячнаяОплата\" = 1, \"Резервирование\" = 0, \"БазаТИП\" = 0"));
        // January and February owed at 150.
        client(201, QStringLiteral("ООО «Один»"), 150, 11);
        months(device(201, Kkm, QStringLiteral("Касби-03Ф №201"), QDate(2025, 12, 31)), {"Январь-26", "Февраль-26", "Март-26"}, {});
        // Two devices at 200: December to February and February.
        client(202, QStringLiteral("ООО «Два аппарата»"), 200, 12);
        const int a = device(202, Kkm, QStringLiteral("Меркурий-115Ф №2021"), QDate(2025, 10, 31));
        months(a, {"Ноябрь-25"}, 200);
        months(a, {"Декабрь-25", "Январь-26", "Февраль-26"}, {});
        const int b = device(202, Kkm, QStringLiteral("Астра-100Ф №2022"), QDate(2025, 10, 31));
        months(b, {"Ноябрь-25", "Декабрь-25", "Январь-26"}, 200);
        months(b, {"Февраль-26"}, {});
        // Serviced on call: nothing owed whatever the months say.
        client(203, QStringLiteral("ИП Вызовов"), 150, 13, true);
        months(device(203, Kkm, QStringLiteral("Касби-02Ф №203"), QDate(2025, 10, 31)), {"Декабрь-25", "Январь-26"}, {});
        // An archived device owes nothing; the working one owes February.
        client(204, QStringLiteral("ООО «С архивом»"), 150, 14);
        const int working = device(204, Kkm, QStringLiteral("Касби-02Ф №2041"), QDate(2025, 12, 31));
        months(working, {"Январь-26"}, 150);
        months(working, {"Февраль-26"}, {});
        months(device(204, Kkm, QStringLiteral("Касби-02Ф №2042"), QDate(2025, 12, 31), true), {"Январь-26", "Февраль-26"}, {});
        // No month rows at all: the grid's months after ДатаТО, September to February, are owed once made.
        client(205, QStringLiteral("ООО «Без строк»"), 100, 15);
        device(205, Kkm, QStringLiteral("Штрих-М №205"), QDate(2025, 8, 31));
        // A month holding 0 owes nothing.
        client(206, QStringLiteral("ООО «Ноль»"), 150, 16);
        const int zero = device(206, Kkm, QStringLiteral("Касби-03Ф №206"), QDate(2025, 12, 31));
        months(zero, {"Январь-26"}, 0);
        months(zero, {"Февраль-26"}, {});
        // Two registers: a cash register owing February and scales owing January and February, at 100.
        client(207, QStringLiteral("ООО «Весы и касса»"), 100, 17);
        months(device(207, Kkm, QStringLiteral("Меркурий-115Ф №2071"), QDate(2025, 12, 31)), {"Январь-26"}, 100);
        months(device(207, Kkm, QStringLiteral("Меркурий-115Ф №2071"), QDate(2025, 12, 31)), {"Февраль-26"}, {});
        months(device(207, Scales, QStringLiteral("ВР-4900 №2072"), QDate(2025, 12, 31)), {"Январь-26", "Февраль-26"}, {});
        // Without ДатаТО the device owes nothing.
        client(208, QStringLiteral("ООО «Без даты ТО»"), 150, 18);
        months(device(208, Kkm, QStringLiteral("Касби-02Ф №208"), QDate()), {"Январь-26", "Февраль-26"}, {});
        // Everything paid: nothing owed, not less than nothing.
        client(209, QStringLiteral("ООО «Оплачено»"), 150, 19);
        months(device(209, Kkm, QStringLiteral("Касби-02Ф №209"), QDate(2025, 12, 31)), {"Январь-26", "Февраль-26", "Март-26"}, 150);
        // Banknote counters at 130: December to February.
        client(210, QStringLiteral("Банк «Счёт»"), 130, 20);
        months(device(210, Counters, QStringLiteral("Magner-35 №210"), QDate(2025, 11, 30)), {"Декабрь-25", "Январь-26", "Февраль-26"}, {});
        // A month before the grid's that has a row counts; those without rows do not.
        client(211, QStringLiteral("ООО «Старый долг»"), 150, 21);
        months(device(211, Kkm, QStringLiteral("Касби-03Ф №211"), QDate(2024, 12, 31)), {"Март-25"}, {});
    }

    QVariant dateValue(const QDate &d) { return d.isValid() ? toStorage(FieldType::Date, d, t.db().engine()) : QVariant(); }
    void client(int number, const QString &name, int tariff, int contract, bool onCall = false)
    {
        t.exec(QStringLiteral("INSERT INTO \"Заказчики\" (\"№\", \"Имя\", \"Договор№\", \"ДоговорДата\", \"Тариф\", \"ПоВызывам\", "
                              "\"Контакты\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {number, name, contract, dateValue(QDate(2024, 2, contract % 28 + 1)), qint64(tariff) * Money::Scale, onCall ? 1 : 0,
                QStringLiteral("тел. %1").arg(number)});
    }
    // The same model and client give the same device: a second call adds its months.
    int device(int client, int kind, const QString &model, const QDate &dateTO, bool archived = false)
    {
        const QVariant known = t.scalar(QStringLiteral("SELECT min(\"№\") FROM \"Аппараты\" WHERE \"№Заказчика\" = ? AND \"Модель\" = ?"),
                                        {client, model});
        if (!known.isNull()) return known.toInt();
        t.exec(QStringLiteral("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\", \"Модель\", \"ДатаТО\", \"Архив\", \"Механик\") "
                              "VALUES (?, ?, ?, ?, ?, 3)"),
               {client, kind, model, dateValue(dateTO), archived ? 1 : 0});
        return t.scalar(QStringLiteral("SELECT max(\"№\") FROM \"Аппараты\"")).toInt();
    }
    // Month rows with a payment in roubles, or empty.
    void months(int device, std::initializer_list<const char *> labels, const QVariant &roubles)
    {
        for (const char *l : labels) {
            const QString label = QString::fromUtf8(l);
            t.exec(QStringLiteral("INSERT INTO \"Оплата\" (\"Код\", \"Месяц\", \"ДатаМ\", \"Оплата\") VALUES (?, ?, ?, ?)"),
                   {device, label, dateValue(*monthLabelDate(label)), roubles.isNull() ? QVariant() : QVariant(roubles.toLongLong() * Money::Scale)});
        }
    }
    // A number the query gives.
    int count(const QString &sql, const QVariantList &binds = {}) { return t.scalar(sql, binds).toInt(); }
    // Journal lines with their user: "action / user".
    QStringList journal() { return t.column(QStringLiteral("SELECT \"Действие\" || ' / ' || \"Пользователь\" FROM \"Журнал\" ORDER BY \"_rid\"")); }
};

using Debtors = DebtorsIn<DebtDb>;

} // namespace mirav::test
