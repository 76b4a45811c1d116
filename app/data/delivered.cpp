#include "delivered.h"

#include "money.h"

#include <QFile>

// Resources of a static library are registered by hand.
static void initDataResources() { Q_INIT_RESOURCE(data); }

namespace mirav {

namespace {
struct Service {
    const char *name;
    int price;
    bool byDefault;
};

const Service kServices[] = {
    {"ТО ККМ", 150, false},
    {"ТО весов", 100, false},
    {"ТО счётчиков", 130, false},
    {"Пуск (фискализация ККМ)", 500, true},
    {"Обучение кассира-операциониста", 300, true},
    {"Установка голограммы (СВК)", 50, true},
    {"Освидетельствование ККМ", 250, false},
    {"Оформление ККМ в налоговой", 400, true},
    {"Поверка весов", 350, false},
    {"Вызов технического специалиста", 200, false},
    {"Ремонт ККМ", 600, false},
    {"Ремонт весов", 450, false},
    {"Ремонт счётчика банкнот", 500, false},
    {"Замена фискальной памяти", 1800, false},
    {"Программирование ККМ", 150, false},
    {"Замена аккумулятора", 350, false},
    {"Замена термопечатающей головки", 1200, false},
    {"Снятие ККМ с регистрации", 300, false},
    {"Чековая лента (рулон)", 15, false},
    {"Контрольная лента (рулон)", 15, false},
};
} // namespace

QString defaultReminderText()
{
    initDataResources();
    QFile text(QStringLiteral(":/data/reminder.txt"));
    text.open(QIODevice::ReadOnly);
    QString t = QString::fromUtf8(text.readAll());
    while (t.endsWith(u'\n')) t.chop(1);
    return t;
}

QStringList requiredServiceNames()
{
    return {QStringLiteral("ТО ККМ"), QStringLiteral("ТО весов"), QStringLiteral("ТО счётчиков"),
            QStringLiteral("Пуск (фискализация ККМ)"), QStringLiteral("Обучение кассира-операциониста"),
            QStringLiteral("Установка голограммы (СВК)"), QStringLiteral("Освидетельствование ККМ"),
            QStringLiteral("Оформление ККМ в налоговой"), QStringLiteral("Поверка весов"),
            QStringLiteral("Вызов технического специалиста")};
}

Status createDatabase(Database &db, const QString &path, bool overwrite, const ConnectionSettings &settings)
{
    if (Status st = db.create(path, overwrite, settings); !st) return st;
    initDataResources();
    QFile contract(QStringLiteral(":/data/contract_kkm.txt"));
    contract.open(QIODevice::ReadOnly);
    const QString contractText = QString::fromUtf8(contract.readAll());

    if (Status st = db.begin(); !st) return st;
    const QStringList firmFields = {
        "Название", "Адрес", "Телефон", "ИНН", "КПП", "РасС", "КорС", "Банк", "Бик", "Email", "Директор",
        "ГлавБух", "Оператор", "ЗаголовокПисьма", "ДоговорККМ", "fontSizeKKM", "АвтоДоговор", "Договор№",
        "Счёт№", "СчётФактура№", "Акт№", "ПлТребование", "Накладная№", "НДС", "НсП", "ЕжемесячнаяОплата",
        "БазаТИП", "СообщениеПоверки", "Резервирование", "РезервДней", "ТекстНапоминания"};
    const QVariantList firmValues = {
        QStringLiteral("ООО «Техсервис-Казань»"),
        QStringLiteral("420021, г. Казань, ул. Парижской Коммуны, д. 24, оф. 3"),
        QStringLiteral("(843) 292-41-17"),
        QStringLiteral("1655048712"),
        QStringLiteral("165501001"),
        QStringLiteral("40702810762020001234"),
        QStringLiteral("30101810600000000603"),
        QStringLiteral("Отделение «Банк Татарстан» №8610 ПАО Сбербанк г. Казань"),
        QStringLiteral("049205603"),
        QStringLiteral("info@tehservis-kazan.ru"),
        QStringLiteral("Сафин Р. М."),
        QStringLiteral("Гарипова Л. Х."),
        QStringLiteral("Николаева Е. А."),
        1, contractText, 9, 1, 0, 0, 0, 0, 0, 0, 22, 0, 1, 0, 1, 1, 10, defaultReminderText()};
    QStringList cols, marks;
    for (const QString &f : firmFields) {
        cols << quoteIdentifier(f);
        marks << QStringLiteral("?");
    }
    Status st = db.exec(QStringLiteral("INSERT INTO \"Фирма\" (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')),
                        firmValues);
    for (const Service &s : kServices) {
        if (!st) break;
        st = db.exec(QStringLiteral("INSERT INTO \"Услуги\" (\"Наименование\", \"Цена\", \"Поумолчанию\") VALUES (?, ?, ?)"),
                     {QString::fromUtf8(s.name), Money::fromRoubles(s.price).ticks(), s.byDefault ? 1 : 0});
    }
    if (!st) {
        db.rollback();
        return st;
    }
    return db.commit();
}

} // namespace mirav
