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

} // namespace

const QVector<SchemaStep> &programSchemaSteps()
{
    static const QVector<SchemaStep> steps = {
        {2, QStringLiteral("поле «ТекстНапоминания» в «Фирма»"), toVersion2},
    };
    return steps;
}

} // namespace mirav
