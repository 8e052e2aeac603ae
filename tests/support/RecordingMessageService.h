#pragma once

#include "Application.h"
#include "MessageService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zettlix::test {

struct ShownMessage
{
    QString text;
    QString caption;
    int flags = 0;
    QStringList answers; // of a question
};

// Records every message box instead of showing it, and answers it at once. A hook
// runs while the "box" is open, standing for what happens meanwhile.
class RecordingMessageService final : public MessageService
{
public:
    int show(const QString& text, const QString& caption, int flags) override;
    // Answers with the next of `answers`, given as the answer's text; without one, with
    // the last answer offered (Escape), and the test fails.
    int ask(const QString& text, const QString& caption, const QStringList& answers) override;

    QList<ShownMessage> shown;
    QStringList answers;
    std::function<void(const ShownMessage&)> whileOpen;
};

// Installs a recording service into the application object for one test's life.
class RecordMessages
{
public:
    explicit RecordMessages(Application& application);
    ~RecordMessages();
    RecordMessages(const RecordMessages&) = delete;
    RecordMessages& operator=(const RecordMessages&) = delete;

    RecordingMessageService& operator*() const { return *m_service; }
    RecordingMessageService* operator->() const { return m_service; }

private:
    Application& m_application;
    RecordingMessageService* m_service;
    std::unique_ptr<MessageService> m_previous;
};

} // namespace zettlix::test
