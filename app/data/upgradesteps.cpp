// The upgrade steps of the schema, one function per version.
//
// A change of a table or field is made in two places: the catalogue (schema.cpp) describes the
// schema as it is now, and a step here carries a database of the version before it forward:
//
//     // 1 → 2: fiscal drives.
//     Status toVersion2(SchemaChange &c)
//     {
//         if (Status st = c.addTable(QStringLiteral("ФН"), {fieldDef(QStringLiteral("Номер"), FieldType::Text, 16), …}); !st)
//             return st;
//         return c.addField(QStringLiteral("Фирма"), fieldDef(QStringLiteral("ДнейДоКонцаФН"), FieldType::Integer));
//     }
//
// and one line in the list below. A step declares its fields itself rather than taking them
// from the catalogue: a later version may change the same table. Views are made anew from the
// catalogue after every upgrade, so a step leaves them alone.

#include "upgrade.h"

#include "delivered.h"

namespace mirav {

namespace {

// 1 → 2: the reminder of a debt, in our wording until the firm writes its own.
Status toVersion2(SchemaChange &c)
{
    const QString firm = QStringLiteral("Фирма"), text = QStringLiteral("ТекстНапоминания");
    if (Status st = c.addField(firm, fieldDef(text, FieldType::Memo)); !st) return st;
    return c.exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(quoteIdentifier(firm), quoteIdentifier(text)), {defaultReminderText()});
}

using F = FieldType;

FieldDef autoKey(const QString &name)
{
    FieldDef f = fieldDef(name, F::Integer);
    f.key = f.autoNumber = true;
    return f;
}

// 2 → 3: the fiscal drives of cash registers, and when to warn about their end.
Status toVersion3(SchemaChange &c)
{
    const QString drives = QStringLiteral("ФН");
    const QString device = QStringLiteral("№Аппарата");
    if (Status st = c.addTable(drives, {autoKey(QStringLiteral("Код")), fieldDef(device, F::Integer),
                                        fieldDef(QStringLiteral("НомерФН"), F::Text, 16), fieldDef(QStringLiteral("СрокМесяцев"), F::SmallInt),
                                        fieldDef(QStringLiteral("ДатаРегистрации"), F::Date), fieldDef(QStringLiteral("ДатаЗамены"), F::Date),
                                        fieldDef(QStringLiteral("Примечание"), F::Text, 255)});
        !st)
        return st;
    if (Status st = c.addIndex(drives, {device}); !st) return st;
    if (Status st = c.addIndex(drives, {QStringLiteral("СрокМесяцев"), QStringLiteral("ДатаРегистрации"), QStringLiteral("ДатаЗамены"), device});
        !st)
        return st;
    if (Status st = c.addIndex(drives, {device}, true, installedDriveCondition()); !st) return st;
    // The firm's row gets the defaults: warn 30 days ahead, at start-up.
    if (Status st = c.addField(QStringLiteral("Фирма"), fieldDef(QStringLiteral("ДнейДоКонцаФН"), F::SmallInt, 0, 30)); !st)
        return st;
    return c.addField(QStringLiteral("Фирма"), fieldDef(QStringLiteral("СообщениеФН"), F::Boolean, 0, 1));
}

// 3 → 4: no table changes; the register views are made anew with a device condition a server
// plans well (the views are remade after every upgrade).
Status toVersion4(SchemaChange &) { return {}; }

} // namespace

const QVector<SchemaStep> &programSchemaSteps()
{
    static const QVector<SchemaStep> steps = {
        {2, QStringLiteral("поле «ТекстНапоминания» в «Фирма»"), toVersion2},
        {3, QStringLiteral("таблица «ФН», поля «ДнейДоКонцаФН» и «СообщениеФН» в «Фирма»"), toVersion3},
        {4, QStringLiteral("представления реестров, быстрее читаемые сервером"), toVersion4},
    };
    return steps;
}

} // namespace mirav
