#pragma once
// Scales whose verification is overdue, without a window: the cut-off date and its filter, the
// notice's text, its shape cut from a picture and its fading.

#include <QDate>
#include <QImage>
#include <QRegion>
#include <QString>

namespace mirav::field {

// One year and one month before today. A day the cut-off month lacks (today 31.05 or 29.03)
// becomes that month's last day.
QDate verificationCutoff(const QDate &today);
// "[ДатаИзготовления] < #dd.mm.yyyy#" for the cut-off of today.
QString verificationFilter(const QDate &today);

// "В базе данных у " + count + " клиентов истекает поверка весов! …".
QString noticeText(int scales);

// The window shape (CreateRegionFromBitmap): per pixel row, the runs of pixels whose colour,
// taken as one 24-bit number 0xRRGGBB, differs from `colour` by more than `tolerance`; the
// rightmost column never belongs.
QRegion regionFromBitmap(const QImage &image, QRgb colour, int tolerance);

// The notice's fading. A one-second tick counts; from the sixth tick after the first showing a
// 10 ms tick lowers the opacity (0 … 255) by 2 until it is below 5 and the window closes.
class NoticeFade {
public:
    static constexpr int kStartOpacity = 230;

    // True when the 10 ms ticks must start now.
    bool secondTick();
    // True when the 10 ms ticks must stop and the window close.
    bool fastTick();

    int opacity() const { return m_opacity; }
    int counter() const { return m_counter; }

private:
    int m_counter = 0;
    int m_opacity = kStartOpacity;
};

} // namespace mirav::field
