#include "RunningCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace zettlix {

namespace {

constexpr int AnswerMs = 5000;
const QByteArray Request = "show\n";
const QByteArray Reply = "shown\n";

// The user's runtime folder: XDG_RUNTIME_DIR, or a folder of the user's own in the
// temporary folder, which nobody else may have made or may enter.
QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    const QString own = QDir::temp().filePath(QStringLiteral("zettlix-%1").arg(::geteuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(own).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077))
        return {};
    return own;
}

// The display, as a part of a file name: ":0" gives "0", "host:10.0" gives "host_10".
// One X display is written in several ways (":0", ":0.0", "unix:0" for the autostart
// and a terminal): its screen and the local host's "unix" do not make another display.
QString displayPart()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
        const qsizetype colon = display.lastIndexOf(u':');
        if (colon >= 0) {
            const qsizetype screen = display.indexOf(u'.', colon);
            if (screen >= 0)
                display.truncate(screen);
            if (display.startsWith(QLatin1String("unix:")))
                display.remove(0, 4);
        }
    }
    if (display.isEmpty())
        display = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("none"));
    if (display.startsWith(u':'))
        display.remove(0, 1);
    for (QChar& c : display)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-')
            c = u'_';
    return display;
}

} // namespace

RunningCopy::RunningCopy(QObject* parent) : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] { serve(); });
}

QString RunningCopy::socketPath()
{
    const QString folder = runtimeFolder();
    return folder.isEmpty() ? QString()
                            : folder + QStringLiteral("/zettlix-%1.socket").arg(displayPart());
}

RunningCopy::Answer RunningCopy::askToShow() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(AnswerMs))
        return Answer::NoCopy;
    socket.write(Request);
    if (!socket.waitForBytesWritten(AnswerMs))
        return Answer::Silent;
    while (socket.bytesAvailable() < Reply.size())
        if (!socket.waitForReadyRead(AnswerMs))
            return Answer::Silent;
    return socket.readAll() == Reply ? Answer::Shown : Answer::Silent;
}

bool RunningCopy::handOver()
{
    if (socketPath().isEmpty())
        return false;
    switch (askToShow()) {
    case Answer::Shown:
        return true;
    case Answer::Silent:
        std::fprintf(stderr, "zettlix: a copy of Zettlix runs already but does not answer; "
                             "this one starts on its own\n");
        return false;
    case Answer::NoCopy:
        break;
    }
    return false;
}

bool RunningCopy::listen()
{
    const QString path = socketPath();
    if (path.isEmpty()) {
        std::fprintf(stderr, "zettlix: no private runtime folder; a second start will run a "
                             "second copy\n");
        return false;
    }
    if (m_server.listen(path))
        return true;
    // Another start may have begun to listen a moment ago; only a socket nobody answers
    // on is left behind and taken over.
    if (m_server.serverError() == QAbstractSocket::AddressInUseError &&
        askToShow() == Answer::NoCopy) {
        QLocalServer::removeServer(path);
        if (m_server.listen(path))
            return true;
    }
    std::fprintf(stderr, "zettlix: cannot listen on %s: %s\n", qPrintable(path),
                 qPrintable(m_server.errorString()));
    return false;
}

void RunningCopy::serve()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == Request) {
                socket->write(Reply);
                socket->flush();
                if (onShow)
                    QTimer::singleShot(0, this, [this] { onShow(); });
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace zettlix
