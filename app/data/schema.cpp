/*
 * Builds the single catalogue of base tables and views the data layer works with, plus the value
 * conversions between stored, edited and shown forms. The constructor makes each base table
 * through table(), which points every field back at itself and picks the rid column, and each view
 * through ViewBuilder, which gathers fields and SELECT parts into SQL and a folded-name map. A
 * final pass rebuilds every folded map and fills the name map that find() reads, so lookups by
 * source or field name ignore case. createStatements turns the same definitions into CREATE TABLE,
 * CREATE INDEX and CREATE VIEW text for an engine through its Dialect. fromStorage, coerceValue
 * and displayText convert one field value between the database, user input and display.
 */
#include "schema.h"

#include "dates.h"
#include "dialect.h"
#include "money.h"

#include <QDate>
#include <QTime>
#include <algorithm>

namespace mirav {

namespace {

// The two tables most views join. kRid is the hidden row-id column that tableStatement adds to
// tables without an auto-number field, and the first alias ViewBuilder::rid gives a view's row id.
const QString kClients = QStringLiteral("Заказчики");
const QString kDevices = QStringLiteral("Аппараты");
const QString kRid = QStringLiteral("_rid");

using F = FieldType;

// Compact wrapper for the field lists below; size defaults to 0 when a field is declared without
// one.
FieldDef fd(const QString &name, FieldType type, int size = 0) { return fieldDef(name, type, size); }

// An auto-number key matters beyond the key flag: table() makes it the rid column and
// tableStatement then leaves out the hidden _rid column.
FieldDef keyed(FieldDef f, bool autoNumber = false)
{
    f.key = true;
    f.autoNumber = autoNumber;
    return f;
}

// "Код" is auto-numbered, so drives are addressed by it rather than by _rid.
QVector<FieldDef> driveFields()
{
    return {keyed(fd("Код", F::Integer), true), fd("№Аппарата", F::Integer), fd("НомерФН", F::Text, 16),
            fd("СрокМесяцев", F::SmallInt), fd("ДатаРегистрации", F::Date), fd("ДатаЗамены", F::Date),
            fd("Примечание", F::Text, 255)};
}

// "№" is a key but not auto-numbered, so Заказчики keeps the hidden _rid as its row id and views
// address clients through c._rid.
QVector<FieldDef> clientFields()
{
    return {keyed(fd("№", F::Integer)), fd("Имя", F::Text, 255), fd("ИНН", F::Text, 12),
            fd("Адрес", F::Text, 50), fd("Контакты", F::Text, 255), fd("Свидетельство", F::Text),
            fd("Договор№", F::Integer), fd("ДоговорДата", F::Date), fd("Тариф", F::Money),
            fd("Файл", F::Text), fd("ЮРлицо", F::Boolean), fd("ПоВызывам", F::Boolean),
            fd("РасСчёт", F::Text, 50), fd("КорСчёт", F::Text, 50), fd("Банк", F::Text, 250),
            fd("Бик", F::Text, 12)};
}

// "№" is auto-numbered, so it is the device row id that the register views select as their first
// rid column.
QVector<FieldDef> deviceFields()
{
    return {keyed(fd("№", F::Integer), true), fd("№Заказчика", F::Integer), fd("Тип", F::SmallInt),
            fd("Модель", F::Text), fd("Рег№", F::Text), fd("Пароль", F::Text), fd("Версия", F::Text),
            fd("ДатаИзготовления", F::Date), fd("ДатаТО", F::Date), fd("Установка", F::Text),
            fd("Механик", F::SmallInt), fd("Коментарии", F::Text), fd("КвартальноеТО", F::Boolean),
            fd("Архив", F::Boolean), fd("Порядок", F::Integer), fd("tM-3", F::Money),
            fd("tM-2", F::Money), fd("tM-1", F::Money), fd("tM0", F::Money), fd("tM1", F::Money),
            fd("tM2", F::Money)};
}

// Every field of a base table names the table and itself as its base, so edits write straight
// back. The rid column is the last auto-number field seen, otherwise _rid: clientFields has none
// and gets {"_rid"}, deviceFields gets {"№"}. folded maps each case-folded field name to its
// position for indexOf.
RowSourceDef table(const QString &name, QVector<FieldDef> fields)
{
    RowSourceDef t;
    t.name = name;
    t.baseTable = name;
    QString rid = kRid;
    for (auto &f : fields) {
        f.baseTable = name;
        f.baseField = f.name;
        if (f.autoNumber) rid = f.name;
    }
    t.fields = std::move(fields);
    t.ridColumns = {rid};
    for (int k = 0; k < t.fields.size(); ++k) t.folded.insert(foldName(t.fields[k].name), k);
    return t;
}

// A column of a view taken from a base table's field, addressed through rid column `ridIndex`.
struct ViewBuilder {
    RowSourceDef def;
    QStringList selectList;
    QString from;
    QString where;
    QString orderBy;

