#pragma once
// How large the program's windows are drawn. Their geometry is laid out in pixels of a 96 dpi
// screen and scaled as a whole by one factor: the `scale=` setting of the [window] section of
// mirav.ini, a number (1.0 draws them at that size) or "auto", which picks the factor from the
// screen's size and density.

#include <QSize>
#include <QString>
#include <optional>

namespace mirav {

// A number from 0.5 to 4 (with a point or a comma); "auto", empty or anything else gives nothing.
std::optional<double> parseScale(const QString &setting);

// The "auto" factor: the main window takes a fair share of the screen and its letters their
// usual size on a dense screen, but it stays within the screen. `available` is the screen's free
// area and `dpi` its physical dots per inch, both in device-independent pixels (0: unknown).
// Steps of 0.25, never below 1.
double autoScale(QSize available, double dpi);

// Sets the factor for the whole program from the settings file in force; to be called before
// the application object is made. A factor given in QT_SCALE_FACTOR is left as it is.
void applyWindowScale(int &argc, char **argv);

} // namespace mirav
