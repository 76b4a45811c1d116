#include "accounts.h"

#include "dataset.h"
#include "passwords.h"
#include "session.h"

namespace mirav {

namespace {

Status openUsers(Dataset &users)
{
    if (Status st = users.open(); !st) return st;
    return users.refresh();
}

// Makes the account `who` current; a name shared by several accounts must be given by number.
Status locateAccount(Dataset &users, const QString &who)
{
    const int numberCol = users.fieldIndex(QStringLiteral("№")), nameCol = users.fieldIndex(QStringLiteral("Пользователь"));
    bool byNumber = false;
    const int number = who.startsWith(u'№') ? who.mid(1).trimmed().toInt(&byNumber) : 0;
    QList<int> rows;
    for (int r = 0; r < users.recordCount(); ++r)
        if (byNumber ? users.valueAt(r, numberCol).toInt() == number : users.valueAt(r, nameCol).toString() == who) rows << r;
    if (rows.isEmpty()) return Status::failure(QStringLiteral("Учётной записи «%1» нет.").arg(who));
    if (rows.size() > 1) {
        QStringList numbers;
        for (int r : std::as_const(rows)) numbers << QStringLiteral("№") + QString::number(users.valueAt(r, numberCol).toInt());
        return Status::failure(QStringLiteral("Учётных записей «%1» несколько (%2): укажите вместо имени номер, например %3.")
                                   .arg(who, numbers.join(QStringLiteral(", ")), numbers.first()));
    }
    users.setRecNo(rows.first() + 1);
    return {};
}

Result<QString> record(const QString &password)
{
    const QString r = Passwords::makeRecord(password);
    if (r.isEmpty()) return Status::failure(QStringLiteral("Не удалось получить случайные данные для записи пароля."));
    return r;
}

} // namespace

QStringList accountRoles() { return roles::offered() << roles::programmer(); }

Result<QList<Account>> listAccounts(Database &db)
{
    Dataset users(db, QStringLiteral("PasvordList1"), QStringLiteral("Пользователи"), Dataset::Writes::Immediate);
    if (Status st = openUsers(users); !st) return st;
    QList<Account> out;
    for (int r = 0; r < users.recordCount(); ++r)
        out << Account{users.valueAt(r, users.fieldIndex(QStringLiteral("№"))).toInt(),
                       users.valueAt(r, users.fieldIndex(QStringLiteral("Пользователь"))).toString(),
                       users.valueAt(r, users.fieldIndex(QStringLiteral("Права"))).toString()};
    return out;
}

Status addAccount(Database &db, const QString &name, const QString &role, const QString &password)
{
    if (name.trimmed().isEmpty()) return Status::failure(QStringLiteral("Не указано имя пользователя."));
    if (!accountRoles().contains(role))
        return Status::failure(QStringLiteral("Неизвестная роль «%1». Роли: %2.").arg(role, accountRoles().join(QStringLiteral(", "))));
    const auto rec = record(password);
    if (!rec) return rec.status();
    Dataset users(db, QStringLiteral("PasvordList1"), QStringLiteral("Пользователи"), Dataset::Writes::Immediate);
    if (Status st = openUsers(users); !st) return st;
    Status st = users.insert();
    if (st) st = users.setValue(QStringLiteral("Пользователь"), name);
    if (st) st = users.setValue(QStringLiteral("Пароль"), *rec);
    if (st) st = users.setValue(QStringLiteral("Права"), role);
    if (st) st = users.post();
    return st;
}

Status setAccountPassword(Database &db, const QString &who, const QString &password)
{
    Dataset users(db, QStringLiteral("PasvordList1"), QStringLiteral("Пользователи"), Dataset::Writes::Immediate);
    if (Status st = openUsers(users); !st) return st;
    if (Status st = locateAccount(users, who); !st) return st;
    const auto rec = record(password);
    if (!rec) return rec.status();
    if (Status st = users.setValue(QStringLiteral("Пароль"), *rec); !st) return st;
    return users.post();
}

Status removeAccount(Database &db, const QString &who)
{
    Dataset users(db, QStringLiteral("PasvordList1"), QStringLiteral("Пользователи"), Dataset::Writes::Immediate);
    if (Status st = openUsers(users); !st) return st;
    if (Status st = locateAccount(users, who); !st) return st;
    return users.remove();
}

QList<DemoAccount> demoAccounts()
{
    return {{QStringLiteral("Сафина Гульнара Рашидовна"), roles::administrator(), QStringLiteral("1111")},
            {QStringLiteral("Петрова Елена Викторовна"), roles::accountant(), QStringLiteral("2222")},
            {QStringLiteral("Галиев Ильдар Фаритович"), roles::operatorRole(), QStringLiteral("3333")},
            {QStringLiteral("Нуриев Рустем Маратович"), roles::mechanic(), QStringLiteral("4444")},
            {QStringLiteral("Хасанов Артур Ильдусович"), roles::programmer(), QStringLiteral("5555")}};
}

Status addDemoAccounts(Database &db)
{
    for (const DemoAccount &a : demoAccounts())
        if (Status st = addAccount(db, a.name, a.role, a.password); !st) return st;
    return {};
}

} // namespace mirav
