/*
 * Replaces message boxes in tests: a call is recorded, the hook runs, and the answer is returned
 * without waiting. A guard object swaps the recording service into the application and later hands
 * the former one back.
 */
#include "RecordingMessageService.h"

#include <QTest>

namespace zettlix::test {

int RecordingMessageService::show(const QString& text, const QString& caption, int flags)
{
    shown.append({text, caption, flags, {}});
    if (whileOpen)
        whileOpen(shown.back());
    return IdOk;
}

int RecordingMessageService::ask(const QString& text, const QString& caption,
                                 const QStringList& offered)
{
    shown.append({text, caption, 0, offered});
    if (whileOpen)
        whileOpen(shown.back());
    // Tested after the hook, which may therefore still supply the answer.
    if (answers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unanswered question: ") + text), __FILE__,
                     __LINE__);
        return int(offered.size()) - 1;
    }
    // Answers are matched by text and returned as an index: "No" among "Yes", "No" gives 1.
    const qsizetype chosen = offered.indexOf(answers.takeFirst());
    if (chosen < 0)
        QTest::qFail("the answer given is not offered", __FILE__, __LINE__);
    return chosen < 0 ? int(offered.size()) - 1 : int(chosen);
}

RecordMessages::RecordMessages(Application& application) : m_application(application)
{
    auto service = std::make_unique<RecordingMessageService>();
    // Taken before the move, which leaves the unique_ptr empty.
    m_service = service.get();
    m_previous = m_application.setMessageService(std::move(service));
}

RecordMessages::~RecordMessages()
{
    m_application.setMessageService(std::move(m_previous));
}

} // namespace zettlix::test
