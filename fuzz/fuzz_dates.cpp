// Dates typed by users and read from files (dd.mm.yyyy) and the month labels of the payment grid
// ("Апрель-03"): a text is refused, or read as the one date it writes.

#include "dates.h"
#include "fuzzsupport.h"

#include <QRegularExpression>

using namespace mirav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));

    const std::optional<QDate> d = parseDate(text);
    static const QRegularExpression form(QStringLiteral("\\A([0-9]{2})\\.([0-9]{2})\\.([0-9]{4})\\z"));
    const QRegularExpressionMatch m = form.match(text);
    const bool real = m.hasMatch() && QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()).isValid();
    FUZZ_CHECK(d.has_value() == real, QStringLiteral("«%1»: прочитано %2").arg(text).arg(d.has_value()));
    if (d) {
        FUZZ_CHECK(d->isValid() && formatDate(*d) == text, QStringLiteral("«%1» прочитано как %2").arg(text, formatDate(*d)));
        const QString label = monthLabel(d->year(), d->month());
        const auto first = monthLabelDate(label);
        FUZZ_CHECK(first && first->month() == d->month() && first->day() == 1 && first->year() % 100 == d->year() % 100, label);
    }

    // A month label is read only in the form the grid writes it.
    if (const auto first = monthLabelDate(text)) {
        FUZZ_CHECK(first->isValid() && first->day() == 1 && first->year() >= 2000 && first->year() <= 2099,
                   QStringLiteral("«%1»: %2").arg(text, formatDate(*first)));
        FUZZ_CHECK(monthLabel(first->year(), first->month()) == text,
                   QStringLiteral("«%1» прочитано как %2").arg(text, monthLabel(first->year(), first->month())));
    }
    return 0;
}
