#pragma once

#include "Events.h"
#include "MessageService.h"
#include "ScreenCursor.h"

#include <QObject>
#include <QString>

#include <memory>

namespace zettlix {

// The application object: title, exception and hint handlers, the idle, activate and
// deactivate events, the message box and the screen cursor. One exists while the
// program runs; it must be created after the Qt application object.
//
// Idle is the moment the main thread's event loop is about to wait (any loop: the
// main one or that of a modal window); activation follows the application state.
class Application : public QObject
{
    Q_OBJECT

public:
    explicit Application(QObject* parent = nullptr);
    ~Application() override;

    static Application* instance() { return s_instance; }

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    ExceptionEvent onException() const { return m_onException; }
    void setOnException(ExceptionEvent handler) { m_onException = std::move(handler); }
    NotifyEvent onHint() const { return m_onHint; }
    void setOnHint(NotifyEvent handler) { m_onHint = std::move(handler); }
    IdleEvent onIdle() const { return m_onIdle; }
    void setOnIdle(IdleEvent handler) { m_onIdle = std::move(handler); }
    NotifyEvent onActivate() const { return m_onActivate; }
    void setOnActivate(NotifyEvent handler) { m_onActivate = std::move(handler); }
    NotifyEvent onDeactivate() const { return m_onDeactivate; }
    void setOnDeactivate(NotifyEvent handler) { m_onDeactivate = std::move(handler); }

    // The hint of the control under the mouse; setting a different text fires onHint.
    QString hint() const { return m_hint; }
    void setHint(const QString& hint);

    // Hands an exception to the installed handler, or to the standard display.
    void handleException(QObject* sender, const std::exception& e) noexcept;
    // The standard display: the message and a full stop, captioned with the title.
    void showException(const std::exception& e);
    int messageBox(const QString& text, const QString& caption, int flags);
    int ask(const QString& text, const QString& caption, const QStringList& answers);

    MessageService& messages() { return *m_messages; }
    // Installs another message service and returns the one it replaces.
    std::unique_ptr<MessageService> setMessageService(std::unique_ptr<MessageService> service);

    ScreenCursor& cursor() { return m_cursor; }

    // Entry points of the event loop, public so that tests can drive them.
    void idle();
    void activate();
    void deactivate();
    bool isActive() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static Application* s_instance;

    QString m_title;
    QString m_hint;
    ExceptionEvent m_onException;
    NotifyEvent m_onHint;
    IdleEvent m_onIdle;
    NotifyEvent m_onActivate;
    NotifyEvent m_onDeactivate;
    std::unique_ptr<MessageService> m_messages;
    ScreenCursor m_cursor;
    bool m_active = false;
    bool m_inIdle = false;
};

// The standard display's text: VCL style, a full stop is added unless the message
// already ends in punctuation.
QString withFullStop(const QString& message);

} // namespace zettlix
