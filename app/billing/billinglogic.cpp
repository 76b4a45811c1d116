/*
 * Plain helpers behind the billing page: captions and counter fields by document kind, tax rates
 * read from the firm settings, checks of typed quantities, prices and dates, line and document
 * amounts with their limits, the shown total, the price a chosen service brings in, and the ready
 * lines of prepayment and new-contract documents. The functions keep no state between calls and
 * return either a value or an optional message, leaving the page to show it. lineAmount and
 * documentTotal feed lineAmountError, totalError and printRefusal, which all measure against the
 * same billable range.
 */
#include "billinglogic.h"

#include "dates.h"
#include "registerlogic.h"

#include <limits>

namespace mirav::billing {

QStringList kindCaptions()
{
    return {QStringLiteral("Счёт - фактура"), QStringLiteral("Акт работ"), QStringLiteral("Платёжное требование"),
            QStringLiteral("Счёт для оплаты"), QStringLiteral("Накладная")};
}

// An index outside the five kinds gives an empty caption, since QStringList::value returns a
// default string when out of range.
QString kindCaption(int kind) { return kindCaptions().value(kind); }

QString counterField(int kind)
{
    // Kept in the same order as kindCaptions, so one kind index names both its caption and its
    // counter; an unknown kind gives an empty field name.
    static const QStringList fields = {QStringLiteral("СчётФактура№"), QStringLiteral("Акт№"), QStringLiteral("ПлТребование"),
                                       QStringLiteral("Счёт№"), QStringLiteral("Накладная№")};
    return fields.value(kind);
}

int newDocumentKey(const QDateTime &now, const std::function<int(int)> &randomBelow, const std::function<bool(int)> &taken)
{
    // The same form and the same search for a free number as a new client's.
    return newClientNumber(now, randomBelow, taken);
}

HeaderLayout headerLayout(int kind)
{
    // Only the invoice and the waybill take the first set of values, and of the two only the
    // waybill gets 1 as its first value; every other kind shares the second set.
    if (kind == int(DocumentKind::SchetFaktura) || kind == int(DocumentKind::Nakladnaia))
        return {kind == int(DocumentKind::Nakladnaia) ? 1 : 0, 44, 50, 53, 72, 138};
    return {0, 0, 10, 13, 32, 178};
}

Result<TaxRates> documentRates(const QVariant &firmNds, const QVariant &firmNsp)
{
    TaxRates rates;
    struct Rate {
        const QVariant &firm;
        QVariant &stored;
        const char *name;
    };
    // Each rate is handled alike; a setting that is null, invalid or blank is skipped and leaves
    // that rate as TaxRates holds it by default.
    for (const Rate &r : {Rate{firmNds, rates.nds, "НДС"}, Rate{firmNsp, rates.nsp, "НсП"}}) {
        if (r.firm.isNull() || !r.firm.isValid() || r.firm.toString().trimmed().isEmpty()) continue;
        bool whole = false;
        const qint64 n = r.firm.toString().trimmed().toLongLong(&whole);
        // The text must read as a whole number from 0 to 65535: "20" is stored as 20, while "20.5"
        // or "70000" refuse the save with the setting's own text echoed back.
        if (!whole || n < 0 || n > std::numeric_limits<quint16>::max())
            return Status::failure(QStringLiteral("Ставка %1 в настройках («%2») не может быть записана в документ: ставка — "
                                                  "целое число процентов от 0 до 65535. Исправьте её в окне «Настройки...» "
                                                  "в разделе «Налоги» и сохраните документ снова.")
                                       .arg(QString::fromUtf8(r.name), r.firm.toString()));
        r.stored = int(n);
    }
    return rates;
}

std::optional<QString> quantityError(const QString &text)
{
    const QString t = text.trimmed();
    // An empty cell is not an error here; what an empty quantity means is left to the amount
    // checks.
    if (t.isEmpty()) return std::nullopt;
    bool whole = false;
    const qint64 n = t.toLongLong(&whole);
    // The echoed text is cut to 60 characters so a pasted block cannot swamp the message; "abc"
    // fails here, "0" fails on the range below.
    if (!whole)
        return QStringLiteral("Количество «%1» не является целым числом. Введите количество, например 1 или 12.").arg(t.left(60));
    if (n < 1 || n > kMaxQuantity)
        return QStringLiteral("Количество «%1» не подходит: количество — целое число от 1 до %2.").arg(t.left(60)).arg(kMaxQuantity);
    return std::nullopt;
}

namespace {
// Amounts are billed below one trillion roubles: the amount in words stops there.
constexpr Money kBilledLimit = Money::fromRoubles(1000000000000LL);

// "1 234,50 р.": two decimals, thousands apart as a reader counts them.
QString shownAmount(Money m)
{
    if (m.isOutOfRange()) return Money::outOfRangeText();
    QString digits = m.toFixed2();
    const qsizetype first = digits.startsWith(u'-') ? 1 : 0;
    // Spaces go in every three digits to the left of the comma, stopping before a leading minus:
    // "1234567,50" becomes "1 234 567,50" and "-1234,00" becomes "-1 234,00".
    for (qsizetype at = digits.indexOf(u',') - 3; at > first; at -= 3) digits.insert(at, u' ');
    return digits + QStringLiteral(" р.");
}

// The upper limit is exclusive, so 999 999 999 999,99 is still billable, while any negative amount
// is not.
bool billable(Money m) { return !m.isOutOfRange() && m >= Money() && m < kBilledLimit; }
} // namespace

Money lineAmount(qint64 quantity, Money price) { return price * quantity; }

std::optional<QString> lineAmountError(Money amount)
{
    if (billable(amount)) return std::nullopt;
    return QStringLiteral("Сумма строки (количество × цена) должна быть от 0 до 999 999 999 999,99 р.; получается %1")
        .arg(shownAmount(amount));
}

std::optional<QString> totalError(Money total)
{
    if (billable(total)) return std::nullopt;
    return QStringLiteral("Сумма документа должна быть меньше одного триллиона рублей; получается %1").arg(shownAmount(total));
}

Money documentTotal(const QVector<StoredLine> &lines)
{
    Money total;
    // A null quantity counts as 0 and a null price as zero, so a blank line adds nothing to the
    // total.
    for (const StoredLine &l : lines)
        total += lineAmount(l.quantity.isNull() ? 0 : l.quantity.toLongLong(), l.price.isNull() ? Money() : l.price.value<Money>());
    return total;
}

std::optional<QString> printRefusal(const QVector<StoredLine> &lines)
{
    const QString head = QStringLiteral("Документ не может быть напечатан: ");
    for (int i = 0; i < lines.size(); ++i) {
        const StoredLine &l = lines[i];
        const qint64 quantity = l.quantity.isNull() ? 0 : l.quantity.toLongLong();
        // The range check applies only to a stored quantity; a null one skips it and is then
        // weighed as 0 in the amount.
        if (!l.quantity.isNull() && (quantity < 1 || quantity > kMaxQuantity))
            return head + QStringLiteral("в строке %1 количество %2, а оно — целое число от 1 до %3. Исправьте строку в новом "
                                         "документе.")
                              .arg(i + 1)
                              .arg(quantity)
                              .arg(kMaxQuantity);
        // The first bad line ends the check, numbered from 1, so a quantity of 0 on the second
        // line reports "в строке 2 количество 0".
        if (const auto why = lineAmountError(lineAmount(quantity, l.price.isNull() ? Money() : l.price.value<Money>())))
            return head + QStringLiteral("строка %1. ").arg(i + 1) + *why;
    }
    if (const auto why = totalError(documentTotal(lines))) return head + *why;
    return std::nullopt;
}

QString totalText(Money total) { return QStringLiteral("Итого: ") + shownAmount(total); }

std::optional<Money> chosenServicePrice(const QString &name, const QString &maintenance, const QVariant &tariff,
                                        const QVector<std::pair<QString, QVariant>> &priceList)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return std::nullopt;
    auto same = [](const QString &a, const QString &b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; };
    // "ТО <what> за <month>": a month of maintenance, billed at the tariff.
    const qsizetype at = n.lastIndexOf(QStringLiteral(" за "));
    // The name counts as a maintenance month only when it starts with "ТО ", contains " за " after
    // that, and the text after the four characters of " за " reads as a month label.
    const bool month = n.startsWith(QStringLiteral("ТО ")) && at > 0 && monthLabelDate(QStringView(n).mid(at + 4)).has_value();
    // Maintenance, matched by name without case or surrounding spaces, or by month, takes the
    // client's tariff; without a tariff no price is offered.
    if (same(n, maintenance) || month) {
        if (tariff.isNull() || !tariff.isValid()) return std::nullopt;
        return tariff.value<Money>();
    }
    // The first list entry with the same name wins; a null list price gives no price rather than
    // zero.
    for (const auto &[service, price] : priceList)
        if (same(service, n)) return price.isNull() ? std::nullopt : std::optional<Money>(price.value<Money>());
    return std::nullopt;
}

