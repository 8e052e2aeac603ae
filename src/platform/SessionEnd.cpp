#include "SessionEnd.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zettlix {

namespace {

constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end is all a signal handler may touch.
int signalPipe[2] = {-1, -1};
SessionEnd* instance = nullptr;

} // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent)
{
    instance = this;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) == 0) {
        m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char drained[16];
            while (::read(signalPipe[1], drained, sizeof drained) > 0) {
            }
            if (m_ended || !onEnd)
                return;
            m_ended = true;
            onEnd();
        });
        struct sigaction action
        {
        };
        action.sa_handler = &SessionEnd::signalled;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : Signals)
            ::sigaction(signal, &action, nullptr);
    }
    static const bool registered = std::atexit(&SessionEnd::programEnds) == 0;
    Q_UNUSED(registered);
}

SessionEnd::~SessionEnd()
{
    for (const int signal : Signals)
        std::signal(signal, SIG_DFL);
    instance = nullptr;
    delete m_notifier;
    for (int& end : signalPipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void SessionEnd::signalled(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

void SessionEnd::programEnds()
{
    // Reached while the program runs on only when Qt ends it because the display went
    // away: a normal end has destroyed the instance by now.
    if (!instance || !instance->lastWords)
        return;
    const auto lastWords = std::move(instance->lastWords);
    instance = nullptr;
    // Nothing may leave a handler of the program's end.
    try {
        lastWords();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zettlix: %s\n", e.what());
    }
    std::_Exit(0);
}

} // namespace zettlix
