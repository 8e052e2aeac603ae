#include "Application.h"
#include "CommandLine.h"
#include "Dispatch.h"
#include "FocusStyle.h"
#include "QtMessageService.h"
#include "RunningCopy.h"
#include "SessionEnd.h"
#include "TRefresher.h"
#include "TZettlixFormProvider.h"
#include "TaskMainForm.h"
#include "Translations.h"

#include <QApplication>
#include <QIcon>
#include <QList>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* NoDisplay =
    "zettlix: no graphical display: start Zettlix inside a desktop session, or give it a "
    "virtual one (for example: xvfb-run -a zettlix)\n";

// The display Qt could not reach, named.
void cannotReachDisplay()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        std::fputs(NoDisplay, stderr);
    else
        std::fprintf(stderr,
                     "zettlix: cannot reach the display \"%s\": start Zettlix inside a desktop "
                     "session, or give it a virtual one (for example: xvfb-run -a zettlix)\n",
                     display.constData());
}

// Qt aborts when it cannot reach a display, after a few lines of its own. While the Qt
// application is being created its messages are held back: on that abort the program
// says in one line what is wrong and exits with 1; otherwise they are let through.
struct HeldMessage
{
    QtMsgType type;
    QString text;
};
QList<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

void holdingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        if (message.contains(QLatin1String("could not connect to display")) ||
            message.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
            cannotReachDisplay();
            std::_Exit(1);
        }
        previousHandler(type, context, message);
        return;
    }
    heldMessages.append({type, message});
}

void releaseMessages()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& held : std::as_const(heldMessages))
        previousHandler(held.type, QMessageLogContext(), held.text);
    heldMessages.clear();
}

bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<int> status = zettlix::CommandLine::answer(arguments))
        return *status;
    if (!hasDisplay()) {
        std::fputs(NoDisplay, stderr);
        return 1;
    }
    previousHandler = qInstallMessageHandler(holdingHandler);
    QApplication qtApplication(argc, argv);
    releaseMessages();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new zettlix::FocusStyle);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/anfang.png")));
    const zettlix::Translations translations(
        zettlix::uiLanguage(QProcessEnvironment::systemEnvironment()));

    zettlix::Application application;
    application.setTitle(QStringLiteral("Zettlix"));
    application.setMessageService(std::make_unique<zettlix::QtMessageService>());

    // A second start of the same user on the same display opens the running copy's notes
    // window instead.
    zettlix::RunningCopy runningCopy;
    if (runningCopy.handOver())
        return 0;
    runningCopy.listen();

    int status = 0;
    {
        zettlix::TTaskMainForm taskMainForm;
        taskMainForm.SetNotesWindowProvider(std::make_unique<zettlix::TZettlixFormProvider>());
        runningCopy.onShow = zettlix::dispatch(
            &taskMainForm, [&taskMainForm] { taskMainForm.ShowNotes(&taskMainForm); });
        // A logout ends the program as "Beenden" does, and what the user typed is kept.
        zettlix::SessionEnd sessionEnd;
        sessionEnd.onEnd =
            zettlix::dispatch(&taskMainForm, [&taskMainForm] { taskMainForm.EndSession(); });
        sessionEnd.lastWords = [&taskMainForm] { taskMainForm.LastWords(); };
        status = QApplication::exec();
        runningCopy.onShow = nullptr;
    }
    // After the forms: the refresh machinery stops and puts the application's events back.
    zettlix::FreeRefresher();
    return status;
}
