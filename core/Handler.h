#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace tolvane {

// Runs one event handler; an error it raises is shown as the general error
// box and goes no further, so the window stays usable.
void runHandler(const std::function<void()>& handler);

// Runs after a handler failed, before its error is shown; start-up sets it
// to leave the bank's connection ready for the next action (a transaction
// of a lost connection given up, so that the next action connects again).
void setHandlerFailureHook(std::function<void(const std::exception&)> hook);

// Connects a signal to a handler through runHandler, so that no exception
// crosses a Qt signal. The handler takes the signal's arguments, or none.
namespace detail {
// A function template of its own rather than a branch inside the lambda:
// clang checks a call that depends on nothing but the captured handler while
// it instantiates connectHandler, even in the branch not taken.
template <typename Fn, typename... Args> void callHandler(const Fn& fn, Args&&... args) {
    if constexpr (std::is_invocable_v<const Fn&, Args&&...>)
        fn(std::forward<Args>(args)...);
    else
        fn();
}
} // namespace detail

template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, QObject* context, Fn fn) {
    return QObject::connect(sender, signal, context, [fn = std::move(fn)](auto&&... args) {
        runHandler([&] { detail::callHandler(fn, std::forward<decltype(args)>(args)...); });
    });
}

} // namespace tolvane
