#include "demo.h"

#include "clock.h"
#include "dates.h"
#include "delivered.h"
#include "money.h"
#include "picklists.h"
#include "bulkwriter.h"

#include <QSet>
#include <random>

namespace mirav {

namespace {

class Rng {
public:
    explicit Rng(quint64 seed) : m_gen(seed) {}
    int below(int n) { return n <= 0 ? 0 : int(m_gen() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T> const T &pick(const QList<T> &list) { return list[below(list.size())]; }

private:
    std::mt19937_64 m_gen;
};

const QStringList kSurnames = {"Хабибуллин", "Галиев", "Сафин", "Иванов", "Петров", "Мухаметзянов", "Зарипов",
                               "Смирнов", "Кузнецов", "Гарипов", "Шакиров", "Ахметов", "Нуриев", "Васильев",
                               "Фахрутдинов", "Садыков", "Ситдиков", "Николаев", "Миннуллин", "Валиев"};
const QStringList kInitials = {"Р. М.", "А. Ф.", "И. И.", "Л. Х.", "Д. Р.", "С. В.", "Р. Р.", "А. А.", "Г. Н.", "Э. И."};
const QStringList kOrgWords = {"Ак Барс", "Идель", "Казанка", "Восток", "Радуга", "Солнечный", "Колос", "Волжанка",
                               "Изумруд", "Ландыш", "Бахетле", "Кама", "Лилия", "Сабантуй", "Тюбетей", "Берёзка",
                               "Мечта", "Уют", "Домашний", "Звезда"};
const QStringList kOrgKinds = {"ООО «%1»", "ЗАО «%1»", "ООО «Торговый дом %1»", "Магазин «%1»", "Кафе «%1»",
                               "Аптека «%1»"};
const QStringList kDistricts = {"1660", "1659", "1657", "1658", "1656", "1654", "1655", "1616", "1615", "1661", "1620"};
const QStringList kPaymentKinds = {"Кассовый чек", "Приходный кассовый ордер", "Платёжное требование",
                                   "Платёжное поручение", "Служебный документ"};
const QStringList kActions = {"Создание договора ККМ", "Создание договора Весы", "Изменение настроек", "Печать договора",
                              "Создание исходящих писем"};
// The journal names the users of the demo's accounts.
const QStringList kJournalUsers = {"Сафина Гульнара Рашидовна", "Петрова Елена Викторовна", "Галиев Ильдар Фаритович"};

// The VAT rate in force on a day, as a document of that day stores it.
int vatOn(const QDate &day)
{
    if (day.year() >= 2026) return 22;
    if (day.year() >= 2019) return 20;
    return 18;
}

QString digits(Rng &r, int n)
{
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(u'0' + r.below(10));
    return s;
}

// Beginnings of the numbers drives carry.
const QStringList kDrivePrefixes = {"9960440300", "9961440300", "9999078900", "7281440500"};

// The fiscal drive of a cash register: a few past their end, a few ending within a month, most
// later; now and then the drive it replaced. Drawn from a stream of their own, so that the rest
// of the demo stays as it was.
struct DemoDrive {
    QString number;
    int months = 0;
    QDate registered;
    QDate replaced;
};

QVector<DemoDrive> demoDrives(Rng &r, const QDate &today, const QDate &made)
{
    const int roll = r.below(100);
    const int months = roll < 50 ? 15 : roll < 85 ? 36 : 13;
    const int kind = r.below(100);
    const int left = kind < 8 ? -1 - r.below(120) : kind < 18 ? r.below(31) : 31 + r.below(months * 30 - 60);
    DemoDrive now;
    now.months = months;
    now.registered = std::max(today.addDays(left).addMonths(-months), made);
    now.number = r.pick(kDrivePrefixes) + digits(r, 6);
    QVector<DemoDrive> out;
    if (r.chance(8)) {
        DemoDrive before;
        before.months = r.chance(50) ? 13 : 15;
        before.registered = now.registered.addMonths(-before.months).addDays(-r.below(20));
        before.replaced = now.registered;
        before.number = r.pick(kDrivePrefixes) + digits(r, 6);
        out << before;
    }
    out << now;
    return out;
}

} // namespace

Result<DemoCounts> fillDemo(Database &db, const DemoOptions &o)
{
    Rng r(o.seed);
    Rng driveRng(o.seed * 7919 + 28);
    const QDateTime now = Clock::current().now();
    const QDate today = o.today.isValid() ? o.today : now.date();
    // The journal of the day the demo is made ends by the moment it is made.
    const QTime madeAt = today == now.date() ? now.time() : QTime(23, 59, 59);
    auto D = [](const QDate &d) { return QVariant(d); };
    auto M = [](const Money &m) { return QVariant::fromValue(m); };
    const QDate thisMonth(today.year(), today.month(), 1);
    DemoCounts n;

    QHash<QString, Money> prices;
    {
        QSqlQuery *q = nullptr;
        if (Status st = db.exec(QStringLiteral("SELECT \"Наименование\", \"Цена\" FROM \"Услуги\""), {}, &q); !st) return st;
        while (q->next()) prices.insert(q->value(0).toString(), Money::fromTicks(q->value(1).toLongLong()));
        const Status err = db.readError(*q, QString());
        q->finish();
        if (!err) return err;
    }
    QStringList serviceNames = prices.keys();
    serviceNames.sort();
    // Devices are numbered here, so that months and calls name them without reading back; the
    // numbers go on after those the database holds.
    int device = 0;
    {
        QSqlQuery *q = nullptr;
        if (Status st = db.exec(QStringLiteral("SELECT MAX(\"№\") FROM \"Аппараты\""), {}, &q); !st) return st;
        if (q->next()) device = q->value(0).toInt();
        q->finish();
    }

    if (Status st = db.begin(); !st) return st;
    Status st;
    // Every table has a writer of its own: on a server each streams its rows.
    BulkWriter clients(db, QStringLiteral("Заказчики"),
                       {"№", "Имя", "ИНН", "Адрес", "Контакты", "Свидетельство", "Договор№", "ДоговорДата", "Тариф", "Файл",
                        "ЮРлицо", "ПоВызывам", "РасСчёт", "КорСчёт", "Банк", "Бик"});
    BulkWriter devices(db, QStringLiteral("Аппараты"),
                       {"№", "№Заказчика", "Тип", "Модель", "Рег№", "Пароль", "Версия", "ДатаИзготовления", "ДатаТО",
                        "Установка", "Механик", "Коментарии", "КвартальноеТО", "Архив", "Порядок"});
    BulkWriter months(db, QStringLiteral("Оплата"),
                      {"Код", "Месяц", "ДатаМ", "Оплата", "№", "Дата", "Документ", "Механик", "ДатаВвода"});
    BulkWriter payments(db, QStringLiteral("Платёжка"),
                        {"№Заказчика", "Документ", "Номер", "Дата", "Сумма", "Ремонт", "Пуск", "Обучение", "Голограмма",
                         "ЦенаПуск", "ЦенаГолограмма", "ЦенаОбучение"});
    BulkWriter billsOut(db, QStringLiteral("Счёт"),
                        {"Код", "Номер", "Дата", "№Заказчика", "Тип", "Выдана", "Довереность№", "ДовереностьДата", "нНДС", "нНСП"});
    BulkWriter linesOut(db, QStringLiteral("ДанныеСчётов"), {"Код", "Услуги", "Количество", "Цена"});
    BulkWriter callsOut(db, QStringLiteral("Вызов"), {"Дата", "Время", "Механик", "КлиентКод", "ККМкод", "Пользователь", "Вызов"});
    BulkWriter lettersOut(db, QStringLiteral("Исходящие"), {"Дата", "Кому", "Текст", "ГлавБух"});
    BulkWriter journalOut(db, QStringLiteral("Журнал"), {"Дата", "Время", "Действие", "Пользователь"});
    BulkWriter drivesOut(db, QStringLiteral("ФН"), {"№Аппарата", "НомерФН", "СрокМесяцев", "ДатаРегистрации", "ДатаЗамены"});
    auto run = [&](BulkWriter &w, const QVector<QVariant> &values) {
        if (st) st = w.add(values);
    };

    QSet<int> clientNumbers;
    QSet<int> billKeys;
    int contract = 0;
    int paymentNo = 100;
    int billNo[5] = {0, 0, 0, 0, 0};
    const QStringList &streets = picklists::streets();
    const QStringList &models = picklists::models();
    const QStringList &versions = picklists::versions();
    const QStringList &banks = picklists::banks();

    for (int c = 0; c < o.clients && st; ++c) {
        // Register of the client: mostly cash registers.
        const int roll = r.below(100);
        const int kind = roll < 60 ? 0 : roll < 85 ? 2 : 1;   // DeviceKind
        const bool legal = r.chance(65);
        const QDate contractDate = today.addDays(-30 - r.below(1500));
        int number = 0;
        do {
            const QDate d = today.addDays(-r.below(3000));
            number = QStringLiteral("%1%2%3%4%5")
                         .arg(d.day(), 2, 10, QLatin1Char('0'))
                         .arg(d.month(), 2, 10, QLatin1Char('0'))
                         .arg(r.below(24))
                         .arg(r.below(60), 2, 10, QLatin1Char('0'))
                         .arg(r.below(9))
                         .toInt();
        } while (clientNumbers.contains(number));
        clientNumbers.insert(number);
        const QString person = r.pick(kSurnames) + u' ' + r.pick(kInitials);
        const QString name = legal ? r.pick(kOrgKinds).arg(r.pick(kOrgWords)) : QStringLiteral("ИП ") + person;
        const QString inn = r.pick(kDistricts) + digits(r, legal ? 6 : 8);
        const QString street = streets.isEmpty() ? QStringLiteral("Баумана") : r.pick(streets).trimmed();
        const QString address = QStringLiteral("г. Казань, ул. %1, д. %2").arg(street).arg(1 + r.below(120));
        const QString contacts = QStringLiteral("%1, тел. 8-917-%2-%3-%4").arg(person, digits(r, 3), digits(r, 2), digits(r, 2));
        const Money tariff = Money::fromRoubles(kind == 0 ? 150 : kind == 2 ? 100 : 130);
        const bool onCall = r.chance(4);
        run(clients, {number, name, inn, address, contacts, legal ? QStringLiteral("серия 16 №%1").arg(digits(r, 7)) : QString(),
                        ++contract, D(contractDate), M(tariff), QString::number(1 + r.below(900)), legal,
                        onCall, legal ? QStringLiteral("4070281") + digits(r, 13) : QString(),
                        legal ? QStringLiteral("30101810") + digits(r, 12) : QString(), legal ? r.pick(banks) : QString(),
                        legal ? QStringLiteral("0492") + digits(r, 5) : QString()});
        ++n.clients;

        const int deviceCount = 1 + (r.chance(60) ? 1 : 0) + (r.chance(40) ? 1 : 0);
        for (int k = 0; k < deviceCount && st; ++k) {
            const bool archived = r.chance(6);
            const int mechanic = 1 + r.below(6);
            const QDate made = contractDate.addDays(-r.below(700));
            const QDate toDate = contractDate.addMonths(r.below(3));
            ++device;
            run(devices, {device, number, kind, r.pick(models) + digits(r, 6), kind == 0 ? digits(r, 8) : QString(),
                          kind == 0 ? digits(r, 4) : QString(), kind == 0 ? r.pick(versions) : QString(), D(made),
                          D(toDate), street, mechanic, r.chance(10) ? QStringLiteral("ключ у администратора") : QString(),
                          kind != 2 && r.chance(15), archived, 1 + r.below(40)});
            if (!st) break;
            ++n.devices;
            if (kind == 0)
                for (const DemoDrive &fd : demoDrives(driveRng, today, made)) {
                    run(drivesOut, {device, fd.number, fd.months, D(fd.registered), fd.replaced.isValid() ? D(fd.replaced) : QVariant()});
                    ++n.drives;
                }

            // The 20-month window of the grid: eight months back, this month, eleven ahead.
            QDate month = thisMonth.addMonths(-8);
            int paidUntil = archived ? -8 + r.below(4) : r.chance(80) ? r.below(4) : -1 - r.below(3);
            QDate docDate;
            int docNo = 0;
            QString docKind;
            Money docSum;
            int inDoc = 0;
            auto flush = [&]() {
                if (inDoc == 0) return;
                run(payments, {number, docKind, docNo, D(docDate), M(docSum), M(Money()), 0, 0, 0,
                                 M(Money::fromRoubles(120)), M(Money::fromRoubles(180)), M(Money::fromRoubles(150))});
                ++n.payments;
                inDoc = 0;
                docSum = Money();
            };
            for (int i = 0; i < 20 && st; ++i, month = month.addMonths(1)) {
                const int offset = i - 8;
                QVariant amount, no, date, kindText, mech, entered;
                const bool due = !onCall && (month >= QDate(toDate.year(), toDate.month(), 1));
                if (!due && month <= thisMonth) {
                    amount = M(Money());
                } else if (offset <= paidUntil && !(r.chance(3))) {
                    if (inDoc == 0 || inDoc >= 3) {
                        flush();
                        docNo = ++paymentNo;
                        docDate = month.addDays(r.below(25));
                        if (docDate > today) docDate = today;
                        docKind = r.chance(70) ? kPaymentKinds[0] : r.pick(kPaymentKinds);
                    }
                    ++inDoc;
                    docSum += tariff;
                    amount = M(tariff);
                    no = docNo;
                    date = D(docDate);
                    kindText = docKind;
                    mech = mechanic;
                    entered = D(docDate);
                }
                run(months, {device, monthLabel(month.year(), month.month()), D(month), amount, no, date, kindText, mech,
                               entered});
                ++n.months;
            }
            flush();
        }

        // Billing documents with lines.
        const int bills = r.below(3);
        for (int b = 0; b < bills && st; ++b) {
            int key = 0;
            do key = 100000000 + r.below(899999999); while (billKeys.contains(key));
            billKeys.insert(key);
            const int type = r.below(5);
            const QDate billDate = today.addDays(-r.below(400));
            run(billsOut,
                {key, ++billNo[type], D(billDate), number, type,
                 type == 4 ? person : QString(), type == 4 ? QVariant(1 + r.below(300)) : QVariant(),
                 type == 4 ? D(today.addDays(-r.below(30))) : QVariant(), vatOn(billDate), 0});
            ++n.bills;
            const int lineCount = 1 + r.below(3);
            for (int l = 0; l < lineCount && st; ++l) {
                const QString service = r.pick(serviceNames);
                run(linesOut,
                    {key, service, 1 + r.below(3), M(prices.value(service))});
                ++n.lines;
            }
        }
        if (r.chance(20)) {
            // The call is about the client's newest device.
            run(callsOut,
                {D(today.addDays(-r.below(200))), QStringLiteral("%1:%2:00").arg(9 + r.below(9), 2, 10, QLatin1Char('0')).arg(r.below(60), 2, 10, QLatin1Char('0')),
                 1 + r.below(6), number, device, QStringLiteral(""), r.chance(50) ? QStringLiteral("Не печатает чек") : QStringLiteral("Не включается")});
            ++n.calls;
        }
        if (r.chance(10)) {
            run(lettersOut,
                {D(today.addDays(-r.below(300))), name,
                 QStringLiteral("Просим погасить задолженность за техническое обслуживание контрольно-кассовой техники."),
                 r.chance(30)});
            ++n.letters;
        }
    }
    // The journal: working sessions day after day up to today, in time order, each from
    // "Запуск программы" to "Выход из программы".
    const int days = o.clients == 0 ? 0 : o.clients * 3 / 13 + 1;   // a session writes 13 lines on average
    for (int back = days - 1; back >= 0 && st; --back) {
        const QDate day = today.addDays(-back);
        const QString user = r.pick(kJournalUsers);
        // A session is drawn whole first; on the day the demo is made it keeps what happened by
        // then and is closed at that moment.
        QTime time(8 + r.below(2), r.below(60), r.below(60));
        QList<std::pair<QTime, QString>> session;
        auto line = [&](const QString &action) {
            session.append({time, action});
            time = time.addSecs(60 + r.below(40 * 60));
        };
        line(QStringLiteral("Запуск программы"));
        line(QStringLiteral("Резервирование базы данных"));
        for (int k = 3 + r.below(16); k > 0 && time < QTime(18, 0); --k) {
            switch (r.below(5)) {
            case 0: line(QStringLiteral("Ввод оплаты №%1 от %2").arg(100 + r.below(900)).arg(formatDate(day))); break;
            case 1: line(QStringLiteral("Просмотр: Лист оплат на %1%2").arg(r.pick(models), digits(r, 6))); break;
            default: line(r.pick(kActions)); break;
            }
        }
        line(QStringLiteral("Выход из программы"));
        if (day == today && session.constLast().first > madeAt) {
            while (!session.isEmpty() && session.constLast().first > madeAt) session.removeLast();
            // Not even started by then: no session that day.
            if (session.isEmpty()) continue;
            session.append({madeAt, QStringLiteral("Выход из программы")});
        }
        for (const auto &[at, action] : std::as_const(session)) {
            run(journalOut, {D(day), at, action, user});
            ++n.journal;
        }
    }
    for (BulkWriter *w : {&clients, &devices, &months, &payments, &billsOut, &linesOut, &callsOut, &lettersOut, &journalOut, &drivesOut})
        if (st) st = w->flush();
    // Devices were numbered here: the next one the program adds comes after them.
    if (st) st = db.advanceAutoNumbers();
    if (st)
        st = db.exec(QStringLiteral("UPDATE \"Фирма\" SET \"Договор№\" = ?, \"СчётФактура№\" = ?, \"Акт№\" = ?, \"ПлТребование\" = ?, "
                                    "\"Счёт№\" = ?, \"Накладная№\" = ?"),
                     {contract, billNo[0], billNo[1], billNo[2], billNo[3], billNo[4]});
    if (!st) {
        db.rollback();
        return st;
    }
    if (Status c = db.commit(); !c) return c;
    if (Status a = db.gatherStatistics(); !a) return a;
    return n;
}

Result<DemoCounts> createDemoDatabase(const QString &path, const DemoOptions &options, const ConnectionSettings &settings)
{
    Database db;
    if (Status st = createDatabase(db, path, settings.engine == Engine::SQLite, settings); !st) return st;
    return fillDemo(db, options);
}

} // namespace mirav
