// Money typed by users, read from old files and from bank statements: a text is either refused
// or read as exactly the amount its digits say, and arithmetic never wraps round.

#include "fuzzsupport.h"
#include "money.h"

#include <QRegularExpression>
#include <QStringList>

using namespace mirav;

namespace {

// Blanks of any kind (a no-break space between thousands too) are left out.
QString withoutBlanks(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace()) out += c;
    return out;
}

// The digits of an amount without sign, leading zeros of the whole part or trailing zeros of
// the decimals: "0150,50" and "150.5" are both "150,5".
QString canonical(QString text)
{
    text = withoutBlanks(text);
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text.remove(0, 1);
    }
    text.replace(u'.', u',');
    QString whole = text.section(u',', 0, 0), fraction = text.section(u',', 1);
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    while (fraction.endsWith(u'0')) fraction.chop(1);
    const QString out = fraction.isEmpty() ? whole : whole + u',' + fraction;
    return negative && out != u"0" ? u'-' + out : out;
}

__int128 ticksOf(Money m) { return m.ticks(); }

void checkArithmetic(Money a, Money b, qint64 n)
{
    const __int128 lo = INT64_MIN, hi = INT64_MAX;
    auto expect = [&](const char *what, Money got, __int128 exact) {
        const bool fits = exact >= lo && exact <= hi;
        FUZZ_CHECK(got.isOutOfRange() == !fits, QStringLiteral("%1 %2 %3: вне диапазона %4")
                                                    .arg(a.toShort(), QString::fromLatin1(what), b.toShort())
                                                    .arg(got.isOutOfRange()));
        if (fits) FUZZ_CHECK(ticksOf(got) == exact, QStringLiteral("%1: %2").arg(QString::fromLatin1(what), got.toShort()));
    };
    expect("+", a + b, ticksOf(a) + ticksOf(b));
    expect("-", a - b, ticksOf(a) - ticksOf(b));
    expect("*", a * n, ticksOf(a) * n);
    expect("neg", -a, -ticksOf(a));

    if (n != 0) {
        // a × n / 12 to four places, half to even, against the exact fraction.
        const Money q = a.mulDiv(n, 12);
        const __int128 num = ticksOf(a) * n;
        __int128 floor = num / 12, rest = num % 12;
        if (rest < 0) { rest += 12; floor -= 1; }
        const __int128 rounded = rest * 2 > 12 || (rest * 2 == 12 && (floor & 1)) ? floor + 1 : floor;
        expect("mulDiv", q, rounded);
    }
    if (!a.isOutOfRange()) {
        const Money k = a.roundedToKopecks();
        FUZZ_CHECK(k.ticks() % 100 == 0 && qAbs(ticksOf(k) - ticksOf(a)) <= 50, k.toShort());
        const auto fixed = Money::parse(a.toFixed2());
        FUZZ_CHECK(fixed && *fixed == k, a.toFixed2() + QStringLiteral(" ≠ ") + k.toShort());
        FUZZ_CHECK(a.kopecks() >= 0 && a.kopecks() < 100, QString::number(a.kopecks()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList parts = QString::fromUtf8(fuzz::bytes(data, size)).split(u'\n');
    const QString &text = parts[0];
    const std::optional<Money> m = Money::parse(text);

    const QString bare = withoutBlanks(text);
    static const QRegularExpression amount(QStringLiteral("\\A[-+]?[0-9]{1,15}([.,][0-9]{0,4})?\\z"));
    if (!m) {
        // Refused: then it is not an amount of at most four decimals within the range.
        if (amount.match(bare).hasMatch()) {
            const QString c = canonical(bare);
            const QString whole = c.section(u',', 0, 0).remove(u'-');
            FUZZ_CHECK(whole.size() >= 15 && whole >= QStringLiteral("922337203685477"),
                       QStringLiteral("«%1» не прочитано").arg(text));
        }
        return 0;
    }
    FUZZ_CHECK(!m->isOutOfRange(), text);
    FUZZ_CHECK(canonical(bare) == canonical(m->toShort()),
               QStringLiteral("«%1» прочитано как %2").arg(text, m->toShort()));
    const auto again = Money::parse(m->toShort());
    FUZZ_CHECK(again && *again == *m, m->toShort());

    const Money b = parts.size() > 1 ? Money::parse(parts[1]).value_or(Money::fromTicks(1)) : *m;
    const qint64 n = parts.size() > 2 ? parts[2].toLongLong() : 12;
    checkArithmetic(*m, b, n);
    const Money lost = Money::outOfRange();
    for (Money r : {*m + lost, lost - *m, lost * n, -lost, lost.mulDiv(n, 12), lost.roundedToKopecks()})
        FUZZ_CHECK(r.isOutOfRange() && r.toShort() == Money::outOfRangeText(), r.toShort());
    return 0;
}
