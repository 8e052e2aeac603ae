#pragma once

#include "Exception.h"

#include <concepts>
#include <functional>
#include <utility>

class QObject;

namespace zettlix {

// Hands an exception that escaped a handler to the application's exception handler.
// Never throws: nothing may cross the event loop.
void handOverException(QObject* sender, const std::exception& e) noexcept;

// Wraps an event handler so that whatever it throws goes to the application's
// exception handler instead of unwinding into the Qt event loop. Every handler bound
// to a button, menu item, timer or tray event is connected through this wrapper.
template <typename Handler>
class Guarded
{
public:
    Guarded(QObject* sender, Handler handler) : m_sender(sender), m_handler(std::move(handler)) {}

    template <typename... Args>
    requires std::invocable<Handler&, Args...>
    void operator()(Args&&... args)
    {
        try {
            std::invoke(m_handler, std::forward<Args>(args)...);
        } catch (const std::exception& e) {
            handOverException(m_sender, e);
        } catch (...) {
            handOverException(m_sender, Exception(QStringLiteral("Unknown error")));
        }
    }

private:
    QObject* m_sender;
    Handler m_handler;
};

template <typename Handler>
Guarded<std::decay_t<Handler>> dispatch(QObject* sender, Handler&& handler)
{
    return Guarded<std::decay_t<Handler>>(sender, std::forward<Handler>(handler));
}

} // namespace zettlix
