#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace zettlix::test {

// Runs a real event loop, one that waits between events and so has idle moments (the
// waiting loops of QTest have none), until the condition holds or the time is up.
inline bool runLoopUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!condition())
        loop.exec();
    return condition();
}

inline void runLoopFor(int ms)
{
    runLoopUntil([] { return false; }, ms);
}

} // namespace zettlix::test
