#include "windowscale.h"

#include "startlocation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace mirav {

namespace {
// The main window at the factor 1, frame included.
constexpr double kWindowWidth = 640, kWindowHeight = 525;
} // namespace

std::optional<double> parseScale(const QString &setting)
{
    QString text = setting.trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0.5 || v > 4) return std::nullopt;
    return v;
}

double autoScale(QSize available, double dpi)
{
    if (available.isEmpty()) return 1;
    // A 1080-line screen gets 1.25, a 1440-line one 1.5; a dense screen at least its density.
    double f = available.height() / 832.0;
    if (dpi > 0 && std::isfinite(dpi)) f = std::max(f, dpi / 96.0);
    // Nine tenths of the screen at most.
    f = std::min({f, available.width() * 0.9 / kWindowWidth, available.height() * 0.9 / kWindowHeight});
    return std::max(1.0, std::floor(f * 4) / 4);
}

void applyWindowScale(int &argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return;
    // The same file as the connection settings; there is no application object to ask yet.
    const QString iniPath = findSettingsFile(StartFolders::ofThisProcess());
    const QString setting = iniPath.isEmpty() ? QStringLiteral("auto")
                                              : QSettings(iniPath, QSettings::IniFormat).value(QStringLiteral("window/scale"), QStringLiteral("auto")).toString();
    std::optional<double> factor = parseScale(setting);
    if (!factor) {
        // The screen is known only to an application object; this one only looks and goes.
        QGuiApplication probe(argc, argv);
        const QScreen *s = QGuiApplication::primaryScreen();
        factor = s ? autoScale(s->availableSize(), s->physicalDotsPerInch()) : 1.0;
    }
    if (*factor != 1.0) qputenv("QT_SCALE_FACTOR", QByteArray::number(*factor));
}

} // namespace mirav