std::optional<QString> priceError(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || Money::parse(t)) return std::nullopt;
    return QStringLiteral("Цена «%1» не является суммой. Введите цену, например 150 или 150,50.").arg(t.left(60));
}

std::optional<QString> dateError(const QString &label, const QString &text)
{
    const QString t = text.trimmed();
    // Empty text passes; when missingDateText has something to say, its message is used and points
    // at the field's label.
    if (t.isEmpty() || parseDate(t)) return std::nullopt;
    if (const QString missing = missingDateText(t); !missing.isEmpty()) return missing + QStringLiteral(" Исправьте поле «%1».").arg(label);
    return QStringLiteral("«%1»: дата «%2» неверна. Введите дату в виде дд.мм.гггг, например 05.03.2026.")
        .arg(label, t.left(60));
}

QStringList pricePickList(const QString &tariffText, const QVector<QVariant> &prices)
{
    QStringList list;
    auto add = [&list](const QString &text) {
        if (!text.isEmpty() && !list.contains(text)) list << text;
    };
    // The tariff text comes first; a price whose short text repeats it, or another price, is
    // listed only once, and empty texts are dropped.
    add(tariffText.trimmed());
    for (const QVariant &p : prices)
        if (!p.isNull() && p.isValid()) add(p.value<Money>().toShort());
    return list;
}

