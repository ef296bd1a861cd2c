#pragma once

#include <QString>

#include <cerrno>
#include <optional>
#include <utility>

class QDebug;

namespace files {

// Why the system refused a step: the errno value, taken where the step failed. errno itself is
// not carried on, since whatever runs after the failure (a log line, a close, a look at the
// folder) may change it before the caller reads it.
class SystemError
{
public:
    explicit constexpr SystemError(int code) : m_code(code) {}
    // errno as it stands: only right after the call that failed.
    static SystemError last() { return SystemError(errno); }

    constexpr int code() const { return m_code; }
    // The system's words for it.
    QString reason() const;

    friend constexpr bool operator==(SystemError, SystemError) = default;

private:
    int m_code;
};

// Logs the system's words.
QDebug operator<<(QDebug debug, SystemError error);

// What a step the system is asked for gives: its value, or why the system refused.
template <typename T> class SystemResult
{
public:
    SystemResult(T value) : m_value(std::move(value)) {}
    SystemResult(SystemError error) : m_error(error) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T &value() const { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    // Why it failed; code 0 when it did not.
    SystemError error() const { return m_error; }

private:
    std::optional<T> m_value;
    SystemError m_error{0};
};

// A step without a value: done, or why the system refused.
template <> class SystemResult<void>
{
public:
    SystemResult() = default;
    SystemResult(SystemError error) : m_error(error) {}

    bool ok() const { return m_error.code() == 0; }
    explicit operator bool() const { return ok(); }
    SystemError error() const { return m_error; }

private:
    SystemError m_error{0};
};

using SystemDone = SystemResult<void>;

} // namespace files
