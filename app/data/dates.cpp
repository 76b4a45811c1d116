#include "dates.h"

namespace mirav {

QString formatDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

namespace {
bool hasDateShape(QStringView text)
{
    if (text.size() != 10 || text[2] != u'.' || text[5] != u'.') return false;
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!text[i].isDigit() || text[i].unicode() > 127) return false;
    return true;
}
} // namespace

std::optional<QDate> parseDate(QStringView text)
{
    if (!hasDateShape(text)) return std::nullopt;
    const QDate d(text.mid(6, 4).toInt(), text.mid(3, 2).toInt(), text.mid(0, 2).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString missingDateText(QStringView text)
{
    if (!hasDateShape(text) || parseDate(text)) return {};
    return QStringLiteral("Даты %1 нет в календаре.").arg(text);
}

namespace {
const char *const kMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                               "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
}

QString monthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf8(kMonths[month - 1]) : QString();
}

QString monthLabel(int year, int month)
{
    return monthName(month) + u'-' + QStringLiteral("%1").arg(((year % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
}

std::optional<QDate> monthLabelDate(QStringView label)
{
    const qsizetype dash = label.lastIndexOf(u'-');
    if (dash < 0) return std::nullopt;
    const QStringView name = label.left(dash);
    // Exactly the two digits monthLabel writes: "Март-6" or "Март-06 " is another month's key.
    const QStringView year = label.mid(dash + 1);
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (year.size() != 2 || !digit(year[0]) || !digit(year[1])) return std::nullopt;
    const int yy = (year[0].unicode() - u'0') * 10 + (year[1].unicode() - u'0');
    for (int m = 1; m <= 12; ++m)
        if (name == monthName(m)) return QDate(2000 + yy, m, 1);
    return std::nullopt;
}

} // namespace mirav