QString maintenanceWord(const QString &registerCaption)
{
    if (registerCaption == QStringLiteral("Счётчики")) return QStringLiteral("счётчика-купюр");
    if (registerCaption == QStringLiteral("Весы")) return QStringLiteral("весов");
    // Any caption other than the two named ones takes the register word.
    return QStringLiteral("ККМ");
}

QStringList prepaymentMonths(const QDate &today)
{
    QStringList labels;
    // Counting from the first of the month keeps the day out of addMonths; a day in November gives
    // November, December and the following January.
    const QDate first(today.year(), today.month(), 1);
    for (int k = 0; k < 3; ++k) {
        const QDate m = first.addMonths(k);
        labels << monthLabel(m.year(), m.month());
    }
    return labels;
}

QVector<BillLine> prepaymentLines(const QString &word, const QDate &today, Money tariff, const QStringList &leaveOut)
{
    QVector<BillLine> lines;
    for (const QString &label : prepaymentMonths(today))
        if (!leaveOut.contains(label)) lines.append({QStringLiteral("ТО ") + word + QStringLiteral(" за ") + label, 1, tariff});
    return lines;
}

QString paidMonthsQuestion(const QStringList &months)
{
    if (months.size() == 1) return QStringLiteral("Месяц %1 уже оплачен. Включить его в счёт?").arg(months.first());
    return QStringLiteral("Месяцы %1 уже оплачены. Включить их в счёт?").arg(months.join(QStringLiteral(", ")));
}

QVector<BillLine> newContractLines(const QVector<DefaultService> &services, const QString &word, const QDate &today,
                                   Money tariff)
{
    QVector<BillLine> lines;
    for (const DefaultService &s : services) {
        // A default service whose name contains "ТО " is replaced by all three prepayment months
        // with nothing left out; every other service becomes one line at its own price.
        if (s.name.contains(QStringLiteral("ТО "))) lines += prepaymentLines(word, today, tariff);
        else lines.append({s.name, 1, s.price});
    }
    return lines;
}

} // namespace mirav::billing
