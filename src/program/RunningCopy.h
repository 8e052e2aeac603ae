#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace zettlix {

// One copy of the program per user and display. The copy that runs listens on a local
// socket in the user's runtime folder, named after the display; a later start asks it to
// show its notes window and ends. A socket left behind by a copy that was killed is taken
// over.
class RunningCopy : public QObject
{
    Q_OBJECT

public:
    explicit RunningCopy(QObject* parent = nullptr);

    // True when a running copy took the request over: this start is to end then.
    bool handOver();
    // Becomes the running copy; false (with a reason on stderr) when it cannot listen, and
    // the program then runs without telling later starts.
    bool listen();
    // Runs, in the event loop, for each later start.
    std::function<void()> onShow;

    static QString socketPath();

private:
    enum class Answer
    {
        Shown,
        NoCopy, // nothing listens: no socket, or one left behind
        Silent, // a copy listens but does not answer
    };
    Answer askToShow() const;
    void serve();

    QLocalServer m_server;
};

} // namespace zettlix
