#pragma once
// What every fuzz target shares: a Qt application made once, and a check that stops the run so
// that libFuzzer keeps the input as a reproducer.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace mirav::fuzz {

// Prints what was expected and what was seen, then aborts.
[[noreturn]] void fail(const char *file, int line, const char *condition, const QString &what);

// The QCoreApplication (or, with gui, the QGuiApplication on the offscreen platform) the readers
// need; made on the first call.
void startApplication(bool gui = false);

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

} // namespace mirav::fuzz

#define FUZZ_CHECK(condition, what)                                                                                     \
    do {                                                                                                                \
        if (!(condition)) ::mirav::fuzz::fail(__FILE__, __LINE__, #condition, (what));                                  \
    } while (0)
