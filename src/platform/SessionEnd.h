#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace zettlix {

// How a desktop session ends a program that is still running: SIGTERM or SIGHUP at a
// logout (SIGINT from a terminal), or the display going away with the X server. Either
// way the program ends as on "Beenden", with status 0, and keeps what the user typed.
// One exists while the program runs.
class SessionEnd : public QObject
{
    Q_OBJECT

public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // A signal arrived: called from the event loop, once.
    std::function<void()> onEnd;
    // The display went away: Qt ends the program on the spot, without returning to us.
    // These run first, touching nothing of the display; then the program ends with
    // status 0.
    std::function<void()> lastWords;

private:
    static void signalled(int signal);
    static void programEnds();

    QSocketNotifier* m_notifier = nullptr;
    bool m_ended = false;
};

} // namespace zettlix
