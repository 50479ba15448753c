#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace lumbrix {

namespace detail {
/// Ends the program with `reason`: reading the value of a failed result is a programming error,
/// caught in every build rather than left undefined.
[[noreturn]] void valueOfFailure(const QString &reason);
} // namespace detail

/// Success, or the reason for failure, written for the person at the screen.
class Status
{
public:
    static Status success() { return Status(); }
    static Status failure(QString reason)
    {
        Status s;
        s.m_failed = true;
        s.m_error = std::move(reason);
        return s;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    /// Why it failed; empty on success.
    const QString &error() const { return m_error; }

private:
    Status() = default;
    bool m_failed = false;
    QString m_error;
};

/// A value, or the reason there is none, written for the person at the screen.
template<typename T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    { }
    static Result failure(QString reason)
    {
        Result r;
        r.m_error = std::move(reason);
        return r;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    /// The value; reading it from a failure stops the program.
    const T &value() const { return checked(); }
    T &value() { return const_cast<T &>(checked()); }
    const T &operator*() const { return checked(); }
    const T *operator->() const { return &checked(); }
    /// Why there is no value; empty when there is one.
    const QString &error() const { return m_error; }
    /// Success or the reason, without the value.
    Status status() const { return ok() ? Status::success() : Status::failure(m_error); }

private:
    Result() = default;
    const T &checked() const
    {
        if (!m_value)
            detail::valueOfFailure(m_error);
        return *m_value;
    }

    std::optional<T> m_value;
    QString m_error;
};

} // namespace lumbrix
