#include "RecordingMessageService.h"

namespace zettlix::test {

int RecordingMessageService::show(const QString& text, const QString& caption, int flags)
{
    shown.append({text, caption, flags});
    if (whileOpen)
        whileOpen(shown.back());
    return IdOk;
}

RecordMessages::RecordMessages(Application& application) : m_application(application)
{
    auto service = std::make_unique<RecordingMessageService>();
    m_service = service.get();
    m_previous = m_application.setMessageService(std::move(service));
}

RecordMessages::~RecordMessages()
{
    m_application.setMessageService(std::move(m_previous));
}

} // namespace zettlix::test
