#include "reminders.h"

#include "amountinwords.h"
#include "expression.h"
#include "journal.h"
#include "journaltexts.h"
#include "tablewriter.h"

namespace mirav::payments {

namespace {

const QString kWhere = QStringLiteral(" Текст напоминания правится в окне «Настройки...», на странице «Текст договора». Письма не созданы.");

// The client's row first, then the firm record, as the contract's text reads its fields.
class ReminderScope : public report::FieldScope {
public:
    ReminderScope(const report::ReportSource &client, const report::ReportSource &firm) : m_client(client), m_firm(firm) {}
    Binding resolve(const QString &name) const override
    {
        if (const int c = m_client.fieldIndex(name); c >= 0) return {&m_client, c};
        if (const int c = m_firm.fieldIndex(name); c >= 0) return {&m_firm, c};
        return {};
    }

private:
    const report::ReportSource &m_client;
    const report::ReportSource &m_firm;
};

} // namespace

QString lettersCountText(int count)
{
    const int tens = count % 100, ones = count % 10;
    const char *word = tens >= 11 && tens <= 14 ? "писем" : ones == 1 ? "письмо" : ones >= 2 && ones <= 4 ? "письма" : "писем";
    return QString::number(count) + u' ' + QString::fromUtf8(word);
}

report::MemorySource reminderSource(const QVector<ReminderFor> &clients)
{
    QVector<report::MemorySource::Column> columns;
    for (const FieldDef &f : DebtorList::clientTable().fields) columns << report::MemorySource::Column{f.name, f.type};
    for (const char *name : {"Долг", "ДолгПрописью", "МесяцыДолга"})
        columns << report::MemorySource::Column{QString::fromUtf8(name), FieldType::Text};
    report::MemorySource source(QStringLiteral("Napominania"), columns);
    for (const ReminderFor &c : clients) {
        QVector<QVariant> row = c.debtor->client;
        row << c.share.debt.toFixed2();
        const auto words = AmountInWords(c.share.debt);
        row << (words ? *words : QString());
        row << debtMonthsText(c.share.months);
        source.addRow(row);
    }
    return source;
}

Result<QVector<ReminderLetter>> composeReminders(const QString &text, const QVector<ReminderFor> &clients, report::ReportSource &firm,
                                                 const QDate &today)
{
    QString t = text;
    t.remove(u'\r');
    if (t.trimmed().isEmpty()) return Status::failure(QStringLiteral("Текст напоминания пуст.") + kWhere);
    const QStringList lines = t.split(u'\n');

    report::MemorySource source = reminderSource(clients);
    const ReminderScope scope(source, firm);
    QVector<report::TemplateLine> parsed;
    for (int i = 0; i < lines.size(); ++i) {
        auto line = report::TemplateLine::parse(lines[i]);
        Status st = line ? line->bind(scope) : line.status();
        if (!st)
            return Status::failure(QStringLiteral("Ошибка в тексте напоминания, строка %1: %2.").arg(i + 1).arg(st.message()) + kWhere,
                                   lines[i]);
        parsed << *line;
    }

    QVector<ReminderLetter> letters;
    firm.first();
    source.first();
    for (const ReminderFor &c : clients) {
        report::EvalContext ctx;
        ctx.today = today;
        QStringList out;
        for (const report::TemplateLine &line : std::as_const(parsed)) out << line.evaluate(ctx);
        if (!ctx.error.isEmpty())
            return Status::failure(QStringLiteral("Ошибка в тексте напоминания для «%1»: %2.").arg(c.debtor->name(), ctx.error) + kWhere);
        letters << ReminderLetter{c.debtor->number(), c.debtor->name(), out.join(u'\n'), {}};
        source.next();
    }
    return letters;
}

Status writeReminders(Database &db, QVector<ReminderLetter> &letters, const QDate &date, const QString &user)
{
    if (letters.isEmpty()) return Status::failure(QStringLiteral("Не отмечено ни одного должника."));
    QVector<QVariant> numbers;
    {
        Transaction tx(db, TxMode::Immediate);
        if (!tx) return tx.status();
        TableWriter letter(db, QStringLiteral("Исходящие"),
                           {QStringLiteral("Дата"), QStringLiteral("Кому"), QStringLiteral("Текст"), QStringLiteral("ГлавБух")});
        for (const ReminderLetter &l : std::as_const(letters)) {
            auto number = letter.insert({date, l.recipient, l.text, false});
            if (!number) return number.status();
            if (!number->has_value()) return Status::failure(QStringLiteral("База данных не дала письму номер."));
            numbers << QVariant(**number);
        }
        if (Status st = writeJournal(db, journal::remindersCreated(lettersCountText(int(letters.size()))), user); !st) return st;
        if (Status st = tx.commit(); !st) return st;
    }
    for (int i = 0; i < letters.size(); ++i) letters[i].number = numbers[i];
    return {};
}

} // namespace mirav::payments
