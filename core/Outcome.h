#pragma once

// The one way plain code says how something went: an Outcome holds either
// its value or the Problem that stopped it. The Problem carries the message
// the lecturer reads, word for word as the program has always shown it, and
// the kind of failure for a caller that acts on it (a command line exits 2 on
// Usage; a window connects again after ConnectionLost). Only window code shows
// a Problem in a box; a command-line program prints it on standard error.

#include <QString>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace tolvane {

struct Problem {
    enum class Kind {
        Failed,         // could not be done; nothing was changed
        Usage,          // a command line or request that makes no sense
        Unreachable,    // the word processor or the bank could not be reached
        ConnectionLost, // the server went away; the next action connects again
        PasswordNeeded, // the server asks for a password none gave
        StaleRow,       // another user changed or deleted the row meanwhile
        NoBank,         // the database holds no question bank
        NewerBank,      // the bank was made by a newer copy of the program
    };

    QString message;
    Kind kind = Kind::Failed;

    Problem() = default;
    explicit Problem(QString text, Kind what = Kind::Failed)
        : message(std::move(text)), kind(what) {}
};

// A value, or the Problem that kept it from being had.
template <typename T> class [[nodiscard]] Outcome {
public:
    Outcome(T value) : m_state(std::move(value)) {}
    Outcome(Problem problem) : m_state(std::move(problem)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    // Only when !ok().
    const Problem& problem() const { return std::get<1>(m_state); }
    const QString& message() const { return problem().message; }

private:
    std::variant<T, Problem> m_state;
};

// An outcome without a value: done, or the Problem.
template <> class [[nodiscard]] Outcome<void> {
public:
    Outcome() = default;
    Outcome(Problem problem) : m_problem(std::move(problem)) {}

    static Outcome done() { return {}; }

    bool ok() const { return !m_problem.has_value(); }
    explicit operator bool() const { return ok(); }
    const Problem& problem() const { return *m_problem; }
    const QString& message() const { return m_problem->message; }

private:
    std::optional<Problem> m_problem;
};

using Done = Outcome<void>;

// The one exception plain code throws to unwind several calls at once; the
// entry point a window or a program calls catches it and returns (or shows)
// its Problem. what() is the message, for code that only logs it.
class Failure : public std::runtime_error {
public:
    explicit Failure(Problem problem)
        : std::runtime_error(problem.message.toStdString()), m_problem(std::move(problem)) {}
    explicit Failure(const QString& text, Problem::Kind kind = Problem::Kind::Failed)
        : Failure(Problem(text, kind)) {}

    const Problem& problem() const { return m_problem; }
    Problem::Kind kind() const { return m_problem.kind; }
    const QString& text() const { return m_problem.message; }

private:
    Problem m_problem;
};

// Runs work, returning its value, or the Problem of a Failure it threw.
template <typename Work> auto outcomeOf(Work&& work) -> Outcome<decltype(work())> {
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            return Done::done();
        } else {
            return work();
        }
    } catch (const Failure& failure) {
        return failure.problem();
    }
}

} // namespace tolvane
