#pragma once
// Dates as the whole system writes them: dd.mm.yyyy.

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

namespace mirav {

QString formatDate(const QDate &date);              // "15.03.2006"; empty for a null date
std::optional<QDate> parseDate(QStringView text);   // exactly dd.mm.yyyy, a real calendar date
// "Даты 31.02.2024 нет в календаре." for a text written dd.mm.yyyy that names no day; empty for a
// real date and for a text of any other shape, which deserves the format's own message.
QString missingDateText(QStringView text);

// Month labels, the key of a month in `Оплата`.`Месяц`: "Апрель-03".
QString monthName(int month);                        // 1 … 12: "Январь" … "Декабрь"
QString monthLabel(int year, int month);
// The month number (1 … 12) and the first day of a label's month (two-digit year in this
// century); nothing for a text that is not a label.
std::optional<QDate> monthLabelDate(QStringView label);

} // namespace mirav
