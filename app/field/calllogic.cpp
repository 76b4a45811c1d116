/*
 * Checks, converts and stores a service call typed into its dialog, and builds the price text for
 * its act. checkCall tests the mechanic, the time and the date in that order and returns the first
 * problem it finds. callFrom parses the same fields again and falls back to 0 or null values, so
 * it gives a meaningful call only after checkCall has passed. callPriceText and storeCall work on
 * datasets passed in by the caller, and leave them without a filter or pending changes.
 */
#include "calllogic.h"

#include "dates.h"

#include <QRegularExpression>

namespace mirav::field {

QStringList callReasons()
{
    QStringList reasons = {QStringLiteral("Замена предохранителя"),  QStringLiteral("Проблема с ККМ"),
                           QStringLiteral("Провести ТО"),            QStringLiteral("Разряд аккумулятора"),
                           QStringLiteral("Режим налогового инспектора"), QStringLiteral("Сбилась дата"),
                           QStringLiteral("Сбилось время"),          QStringLiteral("Требуется закрыть смену"),
                           QStringLiteral("Чистка клавиатуры")};
    // The list is sorted again on each call, ignoring case, so it stays in order whatever order
    // the literals are written in.
    reasons.sort(Qt::CaseInsensitive);
    return reasons;
}

namespace {

std::optional<QTime> parseTime(const QString &text)
{
    // Hours and minutes must each have two digits and the seconds are optional: "9:30" fails,
    // while "09:30" and "09:30:15" pass.
    static const QRegularExpression re(QStringLiteral("^(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    // The third group is empty when the seconds are left out, so "09:30" becomes 09:30:00.
    // Out-of-range values such as "25:10" make an invalid QTime, which the next line turns into
    // nullopt.
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (!t.isValid()) return std::nullopt;
    return t;
}

std::optional<int> parseMechanic(const QString &text)
{
    // The pattern allows only one or two digits, so "-1" and "1.5" fail here. The check below then
    // refuses 7 to 99, for example "07" gives 7, which is refused.
    static const QRegularExpression re(QStringLiteral("^\\d{1,2}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch()) return std::nullopt;
    const int n = t.toInt();
    if (n > 6) return std::nullopt;
    return n;
}

} // namespace

std::optional<CallProblem> checkCall(const CallInput &input)
{
    if (!parseMechanic(input.mechanic))
        return CallProblem{CallField::Mechanic, QStringLiteral("Номер механика должен быть целым числом от 0 до 6.")};
    if (!parseTime(input.time))
        return CallProblem{CallField::Time, QStringLiteral("Время вызова должно быть записано как чч:мм или чч:мм:сс, "
                                                           "например 09:30 или 09:30:15.")};
    // An empty or incomplete date gets the message from missingDateText. The general format
    // message is used only when that message is empty and parsing still fails.
    if (const QString missing = missingDateText(input.date.trimmed()); !missing.isEmpty())
        return CallProblem{CallField::Date, missing};
    if (!parseDate(input.date.trimmed()))
        return CallProblem{CallField::Date, QStringLiteral("Дата вызова должна быть записана как дд.мм.гггг, например "
                                                           "05.03.2024.")};
    return std::nullopt;
}

Call callFrom(const CallInput &input)
{
    Call c;
    c.mechanic = parseMechanic(input.mechanic).value_or(0);
    // A time or date that fails to parse becomes a null QTime or QDate, and a bad mechanic becomes
    // 0.
    c.time = parseTime(input.time).value_or(QTime());
    c.date = parseDate(input.date.trimmed()).value_or(QDate());
    // The reason is taken as typed and is not checked.
    c.reason = input.reason;
    return c;
}

QString callPriceText(Dataset &priceList)
{
    QString text = QStringLiteral("Договор ТО");
    // If the filter cannot be set, or no row matches it, the text stays "Договор ТО". A null price
    // prints as a default Money.
    if (priceList.setFilter(QStringLiteral("Наименование = 'Вызов технического специалиста'"))) {
        if (priceList.recordCount() > 0) {
            const QVariant price = priceList.value(QStringLiteral("Цена"));
            text = (price.isNull() ? Money() : price.value<Money>()).toFixed2() + QStringLiteral(" р.");
        }
    }
    // The filter is cleared on every path, including when setting it failed.
    priceList.setFilter(QString());
    return text;
}

Status storeCall(Dataset &calls, const Call &call)
{
    // Each step runs only while the previous one succeeded, so the first failing status is the one
    // returned. On any failure, including a failed append, the pending changes are cancelled.
    Status st = calls.append();
    if (st) st = calls.setValue(QStringLiteral("Дата"), call.date);
    if (st) st = calls.setValue(QStringLiteral("Время"), call.time);
    if (st) st = calls.setValue(QStringLiteral("Механик"), call.mechanic);
    if (st) st = calls.setValue(QStringLiteral("КлиентКод"), call.client);
    if (st) st = calls.setValue(QStringLiteral("ККМкод"), call.device);
    if (st) st = calls.setValue(QStringLiteral("Пользователь"), call.user);
    if (st) st = calls.setValue(QStringLiteral("Вызов"), call.reason);
    if (st) st = calls.post();
    if (st) st = calls.applyUpdates();
    if (!st) calls.cancelUpdates();
    return st;
}

} // namespace mirav::field
