#pragma once
// One convention for every storage call: a Russian message for the user and a technical detail
// (SQL, driver text) for whoever investigates.

#include <QString>
#include <optional>
#include <utility>

namespace mirav {

// What kind of failure it was, for a caller that acts on it rather than only showing the message.
enum class ErrorKind {
    Other,
    Busy,            // another program holds the lock longer than we wait
    Damaged,         // the file cannot be read as a database
    MissingObject,   // a table, view or field the statement names is not there
    TooComplex,      // the engine's limits refuse the statement
    DiskFull,
    ConnectionLost,  // the server went away, or cannot be reached again
    Duplicate,       // a unique key already holds the value written
    BadSetting,      // a value kept in the database cannot serve (a counter that is not a number)
};

class Status {
public:
    Status() = default;
    static Status success() { return {}; }
    static Status failure(QString message, QString detail = {}, ErrorKind kind = ErrorKind::Other)
    {
        Status s;
        s.m_failed = true;
        s.m_message = std::move(message);
        s.m_detail = std::move(detail);
        s.m_kind = kind;
        return s;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return !m_failed; }
    const QString &message() const { return m_message; }
    const QString &detail() const { return m_detail; }
    ErrorKind kind() const { return m_kind; }
    // Message and detail in one text, for a log or a test failure.
    QString toString() const { return m_detail.isEmpty() ? m_message : m_message + QStringLiteral(" (") + m_detail + u')'; }

private:
    bool m_failed = false;
    QString m_message;
    QString m_detail;
    ErrorKind m_kind = ErrorKind::Other;
};

template <class T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status error) : m_status(std::move(error)) {}

    bool ok() const { return m_status.ok(); }
    explicit operator bool() const { return ok(); }
    const Status &status() const { return m_status; }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    Status m_status;
};

} // namespace mirav
