/*
 * Window-free helpers of the register: they build and choose client numbers from a moment and a
 * digit, shorten a model text to a tab caption, name a register's maintenance service and build a
 * per-client filter. newClientNumber receives its randomness and its taken-check as functions and
 * keeps no state of its own.
 */
#include "registerlogic.h"

#include <QList>

namespace mirav {

int clientNumber(const QDateTime &moment, int digit)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    const QString text = QStringLiteral("%1%2%3%4%5")
                             .arg(d.day(), 2, 10, QChar(u'0'))
                             .arg(d.month(), 2, 10, QChar(u'0'))
                             .arg(t.hour())
                             .arg(t.minute(), 2, 10, QChar(u'0'))
                             .arg(digit);
    // The text has at most nine digits: 31.12 23:59 with digit 8 reads 311223598, which is inside
    // int's range.
    return text.toInt();
}

int newClientNumber(const QDateTime &now, const std::function<int(int)> &randomBelow,
                    const std::function<bool(int)> &taken)
{
    // At most one day of minutes: beyond that every number of the form would be taken.
    QDateTime moment = now;
    // Up to 1440 minutes of nine digits each, so at most 12960 numbers are tried before 0 is
    // returned.
    for (int minute = 0; minute < 24 * 60; ++minute, moment = moment.addSecs(60)) {
        QList<int> digits = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        while (!digits.isEmpty()) {
            // Digits are drawn without repetition from those left; the clamp turns an out-of-range
            // draw into the first or last remaining digit.
            const int pick = std::clamp(randomBelow(int(digits.size())), 0, int(digits.size()) - 1);
            const int number = clientNumber(moment, digits.takeAt(pick));
            if (!taken(number)) return number;
        }
    }
    return 0;
}

QString deviceTabName(const QString &model)
{
    const int sign = model.indexOf(u'№');
    // A "№" at the very start gives max(0, -1) = 0, which is an empty caption.
    if (sign >= 0) return model.left(std::max(0, sign - 1));
    const int blank = model.indexOf(u' ');
    if (blank >= 0) return model.left(blank);
    return {};
}

QString maintenanceService(BaseType base)
{
    switch (base) {
    case BaseType::Vesy: return QStringLiteral("ТО весов");
    case BaseType::Schetchiki: return QStringLiteral("ТО счётчиков");
    case BaseType::KKM: break;
    }
    // KKM and any value the switch does not list fall through to the cash-register service.
    return QStringLiteral("ТО ККМ");
}

QString perClientFilter(const QString &field, const QVariant &clientNumber)
{
    // A null or an invalid variant gets a filter whose two conditions can never hold together.
    if (clientNumber.isNull() || !clientNumber.isValid())
        return QStringLiteral("%1 < 0 and %1 > 0").arg(field);
    return field + QStringLiteral(" = ") + QString::number(clientNumber.toLongLong());
}

} // namespace mirav
