#include "windowscale.h"

#include <QTest>

using namespace mirav;

class TstWindowScale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("factor");   // 0: auto
        QTest::newRow("auto") << "auto" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("one") << "1.0" << 1.0;
        QTest::newRow("comma") << " 1,5 " << 1.5;
        QTest::newRow("too small") << "0.2" << 0.0;
        QTest::newRow("too large") << "12" << 0.0;
        QTest::newRow("not a number") << "крупно" << 0.0;
    }
    void setting()
    {
        QFETCH(QString, text);
        QFETCH(double, factor);
        QCOMPARE(parseScale(text).value_or(0.0), factor);
    }

    // Screens as they are: the main window (640 by 525 at 1) neither a stamp nor off the screen.
    void automatic_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("factor");
        QTest::newRow("1280×1024 at 96 dpi") << QSize(1280, 1024) << 96.0 << 1.0;
        QTest::newRow("small screen") << QSize(800, 570) << 96.0 << 1.0;
        QTest::newRow("1920×1080, 24 inch") << QSize(1920, 1040) << 92.0 << 1.25;
        QTest::newRow("1920×1080 laptop, 14 inch") << QSize(1920, 1040) << 157.0 << 1.5;
        QTest::newRow("2560×1440, 27 inch") << QSize(2560, 1400) << 109.0 << 1.5;
        QTest::newRow("3840×2160 unscaled") << QSize(3840, 2120) << 163.0 << 2.5;
        QTest::newRow("3840×2160 scaled by the system") << QSize(1920, 1060) << 81.0 << 1.25;
        QTest::newRow("unknown density") << QSize(2560, 1400) << 0.0 << 1.5;
        QTest::newRow("wide but low") << QSize(3840, 700) << 300.0 << 1.0;
    }
    void automatic()
    {
        QFETCH(QSize, available);
        QFETCH(double, dpi);
        QFETCH(double, factor);
        const double f = autoScale(available, dpi);
        QCOMPARE(f, factor);
        QVERIFY(640 * f <= available.width() && 525 * f <= std::max(available.height(), 525));
    }
};

QTEST_GUILESS_MAIN(TstWindowScale)
#include "tst_windowscale.moc"
