/*
 * Helpers behind the notice about overdue scale verification, none of which touch a window: a
 * cut-off date thirteen months before today and the filter text built from it, the notice text, a
 * window region traced from a picture, and the counters of the fade. NoticeFade only tells its
 * caller when to start and stop the fast ticks.
 */
#include "verification.h"

#include "dates.h"

namespace mirav::field {

// QDate::addMonths clamps a missing day to the month's end, e.g. 31.03.2025 gives 29.02.2024.
QDate verificationCutoff(const QDate &today) { return today.addMonths(-13); }

QString verificationFilter(const QDate &today)
{
    return QStringLiteral("[ДатаИзготовления] < #") + formatDate(verificationCutoff(today)) + u'#';
}

QString noticeText(int scales)
{
    return QStringLiteral("В базе данных у ") + QString::number(scales) +
           QStringLiteral(" клиентов истекает поверка весов! Для дополнителной информации откройте отчёт.");
}

QRegion regionFromBitmap(const QImage &source, QRgb colour, int tolerance)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const qint64 base = colour & 0xFFFFFF;
    QRegion region;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int start = -1;
        for (int x = 0; x < w; ++x) {
            const qint64 value = line[x] & 0xFFFFFF;
            // Forcing the last column out closes every run inside its row, so no run is still open
            // when the inner loop ends.
            const bool in = x < w - 1 && std::abs(value - base) > tolerance;
            if (in && start < 0) start = x;
            if (!in && start >= 0) {
                region += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return region;
}

bool NoticeFade::secondTick()
{
    bool start = false;
    // After a start the counter is back at 1, so the next start comes five ticks later.
    if (m_counter > 4) {
        m_counter = 0;
        start = true;
    }
    ++m_counter;
    return start;
}

bool NoticeFade::fastTick()
{
    // The opacity is tested before it is lowered: 230 takes 113 false ticks, and the tick that
    // finds 4 reports closing.
    const bool close = m_opacity < 5;
    m_opacity -= 2;
    return close;
}

} // namespace mirav::field
