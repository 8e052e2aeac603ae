/*
 * Keeps the program-wide state behind Application::instance() and turns signals and events of Qt
 * into calls of the handlers set on it. The dispatcher's aboutToBlock drives idle(), the
 * application state drives activate() and deactivate(), and Enter and Leave events seen by the
 * event filter drive setHint(). Errors go from handOverException() to handleException(), then to
 * the installed handler or a message box. Messages pass through a replaceable service, which
 * writes to stderr until another is installed.
 */
#include "Application.h"

#include "Dispatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QVariant>

#include <cstdio>

namespace zettlix {

namespace {

// Used until a real message service is installed (the widget layer does that in main).
class StderrMessageService final : public MessageService
{
public:
    int show(const QString& text, const QString& caption, int) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return IdOk;
    }
    // Nobody to ask: the last answer, which ends nothing.
    int ask(const QString& text, const QString& caption, const QStringList& answers) override
    {
        std::fprintf(stderr, "%s: %s (%s)\n", qPrintable(caption), qPrintable(text),
                     qPrintable(answers.back()));
        // answers must not be empty. Of three answers the result is 2, the index of the last.
        return int(answers.size()) - 1;
    }
};

} // namespace

Application* Application::s_instance = nullptr;

Application::Application(QObject* parent)
    : QObject(parent), m_messages(std::make_unique<StderrMessageService>())
{
    Q_ASSERT(!s_instance);
    s_instance = this;
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Application::idle);
    // A plain core application (benchmarks, store tests) has no application state.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Read once here, since the signal reports only later changes.
        m_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // The application can pass through more than one state that is not active;
                    // m_active lets only the first of them call deactivate().
                    if (state == Qt::ApplicationActive)
                        activate();
                    else if (m_active)
                        deactivate();
                });
    }
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

Application::~Application()
{
    // The Qt application object may be gone before this one.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    s_instance = nullptr;
}

void Application::setTitle(const QString& title)
{
    m_title = title;
    if (QCoreApplication::instance())
        QCoreApplication::setApplicationName(title);
}

void Application::setHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    // Stored before the handler runs, so that a handler reading hint() gets the new text.
    m_hint = hint;
    if (m_onHint)
        dispatch(this, m_onHint)(this);
}

void Application::handleException(QObject* sender, const std::exception& e) noexcept
{
    // An exception leaving a noexcept function would end the program, so one thrown by the handler
    // or the display is caught and goes to stderr.
    try {
        if (m_onException)
            m_onException(sender, e);
        else
            showException(e);
        return;
    } catch (const std::exception& inner) {
        std::fprintf(stderr, "zettlix: error while reporting an error: %s\n", inner.what());
    } catch (...) {
        std::fprintf(stderr, "zettlix: unknown error while reporting an error\n");
    }
}

void Application::showException(const std::exception& e)
{
    messageBox(withFullStop(exceptionMessage(e)), m_title,
               MessageFlags::Ok | MessageFlags::IconError);
}

int Application::messageBox(const QString& text, const QString& caption, int flags)
{
    return m_messages->show(text, caption, flags);
}

int Application::ask(const QString& text, const QString& caption, const QStringList& answers)
{
    return m_messages->ask(text, caption, answers);
}

std::unique_ptr<MessageService>
Application::setMessageService(std::unique_ptr<MessageService> service)
{
    // After the swap the parameter holds the old service, which the caller now owns. The new one
    // must not be null, as show() and ask() are called on it.
    std::swap(service, m_messages);
    return service;
}

void Application::idle()
{
    // A handler that opens a nested loop would otherwise re-enter itself.
    if (m_inIdle || !m_onIdle)
        return;
    m_inIdle = true;
    // A handler that leaves done alone lets the loop go to sleep. Setting it to false wakes the
    // dispatcher, so the loop soon comes round to idle() again.
    bool done = true;
    dispatch(this, [this, &done] { m_onIdle(this, done); })();
    m_inIdle = false;
    if (!done)
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
}

void Application::activate()
{
    m_active = true;
    if (m_onActivate)
        dispatch(this, m_onActivate)(this);
}

void Application::deactivate()
{
    m_active = false;
    if (m_onDeactivate)
        dispatch(this, m_onDeactivate)(this);
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // The hint follows the mouse: a control's tool tip while the mouse rests on it.
    if (event->type() == QEvent::Enter && watched->isWidgetType())
        setHint(watched->property("toolTip").toString());
    else if (event->type() == QEvent::Leave && watched->isWidgetType())
        setHint(QString());
    return false;
}

QString withFullStop(const QString& message)
{
    // The comparison is by character code: a message ending in '!', ')' or ',' stays as it is,
    // like one ending in '.', while "Disk full" becomes "Disk full.".
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

void handOverException(QObject* sender, const std::exception& e) noexcept
{
    if (auto* app = Application::instance()) {
        app->handleException(sender, e);
        return;
    }
    std::fprintf(stderr, "zettlix: %s\n", e.what());
}

} // namespace zettlix
