#pragma once
// Small helpers the benchmarks share.

#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QVector>
#include <algorithm>

namespace bench {

inline double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

inline double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// The folder named after "--pdf", made if missing; empty without the option.
inline QString pdfFolder(const QStringList &args)
{
    const qsizetype at = args.indexOf(QStringLiteral("--pdf"));
    const QString dir = at > 0 ? args.value(at + 1) : QString();
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

} // namespace bench
