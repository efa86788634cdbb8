#pragma once

// The one guard through which every entry point of the plug-in's user interface runs: slots,
// overridden event handlers and the library's exports. Whatever escapes the body goes to the
// application-wide exception handler, so no exception ever crosses the Qt event loop or a C
// export. Header-only and free of the plug-in's own code, so that every window library can use
// it; the plug-in installs the handler (HandleApplicationException) when it opens its window.
//
//     connect(BtConsultar, &QPushButton::clicked, this,
//             GuardedSlot(this, [this] { LoadOrderList(); }));
//
//     void TFormPrincipal::keyPressEvent(QKeyEvent *event)
//     {
//         Guarded(this, [&] { ... });
//     }

#include <QDebug>
#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace crivex {

// Receives an exception that escaped a guarded body; sender is the object the body ran for
// (may be nullptr). It may throw: a new error goes round to it again.
using ApplicationExceptionHandler = void (*)(QObject *sender, std::exception_ptr error);

namespace guard_detail {

inline ApplicationExceptionHandler &handlerSlot() noexcept
{
    static ApplicationExceptionHandler handler = nullptr;
    return handler;
}

// A handler that keeps failing (for instance a reconnection that fails again and again) must
// not loop for ever; after this many rounds the last error is dropped.
inline constexpr int maxRounds = 4;

inline void reportUnhandled(std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("crivex: unhandled error: %s", e.what());
    } catch (...) {
        qWarning("crivex: unhandled error of an unknown kind");
    }
}

} // namespace guard_detail

// nullptr uninstalls; unguarded errors are then only written to the Qt log.
inline void SetApplicationExceptionHandler(ApplicationExceptionHandler handler) noexcept
{
    guard_detail::handlerSlot() = handler;
}

inline ApplicationExceptionHandler CurrentApplicationExceptionHandler() noexcept
{
    return guard_detail::handlerSlot();
}

// Hands an error to the installed handler. Never throws.
inline void HandleGuardedError(QObject *sender, std::exception_ptr error) noexcept
{
    for (int round = 0; error && round < guard_detail::maxRounds; ++round) {
        const ApplicationExceptionHandler handler = guard_detail::handlerSlot();
        if (!handler) {
            guard_detail::reportUnhandled(error);
            return;
        }
        try {
            handler(sender, error);
            return;
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error)
        guard_detail::reportUnhandled(error);
}

// Runs body; an escaping error goes to the handler.
template <class F>
void Guarded(QObject *sender, F &&body) noexcept
{
    try {
        std::invoke(std::forward<F>(body));
    } catch (...) {
        HandleGuardedError(sender, std::current_exception());
    }
}

// Runs body and returns its result, or fallback when an error escaped (and was handled).
template <class R, class F>
R GuardedValue(QObject *sender, R fallback, F &&body) noexcept
{
    try {
        return std::invoke(std::forward<F>(body));
    } catch (...) {
        HandleGuardedError(sender, std::current_exception());
    }
    return fallback;
}

// A slot for QObject::connect that runs body through the guard. The signal's arguments are
// passed on when body takes them, else body is called without any.
template <class F>
auto GuardedSlot(QObject *sender, F body)
{
    return [sender, body = std::move(body)](auto &&...args) mutable noexcept {
        Guarded(sender, [&] {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                std::invoke(body, std::forward<decltype(args)>(args)...);
            else
                std::invoke(body);
        });
    };
}

} // namespace crivex