    // insertsInto becomes the view's baseTable; several views below pass an empty string.
    ViewBuilder(const QString &name, const QString &insertsInto)
    {
        def.name = name;
        def.view = true;
        def.baseTable = insertsInto;
    }
    // Adds one row-id column to the SELECT. The first is named _rid, later ones _rid plus their
    // 1-based position: the third call sees two columns already and names it "_rid3". A column's
    // ridIndex is the 0-based position of the rid column that addresses its base row.
    void rid(const QString &expression)
    {
        const QString alias = def.ridColumns.isEmpty() ? kRid : kRid + QString::number(def.ridColumns.size() + 1);
        def.ridColumns << alias;
        selectList << expression + QStringLiteral(" AS ") + quoteIdentifier(alias);
    }
    // Copies the base field's whole definition, so field must name a field of base: the result of
    // base.field() is dereferenced without a check. A renamed copy loses its key flag so it is not
    // taken for the view's key.
    void column(const QString &alias, const RowSourceDef &base, const QString &field, int ridIndex,
                const QString &as = {})
    {
        FieldDef f = *base.field(field);
        f.baseTable = base.name;
        f.baseField = f.name;
        f.ridIndex = ridIndex;
        if (!as.isEmpty()) {
            f.name = as;
            f.key = false;
        }
        def.fields << f;
        // The select item is alias.field, with an AS clause only when renamed, e.g. d."№" AS
        // "№Аппарата".
        selectList << alias + u'.' + quoteIdentifier(field) + (as.isEmpty() ? QString() : QStringLiteral(" AS ") + quoteIdentifier(as));
    }
    // Takes every field of base in its declared order, all addressed through the same rid column.
    void allColumns(const QString &alias, const RowSourceDef &base, int ridIndex)
    {
        for (const auto &f : base.fields) column(alias, base, f.name, ridIndex);
    }
    // A SQL expression read under f's name and type; it is never writable, since it has no single
    // base field.
    void expression(const QString &sql, FieldDef f)
    {
        f.writable = false;
        def.fields << f;
        selectList << sql + QStringLiteral(" AS ") + quoteIdentifier(f.name);
    }
    // Adds a field with no SELECT item; its value is filled after reading by the source's compute
    // function, as СчётАкт does.
    void computed(FieldDef f)
    {
        f.computed = true;
        f.writable = false;
        def.fields << f;
    }
    // Produces SELECT list FROM from [WHERE where]. Anything after WHERE rides along in where,
    // which is how the grouped views append GROUP BY. folded is rebuilt so names added since are
    // found.
    RowSourceDef build()
    {
        def.selectSql = QStringLiteral("SELECT ") + selectList.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
        (void)orderBy;
        def.folded.clear();
        for (int k = 0; k < def.fields.size(); ++k) def.folded.insert(foldName(def.fields[k].name), k);
        return def;
    }
};

// Short local alias used throughout the SQL text below.
QString q(const QString &n) { return quoteIdentifier(n); }

// Computed columns of "СчётАкт": the line amount includes VAT at the document's rate.
void computeBillingLine(QVector<QVariant> &row, int qtyIx, int priceIx, int rateIx, int firstComputed)
{
    // Empty quantity, price or rate counts as zero, so a line with missing values gets zero
    // amounts instead of failing.
    const qint64 qty = row[qtyIx].isNull() ? 0 : row[qtyIx].toLongLong();
    const Money price = row[priceIx].isNull() ? Money() : row[priceIx].value<Money>();
    const qint64 rate = row[rateIx].isNull() ? 0 : row[rateIx].toLongLong();
    const Money amount = price * qty;
    // The price already includes VAT, so tax is amount × rate / (100 + rate), rounded to kopecks:
    // amount 1200.00 at rate 20 gives 1200 × 20 / 120 = 200.00 tax and 1000.00 without. A rate of
    // zero or less gives no tax.
    const Money tax = rate > 0 ? amount.mulDiv(rate, 100 + rate).roundedToKopecks() : Money();
    // The five results go to consecutive fields starting at firstComputed, in the order the
    // constructor adds them with computed(): four fixed-point texts, then Итог as a Money value.
    row[firstComputed + 0] = price.toFixed2();                        // Стоимость
    row[firstComputed + 1] = (amount - tax).toFixed2();               // СуммаБезНалога
    row[firstComputed + 2] = tax.toFixed2();                          // СуммаНалога
    row[firstComputed + 3] = amount.toFixed2();                       // СуммаСНалогом
    row[firstComputed + 4] = QVariant::fromValue(amount);             // Итог
}

} // namespace

// Money counts as numeric alongside the three integer types; dates, times and flags do not.
bool isNumeric(FieldType t)
{
    return t == F::Integer || t == F::SmallInt || t == F::Word || t == F::Money;
}

// Case folding is the single rule for every name lookup here, for fields and sources alike.
QString foldName(QStringView name) { return name.toString().toCaseFolded(); }

// Strips one pair of square brackets, then surrounding spaces, then folds case: "[Имя]", "имя" and
// "[ Имя ]" all find Имя. A leading space before the bracket keeps the brackets, so " [Имя]" is
// not found. Unknown names give -1.
int RowSourceDef::indexOf(QStringView name) const
{
    QString key = name.toString();
    if (key.size() > 1 && key.startsWith(u'[') && key.endsWith(u']')) key = key.mid(1, key.size() - 2);
    return folded.value(foldName(key.trimmed()), -1);
}

// Returns a pointer into fields, or nullptr when indexOf finds nothing; it stays valid only while
// the definition's field vector is unchanged.
const FieldDef *RowSourceDef::field(QStringView name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &fields[i];
}

// Doubles any double quote inside the name before wrapping it: a"b becomes "a""b".
QString quoteIdentifier(const QString &name)
{
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString Catalogue::clientTable() { return kClients; }
QString Catalogue::deviceTable() { return kDevices; }

// The order of m_sources is the order of CREATE TABLE and CREATE VIEW statements and of tableNames
// and viewNames.
Catalogue::Catalogue()
{
    // Kept as locals because the views below copy their field definitions through
    // ViewBuilder::column.
    const RowSourceDef clients = table(kClients, clientFields());
    const RowSourceDef devices = table(kDevices, deviceFields());

    m_sources << clients << devices;
    m_sources << table("Оплата", {fd("Код", F::Integer), fd("Месяц", F::Text), fd("ДатаМ", F::Date),
                                  fd("Оплата", F::Money), fd("№", F::Integer), fd("Дата", F::Date),
                                  fd("Документ", F::Text), fd("Механик", F::SmallInt), fd("ДатаВвода", F::Date)});
    m_sources << table("Платёжка", {fd("№Заказчика", F::Integer), fd("Документ", F::Text), fd("Номер", F::Integer),
                                    fd("Дата", F::Date), fd("Сумма", F::Money), fd("Ремонт", F::Money),
                                    fd("Пуск", F::Integer), fd("Обучение", F::Integer), fd("Голограмма", F::Integer),
                                    fd("ЦенаПуск", F::Money), fd("ЦенаГолограмма", F::Money), fd("ЦенаОбучение", F::Money)});
    // Kept for the СчётАкт view, which joins lines to bills to clients.
    const RowSourceDef bills = table("Счёт", {keyed(fd("Код", F::Integer)), fd("Номер", F::Integer), fd("Дата", F::Date),
                                              fd("№Заказчика", F::Integer), fd("Тип", F::SmallInt), fd("Выдана", F::Text, 100),
                                              fd("Довереность№", F::Integer), fd("ДовереностьДата", F::Date),
                                              fd("нНДС", F::Word), fd("нНСП", F::Word)});
    const RowSourceDef lines = table("ДанныеСчётов", {fd("Код", F::Integer), fd("Услуги", F::Text, 50),
                                                       fd("Количество", F::Integer), fd("Цена", F::Money)});
    m_sources << bills << lines;
    m_sources << table("Услуги", {keyed(fd("Код", F::Integer), true), fd("Наименование", F::Text, 100),
                                  fd("Цена", F::Money), fd("Поумолчанию", F::Boolean)});
    m_sources << table("Фирма", {fd("Название", F::Text), fd("Адрес", F::Text), fd("Телефон", F::Text), fd("ИНН", F::Text),
                                 fd("КПП", F::Text), fd("РасС", F::Text), fd("КорС", F::Text), fd("Банк", F::Text),
                                 fd("Бик", F::Text), fd("Email", F::Text), fd("Директор", F::Text), fd("ГлавБух", F::Text),
                                 fd("Оператор", F::Text), fd("Логотип", F::Picture), fd("ЗаголовокПисьма", F::Boolean),
                                 fd("ДоговорККМ", F::Memo), fd("fontSizeKKM", F::Integer), fd("АвтоДоговор", F::Boolean),
                                 fd("Договор№", F::Integer), fd("Счёт№", F::Integer), fd("СчётФактура№", F::Integer),
                                 fd("Акт№", F::Integer), fd("ПлТребование", F::Integer), fd("Накладная№", F::Integer),
                                 fd("НДС", F::Integer), fd("НсП", F::Integer), fd("ЕжемесячнаяОплата", F::Boolean),
                                 fd("БазаТИП", F::SmallInt), fd("СообщениеПоверки", F::Boolean),
                                 fd("Резервирование", F::Boolean), fd("РезервДней", F::Integer),
                                 fd("ТекстНапоминания", F::Memo), fieldDef("ДнейДоКонцаФН", F::SmallInt, 0, 30),
                                 fieldDef("СообщениеФН", F::Boolean, 0, 1)});
    // Kept for the Монитор view, which reads the journal.
    const RowSourceDef journal = table("Журнал", {fd("Дата", F::Date), fd("Время", F::Time), fd("Действие", F::Text),
                                                  fd("Пользователь", F::Text)});
    m_sources << journal;
    m_sources << table("Пользователи", {keyed(fd("№", F::Integer), true), fd("Пользователь", F::Text),
                                        fd("Пароль", F::Memo), fd("Права", F::Text)});
    m_sources << table("Вызов", {fd("Дата", F::Date), fd("Время", F::Time), fd("Механик", F::SmallInt),
                                 fd("КлиентКод", F::Integer), fd("ККМкод", F::Integer), fd("Пользователь", F::Text),
                                 fd("Вызов", F::Text)});
    // Kept for the ИсходящиеКому view of distinct recipients.
    const RowSourceDef letters = table("Исходящие", {keyed(fd("№", F::Integer), true), fd("Дата", F::Date),
                                                     fd("Кому", F::Text), fd("Текст", F::Memo), fd("ГлавБух", F::Boolean)});
    m_sources << letters;
    // Fiscal drives: every drive a cash register has had; the one without a replacement date is
    // installed.
    RowSourceDef drives = table("ФН", driveFields());
    drives.since = 3;
    m_sources << drives;

    // The eighteen register views: kinds 0 (no suffix), 1 and 2; working and archive.
    const QString clientRid = q(kClients) + u'.' + q(kRid);
    // Three kinds times working and archive gives six conditions, and each produces three views,
    // which makes eighteen.
    for (int kind = 0; kind < 3; ++kind) {
        const QString suffix = kind == 0 ? QString() : QString::number(kind);
        for (int archive = 0; archive < 2; ++archive) {
            // Written so that a server's planner can count the devices it selects from the column's
            // figures (it cannot through COALESCE); an empty flag of an older file is a working device.
            const QString flag = QStringLiteral("d.") + q("Архив");
            // For kind 1, working, this reads d."Тип" = 1 AND (d."Архив" = 0 OR d."Архив" IS
            // NULL); for archive it is d."Архив" = 1.
            const QString deviceCond = QStringLiteral("d.") + q("Тип") + QStringLiteral(" = ") + QString::number(kind) + QStringLiteral(" AND ") +
                                       (archive ? flag + QStringLiteral(" = 1")
                                                : u'(' + flag + QStringLiteral(" = 0 OR ") + flag + QStringLiteral(" IS NULL)"));
            {
                // Klient, Klient1, Klientархив2 and so on: clients with at least one device of
                // that kind and state, found through EXISTS so a client with several such devices
                // still appears once.
                ViewBuilder v((archive ? QStringLiteral("Klientархив") : QStringLiteral("Klient")) + suffix, kClients);
                v.rid(QStringLiteral("c.") + q(kRid));
                v.allColumns("c", clients, 0);
                v.from = q(kClients) + QStringLiteral(" c");
                v.where = QStringLiteral("EXISTS (SELECT 1 FROM ") + q(kDevices) + QStringLiteral(" d WHERE d.") + q("№Заказчика") + QStringLiteral(" = c.") + q("№") +
                          QStringLiteral(" AND ") + deviceCond + u')';
                m_sources << v.build();
            }
            {
                // KKM views list the matching devices themselves, addressed by their auto-numbered
                // "№".
                ViewBuilder v((archive ? QStringLiteral("ККМархив") : QStringLiteral("KKM")) + suffix, kDevices);
                v.rid(QStringLiteral("d.") + q("№"));
                v.allColumns("d", devices, 0);
                v.from = q(kDevices) + QStringLiteral(" d");
                v.where = deviceCond;
                m_sources << v.build();
            }
            {
                // Данные views join each matching device to its client: rid column 0 is the device
                // and 1 the client, and each column's ridIndex says which of the two rows an edit
                // to it reaches.
                ViewBuilder v((archive ? QStringLiteral("ДанныеАрхив") : QStringLiteral("Данные")) + suffix, kDevices);
                v.rid(QStringLiteral("d.") + q("№"));
                v.rid(QStringLiteral("c.") + q(kRid));
                v.column("c", clients, "Имя", 1);
                v.column("d", devices, "Модель", 0);
                v.column("d", devices, "№", 0);
                v.column("d", devices, "№Заказчика", 0);
                v.column("d", devices, "Рег№", 0);
                v.column("d", devices, "Установка", 0);
                v.column("c", clients, "ИНН", 1);
                v.column("c", clients, "Договор№", 1);
                v.from = q(kDevices) + QStringLiteral(" d JOIN ") + q(kClients) + QStringLiteral(" c ON c.") + q("№") + QStringLiteral(" = d.") + q("№Заказчика");
                v.where = deviceCond;
                m_sources << v.build();
            }
        }
    }
    (void)clientRid;

    {
        // One row per bill line with three rid columns: line, bill, client. The client comes
        // through LEFT JOIN, so lines of a bill without a matching client still appear with empty
        // client columns.
        ViewBuilder v("СчётАкт", QString());
        v.rid(QStringLiteral("l.") + q(kRid));
        v.rid(QStringLiteral("s.") + q(kRid));
        v.rid(QStringLiteral("c.") + q(kRid));
        for (const char *n : {"Имя", "ИНН", "Контакты", "КорСчёт", "РасСчёт", "Банк", "Бик", "Адрес", "Договор№",
                              "ДоговорДата", "№"})
            v.column("c", clients, n, 2);
        for (const char *n : {"Код", "Номер", "Дата", "нНДС", "Тип"}) v.column("s", bills, n, 1);
        for (const char *n : {"Услуги", "Количество", "Цена"}) v.column("l", lines, n, 0);
        for (const char *n : {"Стоимость", "СуммаБезНалога", "СуммаНалога", "СуммаСНалогом"}) v.computed(fd(n, F::Text));
        v.computed(fd("Итог", F::Money));
        v.from = q("ДанныеСчётов") + QStringLiteral(" l JOIN ") + q("Счёт") + QStringLiteral(" s ON s.") + q("Код") + QStringLiteral(" = l.") + q("Код") + QStringLiteral(" LEFT JOIN ") +
                 q(kClients) + QStringLiteral(" c ON c.") + q("№") + QStringLiteral(" = s.") + q("№Заказчика");
        RowSourceDef def = v.build();
        // Finds a field by its exact name, not folded; -1 when absent.
        auto ix = [&def](const char *n) {
            for (int i = 0; i < def.fields.size(); ++i)
                if (def.fields[i].name == QString::fromUtf8(n)) return i;
            return -1;
        };
        // The positions are found once here and captured by value, so compute does no name lookup
        // per row.
        const int qty = ix("Количество"), price = ix("Цена"), rate = ix("нНДС"), first = ix("Стоимость");
        def.compute = [qty, price, rate, first](QVector<QVariant> &row) { computeBillingLine(row, qty, price, rate, first); };
        m_sources << def;
    }
    {
        // Every working device of every register, for the mechanics' route plans.
        ViewBuilder v("План", QString());
        // Every row is one working device with its client; a null archive flag counts as working
        // through COALESCE, as in the register views.
        v.rid(QStringLiteral("d.") + q("№"));
        v.rid(QStringLiteral("c.") + q(kRid));
        v.column("d", devices, "Механик", 0);
        v.column("d", devices, "Порядок", 0);
        v.column("d", devices, "Установка", 0);
        v.column("c", clients, "Имя", 1);
        // Телефон is the client's Контакты under another name, and KKMn repeats the device number;
        // both are read-only expressions.
        v.expression(QStringLiteral("c.") + q("Контакты"), fd("Телефон", F::Text));
        v.column("d", devices, "Модель", 0);
        v.column("d", devices, "Рег№", 0);
        v.column("d", devices, "Пароль", 0);
        v.column("c", clients, "Договор№", 1);
        v.column("c", clients, "ДоговорДата", 1);
        v.column("c", clients, "Тариф", 1);
        v.column("d", devices, "Коментарии", 0);
        v.column("d", devices, "ДатаТО", 0);
        v.expression(QStringLiteral("d.") + q("№"), fd("KKMn", F::Integer));
        for (const char *n : {"tM-3", "tM-2", "tM-1", "tM0", "tM1", "tM2"}) v.column("d", devices, n, 0);
        v.from = q(kDevices) + QStringLiteral(" d JOIN ") + q(kClients) + QStringLiteral(" c ON c.") + q("№") + QStringLiteral(" = d.") + q("№Заказчика");
        v.where = QStringLiteral("COALESCE(d.") + q("Архив") + QStringLiteral(", 0) = 0");
        RowSourceDef def = v.build();
        // The contract fields come from the client and are shown here read-only, while the device
        // columns stay editable.
        for (auto &f : def.fields)
            if (f.name == QStringLiteral("Договор№") || f.name == QStringLiteral("ДоговорДата") || f.name == QStringLiteral("Тариф")) f.writable = false;
        m_sources << def;
    }
    {
        // Working scales; the date is the last verification.
        ViewBuilder v("Поверка", QString());
        // Only devices of kind 2 that are not archived.
        v.rid(QStringLiteral("d.") + q("№"));
        v.rid(QStringLiteral("c.") + q(kRid));
        v.column("d", devices, "Установка", 0);
        v.column("c", clients, "Имя", 1);
        v.column("c", clients, "Контакты", 1);
        v.column("d", devices, "Модель", 0);
        v.column("d", devices, "ДатаИзготовления", 0);
        v.from = q(kDevices) + QStringLiteral(" d JOIN ") + q(kClients) + QStringLiteral(" c ON c.") + q("№") + QStringLiteral(" = d.") + q("№Заказчика");
        v.where = QStringLiteral("d.") + q("Тип") + QStringLiteral(" = 2 AND COALESCE(d.") + q("Архив") + QStringLiteral(", 0) = 0");
        m_sources << v.build();
    }
    {
        // Every working cash register with its client and its installed drive, if any.
        ViewBuilder v("СрокиФН", QString());
        // Three rid columns: device, client, drive. Putting ДатаЗамены IS NULL in the ON clause of
        // the LEFT JOIN keeps registers without an installed drive as one row with empty drive
        // columns; in WHERE it would drop them.
        v.rid(QStringLiteral("d.") + q("№"));
        v.rid(QStringLiteral("c.") + q(kRid));
        v.rid(QStringLiteral("f.") + q("Код"));
        v.column("c", clients, "Имя", 1);
        v.column("c", clients, "Контакты", 1);
        v.column("d", devices, "№", 0, QStringLiteral("№Аппарата"));
        v.column("d", devices, "Модель", 0);
        v.column("d", devices, "Рег№", 0);
        v.column("d", devices, "Механик", 0);
        v.column("f", drives, "Код", 2, QStringLiteral("КодФН"));
        v.column("f", drives, "НомерФН", 2);
        v.column("f", drives, "СрокМесяцев", 2);
        v.column("f", drives, "ДатаРегистрации", 2);
        v.from = q(kDevices) + QStringLiteral(" d JOIN ") + q(kClients) + QStringLiteral(" c ON c.") + q("№") + QStringLiteral(" = d.") +
                 q("№Заказчика") + QStringLiteral(" LEFT JOIN ") + q("ФН") + QStringLiteral(" f ON f.") + q("№Аппарата") +
                 QStringLiteral(" = d.") + q("№") + QStringLiteral(" AND f.") + q("ДатаЗамены") + QStringLiteral(" IS NULL");
        v.where = QStringLiteral("d.") + q("Тип") + QStringLiteral(" = 0 AND COALESCE(d.") + q("Архив") + QStringLiteral(", 0) = 0");
        RowSourceDef def = v.build();
        // The whole view is read-only and nothing in it is a key or auto-number, so the renamed
        // drive code КодФН is not treated as one.
        for (auto &f : def.fields) {
            f.writable = false;
            f.key = f.autoNumber = false;
        }
        m_sources << def;
    }
    {
        // The installed drives of working cash registers, without their clients: what is counted
        // at start-up, term by term through the index of terms and registrations.
        ViewBuilder v("ФНККМ", QString());
        // An inner join, so only drives that pass installedDriveCondition and belong to a working
        // device of kind 0 appear; all fields are then made read-only.
        v.rid(QStringLiteral("f.") + q("Код"));
        v.column("f", drives, "№Аппарата", 0);
        v.column("f", drives, "СрокМесяцев", 0);
        v.column("f", drives, "ДатаРегистрации", 0);
        v.from = q("ФН") + QStringLiteral(" f JOIN ") + q(kDevices) + QStringLiteral(" d ON d.") + q("№") + QStringLiteral(" = f.") + q("№Аппарата");
        v.where = QStringLiteral("f.") + installedDriveCondition() + QStringLiteral(" AND d.") + q("Тип") +
                  QStringLiteral(" = 0 AND COALESCE(d.") + q("Архив") + QStringLiteral(", 0) = 0");
        RowSourceDef def = v.build();
        for (auto &f : def.fields) f.writable = false;
        m_sources << def;
    }
    {
        // Every term drives have, each once, read from the index alone.
        ViewBuilder v("СрокиМесяцевФН", QString());
        // MIN(Код) gives each distinct term one row id from its group; GROUP BY travels inside
        // where because build appends only a WHERE clause.
        v.rid(QStringLiteral("MIN(") + q("Код") + u')');
        FieldDef term = *drives.field(QStringLiteral("СрокМесяцев"));
        term.writable = false;
        v.def.fields << term;
        // The field and its select item are added by hand so the plain column name needs no table
        // alias.
        v.selectList << q("СрокМесяцев");
        v.from = q("ФН");
        v.where = q("СрокМесяцев") + QStringLiteral(" IS NOT NULL GROUP BY ") + q("СрокМесяцев");
        m_sources << v.build();
    }
    {
        ViewBuilder v("Монитор", "Журнал");
        v.rid(QStringLiteral("j.") + q(kRid));
        v.column("j", journal, "Дата", 0);
        // Keeps the first five characters of the stored time text, so "HH:mm:ss" shows as "HH:mm";
        // it is read-only as an expression.
        v.expression(QStringLiteral("substr(j.") + q("Время") + QStringLiteral(", 1, 5)"), fd("ВремяТ", F::Text));
        v.column("j", journal, "Действие", 0);
        v.column("j", journal, "Пользователь", 0);
        v.from = q("Журнал") + QStringLiteral(" j");
        m_sources << v.build();
    }
    {
        ViewBuilder v("ИсходящиеКому", QString());
        // Distinct recipients, one row each with the lowest letter number as row id, built the
        // same way as the drive terms.
        v.rid(QStringLiteral("MIN(") + q("№") + u')');
        FieldDef to = *letters.field(QStringLiteral("Кому"));
        to.writable = false;
        v.def.fields << to;
        v.selectList << q("Кому");
        v.from = q("Исходящие");
        v.where = q("Кому") + QStringLiteral(" IS NOT NULL GROUP BY ") + q("Кому");
        m_sources << v.build();
    }

    // Rebuilds every folded map after the per-view changes and maps each folded source name to its
    // position, which find() uses for case-insensitive lookup.
    for (int i = 0; i < m_sources.size(); ++i) {
        RowSourceDef &s = m_sources[i];
        s.folded.clear();
        for (int k = 0; k < s.fields.size(); ++k) s.folded.insert(foldName(s.fields[k].name), k);
        m_byName.insert(foldName(s.name), i);
    }
}

// Built once, on the first call, as a function-local static; the language makes that
// initialization happen once even with concurrent callers.
const Catalogue &Catalogue::instance()
{
    static const Catalogue catalogue;
    return catalogue;
}

// Returns a pointer into m_sources or nullptr for an unknown name; the name is folded first, so
// case does not matter.
const RowSourceDef *Catalogue::find(QStringView name) const
{
    const auto it = m_byName.constFind(foldName(name));
    return it == m_byName.cend() ? nullptr : &m_sources[*it];
}

QStringList Catalogue::tableNames() const
{
    QStringList out;
    for (const auto &s : m_sources)
        if (!s.view) out << s.name;
    return out;
}

QStringList Catalogue::viewNames() const
{
    QStringList out;
    for (const auto &s : m_sources)
        if (s.view) out << s.name;
    return out;
}

// The first rid column of the source; an unknown name falls back to _rid.
QString Catalogue::ridColumn(const QString &tableName) const
{
    const RowSourceDef *t = find(tableName);
    return t ? t->ridColumns.value(0) : kRid;
}

// Written without an alias so it serves both the partial index and, prefixed with "f.", the ФНККМ
// view.
QString installedDriveCondition() { return q("ДатаЗамены") + QStringLiteral(" IS NULL"); }

namespace {
// An empty where makes a full index; otherwise the index is partial and covers only rows matching
// it.
struct IndexDef { const char *table; QStringList fields; bool unique; QString where = {}; };

// Indexes get names ix1, ix2 and so on from their position here in createStatements, so inserting
// an entry renames every index after it.
const QList<IndexDef> &indexDefs()
{
    static const QList<IndexDef> indexes = {
        {"Заказчики", {"№"}, true},
        {"Аппараты", {"№Заказчика", "Тип", "Архив"}, false},
        {"Аппараты", {"Тип", "Архив"}, false},
        {"Оплата", {"Код", "Месяц"}, true},
        {"Оплата", {"Код", "№", "Дата"}, false},
        {"Оплата", {"№", "Дата"}, false},
        {"Платёжка", {"№Заказчика"}, false},
        {"Платёжка", {"Номер", "Дата"}, false},
        {"Счёт", {"Код"}, true},
        {"Счёт", {"№Заказчика"}, false},
        {"ДанныеСчётов", {"Код"}, false},
        {"Услуги", {"Наименование"}, false},
        {"Журнал", {"Дата"}, false},
        {"Вызов", {"КлиентКод"}, false},
        {"Вызов", {"ККМкод"}, false},
        {"Пользователи", {"Пользователь"}, false},
        {"Исходящие", {"Кому"}, false},
        {"ФН", {"№Аппарата"}, false},
        // The drives that can end by a day, term by term; the index alone says which are
        // installed and where.
        {"ФН", {"СрокМесяцев", "ДатаРегистрации", "ДатаЗамены", "№Аппарата"}, false},
        // One installed drive per device, whatever two desks do at once.
        {"ФН", {"№Аппарата"}, true, installedDriveCondition()},
    };
    return indexes;
}
} // namespace

// For a base table with an auto-number field, that field alone. Otherwise the fields of the first
// unique index that covers all rows, skipping partial ones: Заказчики gives {"№"}, Журнал gives an
// empty list. The table name is compared exactly, not folded.
QStringList Catalogue::uniqueKey(const QString &table) const
{
    if (const RowSourceDef *t = find(table); t && !t->view)
        for (const auto &f : t->fields)
            if (f.autoNumber) return {f.name};
    for (const auto &ix : indexDefs())
        if (ix.unique && ix.where.isEmpty() && QString::fromUtf8(ix.table) == table) return ix.fields;
    return {};
}

// Only name, type and size are set; every other member keeps its default.
FieldDef fieldDef(const QString &name, FieldType type, int size)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

// Sets the default value written into the column declaration, e.g. 30 for ДнейДоКонцаФН.
FieldDef fieldDef(const QString &name, FieldType type, int size, int byDefault)
{
    FieldDef f = fieldDef(name, type, size);
    f.byDefault = byDefault;
    return f;
}

QString Catalogue::columnDeclaration(const FieldDef &f, Engine e)
{
    const Dialect &dialect = Dialect::of(e);
    // An auto-number column takes the dialect's declaration as is, with no default.
    if (f.autoNumber) return q(f.name) + u' ' + dialect.autoNumberColumn();
    // A flag left out is false unless it says otherwise, never empty: lists narrowed by
    // "= false" must see it.
    if (f.type == FieldType::Boolean)
        return q(f.name) + u' ' + dialect.columnType(f.type) + QStringLiteral(" NOT NULL DEFAULT ") + (f.byDefault.value_or(0) ? u'1' : u'0');
    // Other columns get DEFAULT only when byDefault is set: ДнейДоКонцаФН becomes its quoted name,
    // the dialect type, then DEFAULT 30.
    const QString declared = q(f.name) + u' ' + dialect.columnType(f.type);
    return f.byDefault ? declared + QStringLiteral(" DEFAULT ") + QString::number(*f.byDefault) : declared;
}

// The hidden _rid column, when added, comes first, before the declared fields in their order.
QString Catalogue::tableStatement(const QString &name, const QVector<FieldDef> &fields, Engine e)
{
    QStringList cols;
    // A table without an auto-number key gets the hidden row id.
    if (std::none_of(fields.cbegin(), fields.cend(), [](const FieldDef &f) { return f.autoNumber; }))
        cols << q(kRid) + u' ' + Dialect::of(e).rowIdColumn();
    for (const auto &f : fields) cols << columnDeclaration(f, e);
    return QStringLiteral("CREATE TABLE ") + q(name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
}

// Builds text such as CREATE UNIQUE INDEX "ix1" ON "Заказчики" ("№"), with WHERE and the condition
// appended for partial indexes.
QString Catalogue::indexStatement(const QString &name, const QString &table, const QStringList &fields, bool unique,
                                  const QString &where)
{
    QStringList cols;
    for (const auto &f : fields) cols << q(f);
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
               .arg(unique ? QStringLiteral("UNIQUE ") : QString(), q(name), q(table), cols.join(QStringLiteral(", "))) +
           (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
}

// One CREATE VIEW per view in source order; the views select only from base tables, so their order
// does not matter.
QStringList Catalogue::viewStatements() const
{
    QStringList out;
    for (const auto &s : m_sources)
        if (s.view) out << QStringLiteral("CREATE VIEW ") + q(s.name) + QStringLiteral(" AS ") + s.selectSql;
    return out;
}

// Tables first, then indexes, then views, since indexes and views refer to the tables and must
// follow them.
QStringList Catalogue::createStatements(Engine e) const
{
    QStringList out;
    for (const auto &s : m_sources)
        if (!s.view) out << tableStatement(s.name, s.fields, e);
    int n = 0;
    for (const auto &ix : indexDefs())
        out << indexStatement(QStringLiteral("ix") + QString::number(++n), QString::fromUtf8(ix.table), ix.fields, ix.unique, ix.where);
    return out + viewStatements();
}

// Conversion to the stored form is entirely engine-specific and left to the Dialect.
QVariant toStorage(FieldType type, const QVariant &v, Engine engine)
{
    return Dialect::of(engine).toStorage(type, v);
}

// Turns a database value into the variant the data layer uses. Money is stored as an integer tick
// count. A date that is not a QDate is read from the first ten characters as ISO, so a date-time
// text keeps only its date. Times must be exactly HH:mm:ss, else the result is empty.
QVariant fromStorage(FieldType type, const QVariant &s)
{
    // An empty flag of an older file reads as false.
    if (s.isNull() || !s.isValid()) return type == F::Boolean ? QVariant(false) : QVariant();
    switch (type) {
    case F::Money: return QVariant::fromValue(Money::fromTicks(s.toLongLong()));
    case F::Date: {
        if (s.metaType() == QMetaType::fromType<QDate>()) return s.toDate();
        const QString t = s.toString();
        QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case F::Time: {
        const QTime t = QTime::fromString(s.toString(), QStringLiteral("HH:mm:ss"));
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case F::Boolean: return s.toLongLong() != 0;
    case F::Integer: case F::SmallInt: case F::Word: {
        // Text that is not a whole number (typed into a foreign tool) reads as empty.
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        return ok ? QVariant(static_cast<int>(n)) : QVariant();
    }
    case F::Picture: return s.toByteArray();
    case F::Text: case F::Memo: return s.toString();
    }
    return s;
}

// Turns user or imported input into the field's variant, or a failure naming the value and field.
// Null and invalid input give an empty value, and so does blank text for any non-text field.
Result<QVariant> coerceValue(const FieldDef &f, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return QVariant();
    const bool isText = v.metaType() == QMetaType::fromType<QString>();
    const QString text = isText ? v.toString().trimmed() : QString();
    if (isText && text.isEmpty() && f.type != F::Text && f.type != F::Memo) return QVariant();
    auto bad = [&f, &v]() {
        return Status::failure(QStringLiteral("Значение «%1» не подходит для поля «%2».").arg(v.toString().left(60), f.name));
    };
    switch (f.type) {
    case F::Text: case F::Memo: return QVariant(v.toString());
    case F::Integer: case F::SmallInt: case F::Word: {
        qint64 n = 0;
        bool okNum = false;
        // Money converts only when whole: with ticks divisible by Money::Scale, 5.00 becomes 5
        // while 5.50 fails. Flags become 1 or 0.
        if (isText) n = text.toLongLong(&okNum);
        else if (v.metaType() == QMetaType::fromType<Money>()) {
            const Money m = v.value<Money>();
            okNum = m.ticks() % Money::Scale == 0;
            n = m.ticks() / Money::Scale;
        } else if (v.metaType() == QMetaType::fromType<bool>()) { n = v.toBool() ? 1 : 0; okNum = true; }
        else n = v.toLongLong(&okNum);
        if (!okNum) return bad();
        // Range by type: Integer is 32-bit signed, SmallInt -32768 to 32767, Word 0 to 65535;
        // anything outside fails.
        const qint64 lo = f.type == F::Integer ? INT32_MIN : f.type == F::SmallInt ? INT16_MIN : 0;
        const qint64 hi = f.type == F::Integer ? INT32_MAX : f.type == F::SmallInt ? INT16_MAX : UINT16_MAX;
        if (n < lo || n > hi) return bad();
        return QVariant(static_cast<int>(n));
    }
    case F::Money: {
        // An amount beyond the money range is never stored.
        auto inRange = [&f](Money m) -> Result<QVariant> {
            if (m.isOutOfRange())
                return Status::failure(QStringLiteral("Сумма для поля «%1» вне допустимого диапазона.").arg(f.name));
            return QVariant::fromValue(m);
        };
        if (v.metaType() == QMetaType::fromType<Money>()) return inRange(v.value<Money>());
        if (isText) {
            const auto m = Money::parse(text);
            if (!m) return bad();
            return QVariant::fromValue(*m);
        }
        // A double is formatted with four decimals and parsed as text; a plain integer is taken as
        // whole roubles.
        if (v.metaType() == QMetaType::fromType<double>() || v.metaType() == QMetaType::fromType<float>()) {
            const auto m = Money::parse(QString::number(v.toDouble(), 'f', 4));
            if (!m) return bad();
            return QVariant::fromValue(*m);
        }
        bool okNum = false;
        const qint64 n = v.toLongLong(&okNum);
        if (!okNum) return bad();
        return inRange(Money::fromRoubles(n));
    }
    case F::Date: {
        if (v.metaType() == QMetaType::fromType<QDate>()) return v.toDate().isValid() ? v : QVariant();
        if (v.metaType() == QMetaType::fromType<QDateTime>()) return QVariant(v.toDateTime().date());
        // The application's date format is tried first, then ISO; text matching neither fails.
        if (isText) {
            if (auto d = parseDate(text)) return QVariant(*d);
            const QDate iso = QDate::fromString(text, Qt::ISODate);
            if (iso.isValid()) return QVariant(iso);
        }
        return bad();
    }
    case F::Time: {
        if (v.metaType() == QMetaType::fromType<QTime>()) return v;
        if (v.metaType() == QMetaType::fromType<QDateTime>()) return QVariant(v.toDateTime().time());
        if (isText) {
            // Hours may have one digit and seconds may be left out: "9:05" becomes 09:05:00.
            QTime t = QTime::fromString(text, QStringLiteral("H:mm:ss"));
            if (!t.isValid()) t = QTime::fromString(text, QStringLiteral("H:mm"));
            if (t.isValid()) return QVariant(t);
        }
        return bad();
    }
    case F::Boolean: {
        if (v.metaType() == QMetaType::fromType<bool>()) return v;
        if (isText) {
            // Case is ignored, so "Да" and "TRUE" both convert; any other text fails, while
            // numbers are true when nonzero.
            const QString l = text.toLower();
            if (l == QStringLiteral("true") || l == QStringLiteral("1") || l == QStringLiteral("да")) return QVariant(true);
            if (l == QStringLiteral("false") || l == QStringLiteral("0") || l == QStringLiteral("нет")) return QVariant(false);
            return bad();
        }
        bool okNum = false;
        const qint64 n = v.toLongLong(&okNum);
        if (!okNum) return bad();
        return QVariant(n != 0);
    }
    case F::Picture: return QVariant(v.toByteArray());
    }
    return v;
}

// Empty for null; flags show as "True" or "False", and a non-empty picture as a fixed placeholder
// instead of its bytes.
QString displayText(FieldType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (type) {
    case F::Money: return v.value<Money>().toShort();
    case F::Date: return formatDate(v.toDate());
    case F::Time: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case F::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case F::Picture: return v.toByteArray().isEmpty() ? QString() : QStringLiteral("(изображение)");
    default: return v.toString();
    }
}

} // namespace mirav
