/*
 * Starts the program: it makes sure a display can be reached, sets up Qt, builds the application
 * object and the tray form, and enters the event loop. All three objects live on main's stack, so
 * after the loop the form goes first and the QApplication last.
 */
#include "Application.h"
#include "QtMessageService.h"
#include "TaskMainForm.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* NoDisplay =
    "zettlix: no graphical display: start Zettlix inside a desktop session, or give it a "
    "virtual one (for example: xvfb-run -a zettlix)\n";

// Qt aborts when it cannot reach a display; say what is wrong instead, and exit 1.
QtMessageHandler previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg &&
        (message.contains(QLatin1String("could not connect to display")) ||
         message.contains(QLatin1String("no Qt platform plugin could be initialized")))) {
        std::fputs(NoDisplay, stderr);
        // Returning from a fatal message would let Qt abort; _Exit ends the process here, without
        // running exit handlers or static destructors.
        std::_Exit(1);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A platform such as "offscreen" needs no display server, so naming it passes even with both
    // variables unset.
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    if (!hasDisplay()) {
        std::fputs(NoDisplay, stderr);
        return 1;
    }
    // Must precede the QApplication, whose constructor is what raises the fatal display messages.
    previousHandler = qInstallMessageHandler(messageHandler);

    QApplication qtApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/anfang.png")));

    zettlix::Application application;
    application.setTitle(QStringLiteral("Zettlix"));
    application.setMessageService(std::make_unique<zettlix::QtMessageService>());

    zettlix::TTaskMainForm taskMainForm;
    return QApplication::exec();
}
