#include "Application.h"
#include "QtMessageService.h"
#include "TRefresher.h"
#include "TZettlixFormProvider.h"
#include "TaskMainForm.h"

#include <QApplication>
#include <QIcon>
#include <QList>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* NoDisplay =
    "zettlix: no graphical display: start Zettlix inside a desktop session, or give it a "
    "virtual one (for example: xvfb-run -a zettlix)\n";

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
            std::fputs(NoDisplay, stderr);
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
    if (!hasDisplay()) {
        std::fputs(NoDisplay, stderr);
        return 1;
    }
    previousHandler = qInstallMessageHandler(holdingHandler);
    QApplication qtApplication(argc, argv);
    releaseMessages();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/anfang.png")));

    zettlix::Application application;
    application.setTitle(QStringLiteral("Zettlix"));
    application.setMessageService(std::make_unique<zettlix::QtMessageService>());

    int status = 0;
    {
        zettlix::TTaskMainForm taskMainForm;
        taskMainForm.SetNotesWindowProvider(std::make_unique<zettlix::TZettlixFormProvider>());
        status = QApplication::exec();
    }
    // After the forms: the refresh machinery stops and puts the application's events back.
    zettlix::FreeRefresher();
    return status;
}
