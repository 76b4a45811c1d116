#pragma once
// Exact money: a 64-bit count of ten-thousandths of a rouble.

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace mirav {

class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromTicks(qint64 ticks) { Money m; m.m_ticks = ticks; return m; }
    // Whole roubles; beyond the range the result is out of range.
    static constexpr Money fromRoubles(qint64 roubles)
    {
        qint64 t = 0;
        return __builtin_mul_overflow(roubles, Scale, &t) ? outOfRange() : fromTicks(t);
    }

    // The range is that of 64 bits of ten-thousandths. A sum or product beyond it does not wrap
    // round: it is the out-of-range value, which stays so through further arithmetic, shows as
    // outOfRangeText() and is refused by every money field.
    static constexpr Money outOfRange() { Money m; m.m_outOfRange = true; return m; }
    constexpr bool isOutOfRange() const { return m_outOfRange; }
    static QString outOfRangeText();

    // Accepts "150", "150,5", "150.50", "-100", " 1 500,00 " (blanks are ignored), at most four
    // decimals. Anything else gives nothing.
    static std::optional<Money> parse(QStringView text);

    constexpr qint64 ticks() const { return m_ticks; }
    constexpr bool isZero() const { return m_ticks == 0; }

    // Shortest form with a decimal comma: "150", "150,5", "-100", "0,1234".
    QString toShort() const;
    // Two decimals, half to even, decimal comma, no thousands separator: "1500,00".
    QString toFixed2() const;
    // Rounded to whole kopecks, half to even.
    Money roundedToKopecks() const;
    // Whole roubles and the kopecks of the value rounded to kopecks.
    qint64 roubles() const;
    int kopecks() const;

    // this × num / den brought to four places, half to even.
    Money mulDiv(qint64 num, qint64 den) const;
    Money operator*(qint64 quantity) const
    {
        qint64 t = 0;
        return isOutOfRange() || __builtin_mul_overflow(m_ticks, quantity, &t) ? outOfRange() : fromTicks(t);
    }

    Money operator+(Money o) const
    {
        qint64 t = 0;
        return isOutOfRange() || o.isOutOfRange() || __builtin_add_overflow(m_ticks, o.m_ticks, &t) ? outOfRange()
                                                                                                      : fromTicks(t);
    }
    Money operator-(Money o) const
    {
        qint64 t = 0;
        return isOutOfRange() || o.isOutOfRange() || __builtin_sub_overflow(m_ticks, o.m_ticks, &t) ? outOfRange()
                                                                                                      : fromTicks(t);
    }
    Money operator-() const
    {
        qint64 t = 0;
        return isOutOfRange() || __builtin_sub_overflow(qint64(0), m_ticks, &t) ? outOfRange() : fromTicks(t);
    }
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    auto operator<=>(const Money &) const = default;

private:
    qint64 m_ticks = 0;
    bool m_outOfRange = false;   // then m_ticks is 0
};

// a / b rounded half to even.
qint64 divRoundHalfEven(__int128 a, __int128 b);

} // namespace mirav

Q_DECLARE_METATYPE(mirav::Money)
