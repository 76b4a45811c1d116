#pragma once
// Small helpers the benchmarks share.

#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <sys/resource.h>
#include <ctime>

namespace bench {

inline double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

inline double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// Processor time of the process: on a machine shared with other work the wall time of a step
// grows with the load, its processor time much less.
inline double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The folder named after "--pdf", made if missing; empty without the option.
inline QString pdfFolder(const QStringList &args)
{
    const qsizetype at = args.indexOf(QStringLiteral("--pdf"));
    const QString dir = at > 0 ? args.value(at + 1) : QString();
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

} // namespace bench
