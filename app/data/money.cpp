#include "money.h"

namespace mirav {

qint64 divRoundHalfEven(__int128 a, __int128 b)
{
    if (b < 0) { a = -a; b = -b; }
    __int128 q = a / b;
    __int128 r = a % b;
    if (r < 0) { r += b; q -= 1; } // floor division
    const __int128 twice = r * 2;
    if (twice > b || (twice == b && (q & 1) != 0))
        q += 1;
    return static_cast<qint64>(q);
}

std::optional<Money> Money::parse(QStringView text)
{
    bool negative = false;
    bool seenDigit = false;
    bool inFraction = false;
    int fractionDigits = 0;
    __int128 whole = 0;
    qint64 fraction = 0;
    int i = 0;
    QString s;
    for (QChar c : text)
        if (!c.isSpace()) s.append(c);
    if (s.isEmpty())
        return std::nullopt;
    if (s[0] == u'-' || s[0] == u'+') {
        negative = s[0] == u'-';
        i = 1;
    }
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u',' || c == u'.') {
            if (inFraction) return std::nullopt;
            inFraction = true;
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        seenDigit = true;
        const int d = c.unicode() - u'0';
        if (inFraction) {
            if (++fractionDigits > 4) {
                if (d != 0) return std::nullopt;
                continue;
            }
            fraction = fraction * 10 + d;
        } else {
            whole = whole * 10 + d;
            if (whole > static_cast<__int128>(INT64_MAX / Scale)) return std::nullopt;
        }
    }
    if (!seenDigit) return std::nullopt;
    for (int k = std::min(fractionDigits, 4); k < 4; ++k) fraction *= 10;
    const __int128 ticks = whole * Scale + fraction;
    if (ticks > INT64_MAX) return std::nullopt;   // the largest whole part still has room for few decimals
    return fromTicks(static_cast<qint64>(negative ? -ticks : ticks));
}

QString Money::outOfRangeText() { return QStringLiteral("вне диапазона"); }

QString Money::toShort() const
{
    if (isOutOfRange()) return outOfRangeText();
    const bool neg = m_ticks < 0;
    const quint64 a = neg ? 0ULL - static_cast<quint64>(m_ticks) : static_cast<quint64>(m_ticks);
    QString out = QString::number(a / Scale);
    quint64 frac = a % Scale;
    if (frac) {
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(u'0')) f.chop(1);
        out += u',' + f;
    }
    return neg ? u'-' + out : out;
}

Money Money::roundedToKopecks() const
{
    if (isOutOfRange()) return *this;
    return fromTicks(divRoundHalfEven(m_ticks, 100) * 100);
}

qint64 Money::roubles() const { return roundedToKopecks().m_ticks / Scale; }

int Money::kopecks() const
{
    const qint64 t = roundedToKopecks().m_ticks;
    return static_cast<int>(((t < 0 ? -t : t) % Scale) / 100);
}

QString Money::toFixed2() const
{
    if (isOutOfRange()) return outOfRangeText();
    const qint64 k = divRoundHalfEven(m_ticks, 100); // whole kopecks
    const bool neg = k < 0;
    const quint64 a = neg ? 0ULL - static_cast<quint64>(k) : static_cast<quint64>(k);
    QString out = QStringLiteral("%1,%2").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
    return neg ? u'-' + out : out;
}

Money Money::mulDiv(qint64 num, qint64 den) const
{
    if (isOutOfRange() || den == 0) return outOfRange();
    // a / b of two 64-bit values fits in 128 bits; the quotient may still leave the range.
    __int128 a = static_cast<__int128>(m_ticks) * num, b = den;
    if (b < 0) { a = -a; b = -b; }
    __int128 q = a / b, r = a % b;
    if (r < 0) { r += b; q -= 1; }
    if (r * 2 > b || (r * 2 == b && (q & 1) != 0)) q += 1;
    if (q > INT64_MAX || q < static_cast<__int128>(INT64_MIN)) return outOfRange();
    return fromTicks(static_cast<qint64>(q));
}

} // namespace mirav
